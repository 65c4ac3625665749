#!/usr/bin/env python3
# Writes the boss stages' files: the bullet templates, the bosses' animation controllers and the
# scenes Stage1 and Stage2, built from primitives. Run from the repository: tools/boss_stages.py assets
import json, sys
ASSETS = sys.argv[1]

def mesh(name, prim, pos, scale, color, rot=None, shader=None, extra=None):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"kind": "MeshHolder", "fields": {"primitive": prim}},
                        {"kind": "MeshRenderer", "fields": {"color": color}}]}
    if rot: o["rotation"] = rot
    if shader: o["components"][1]["fields"]["shader"] = shader
    if extra: o.update(extra)
    return o

def dump(path, data):
    with open(ASSETS + "/" + path, "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")

# ---- bullets ---------------------------------------------------------------------------------
dump("templates/PlayerBullet.json", {"objects": [{
    "name": "PlayerBullet", "tag": "zd", "layer": "bullets", "active": False,
    "components": [
        {"kind": "Collider", "fields": {"shape": "Sphere", "radius": 0.35, "trigger": True}},
        {"kind": "Body", "fields": {"kinematic": True, "gravity": False}},
        {"kind": "zdd", "fields": {"distance": 30.0, "Speed": 24.0}}],
    "children": [mesh("Glow", "Sphere", [0, 0, 0], [0.4, 0.4, 0.4], [0.55, 0.9, 1.0, 1], shader="shaders/unlit.glsl"),
                 mesh("Trail", "Sphere", [0, 0, -0.35], [0.22, 0.22, 0.5], [0.3, 0.6, 1.0, 1], shader="shaders/unlit.glsl")]}]})
dump("templates/BossBullet.json", {"objects": [{
    "name": "BossBullet", "tag": "bosszd", "layer": "enemyBullets", "active": False,
    "components": [
        {"kind": "Collider", "fields": {"shape": "Sphere", "radius": 0.45, "trigger": True}},
        {"kind": "Body", "fields": {"kinematic": True, "gravity": False}},
        {"kind": "boszd", "fields": {"distance": 40.0, "Speed": 14.0, "shanghail": 100}}],
    "children": [mesh("Core", "Sphere", [0, 0, 0], [0.6, 0.6, 0.6], [0.9, 0.15, 0.35, 1], shader="shaders/unlit.glsl"),
                 mesh("Halo", "Sphere", [0, 0, 0], [0.85, 0.85, 0.85], [0.35, 0.05, 0.2, 1], shader="shaders/unlit.glsl")]}]})

# ---- the black warrior's controller ----------------------------------------------------------
def keys(*k): return [list(x) for x in k]
dump("animation/BlackWarrior.json", {
    "parameters": {"State": 0},
    "clips": {
        "idle": {"length": 2.0, "modelClip": "idle", "tracks": [{"path": "Model", "property": "position", "keys": keys((0, 0, 0, 0), (1, 0, 0.12, 0), (2, 0, 0, 0))}]},
        "attack": {"length": 1.2, "modelClip": "attack",
                   "events": [{"time": 0.5, "method": "atk1"}, {"time": 1.0, "method": "Gongji344"}],
                   "tracks": [{"path": "Model/Blade", "property": "rotation", "keys": keys((0, 0, 0, 30), (0.5, -80, 0, 30), (1.2, 0, 0, 30))}]},
        "heavy": {"length": 1.6, "modelClip": "attack",
                  "events": [{"time": 0.4, "method": "atk1"}, {"time": 0.8, "method": "atk1"}, {"time": 1.2, "method": "atk1"}],
                  "tracks": [{"path": "Model", "property": "rotation", "keys": keys((0, 0, 0, 0), (0.8, 0, 180, 0), (1.6, 0, 360, 0))}]},
        "defence": {"length": 1.5, "modelClip": "defend", "events": [{"time": 1.5, "method": "DaiJI"}],
                    "tracks": [{"path": "Model", "property": "scale", "keys": keys((0, 1, 1, 1), (0.3, 1.1, 0.9, 1.1), (1.5, 1, 1, 1))}]},
        "dead": {"length": 1.5, "modelClip": "death"},
    },
    "layers": [{
        "name": "Base", "default": "Idle",
        "states": [
            {"name": "Idle", "clip": "idle"},
            {"name": "Attack", "clip": "attack", "loop": False},
            {"name": "Heavy", "clip": "heavy", "loop": False},
            {"name": "Defence", "clip": "defence", "loop": False},
            {"name": "Dead", "clip": "dead", "loop": False},
            {"name": "Recover", "hooks": ["caa"]}],
        "transitions": [
            {"from": "*", "to": "Dead", "when": [{"parameter": "State", "value": 4}]},
            {"from": "*", "to": "Idle", "when": [{"parameter": "State", "value": 0}]},
            {"from": "*", "to": "Attack", "when": [{"parameter": "State", "value": 1}]},
            {"from": "*", "to": "Heavy", "when": [{"parameter": "State", "value": 2}]},
            {"from": "*", "to": "Defence", "when": [{"parameter": "State", "value": 3}]},
            {"from": "Attack", "to": "Recover", "exitTime": 1.0},
            {"from": "Heavy", "to": "Recover", "exitTime": 1.0}]}]})

# ---- stage 1 ---------------------------------------------------------------------------------
def ref(p): return {"object": p}
def box(name, pos, size, trigger, comps=(), children=(), extra=None):
    o = {"name": name, "position": pos,
         "components": [{"kind": "Collider", "fields": {"shape": "Box", "size": size, "trigger": trigger}}] + list(comps)}
    if children: o["children"] = list(children)
    if extra: o.update(extra)
    return o

objs = []
objs.append({"name": "Ground", "position": [0, -0.5, -90], "layer": "dimian",
             "components": [{"kind": "Collider", "fields": {"shape": "Box", "size": [30, 1, 200], "trigger": False}}],
             "children": [mesh("Surface", "Box", [0, 0, 0], [30, 1, 200], [0.36, 0.4, 0.46, 1])]})
objs.append({"name": "ArenaFloor", "position": [0, 0.02, -166],
             "children": [mesh("Disc", "Sphere", [0, 0, 0], [26, 0.04, 26], [0.28, 0.22, 0.3, 1]),
                          mesh("Rim", "Sphere", [0, -0.01, 0], [28, 0.03, 28], [0.55, 0.15, 0.18, 1])]})
objs.append({"name": "SpainPos",
             "components": [{"kind": "SpainPos", "fields": {"a": 0, "pos": [ref("/SpainPos/Start"), ref("/SpainPos/Mid")],
                                                             "transformbos": ref("/SpainPos/BossPos"), "nextScene": "Stage2"}}],
             "children": [{"name": "Start", "position": [0, 1, 0],
                           "children": [mesh("Pad", "Sphere", [0, -0.98, 0], [1.6, 0.03, 1.6], [0.9, 0.9, 0.8, 1])]},
                          {"name": "Mid", "position": [0, 1, -70]},
                          {"name": "BossPos", "position": [0, 1, -160]}]})
objs.append({"template": "templates/Player.json", "name": "Player", "position": [0, 1, 0]})
objs.append({"name": "Sky", "scale": [300, 300, 300], "components": [
    {"kind": "MeshHolder", "fields": {"primitive": "SkyDome"}},
    {"kind": "MeshRenderer", "fields": {"shader": "shaders/sky.glsl"}},
    {"kind": "Cloud", "fields": {"scrollSpeed": 0.001}}]})
objs.append({"template": "templates/GameCamera.json", "name": "GameCamera", "position": [0, 3.5, 5]})
objs.append({"name": "Sun", "rotation": [50, 200, 0],
             "components": [{"kind": "Light", "fields": {"color": [0.85, 0.85, 1, 1], "intensity": 0.9, "ambient": [0.3, 0.3, 0.4, 1]}}]})

# Side walls: dark stone along the path.
for side, x in (("L", -15.5), ("R", 15.5)):
    objs.append(box("Wall" + side, [x, 2, -90], [1, 4, 200], False, children=[mesh("Stone", "Box", [0, 0, 0], [1, 4, 200], [0.22, 0.2, 0.26, 1])]))

haz = {"name": "Hazards", "children": []}
# A strike shown by a timer: each showing is one LeiD strike (picture and volume for 1 s).
for i, (x, z, t) in enumerate(((-4, -20, 2.0), (4, -26, 2.6), (0, -32, 3.2))):
    name = "Strike%d" % i
    haz["children"].append({"name": "Timer%d" % i, "position": [x, 0, z],
        "components": [{"kind": "ontig", "fields": {"time": t, "cix": 1.2, "g": ref("/Hazards/Timer%d/%s" % (i, name))}}],
        "children": [{"name": name, "position": [0, 2, 0], "layer": "hazards",
            "components": [{"kind": "Collider", "fields": {"shape": "Box", "size": [2, 4, 2], "trigger": True}},
                           {"kind": "Shanghai"},
                           {"kind": "LeiD", "fields": {"bx": ref("/Hazards/Timer%d/%s" % (i, name)), "sp": ref("/Hazards/Timer%d/%s/Bolt" % (i, name)),
                                                        "waittime": 1.0, "speed": 1.0}}],
            "children": [mesh("Bolt", "Box", [0, 0, 0], [0.5, 4, 0.5], [0.75, 0.85, 1.0, 1], shader="shaders/strike.glsl")]},
            mesh("Mark", "Sphere", [0, 0.01, 0], [2.2, 0.02, 2.2], [0.8, 0.8, 0.3, 1])]})
# Periodic strikes with a warning orb that hides itself.
for i, (x, z, period) in enumerate(((-5, -45, 3.0), (5, -50, 3.5))):
    base = "/Hazards/Periodic%d" % i
    haz["children"].append({"name": "Periodic%d" % i, "position": [x, 2, z], "layer": "hazards",
        "components": [{"kind": "Collider", "enabled": False, "fields": {"shape": "Box", "size": [2.5, 4, 2.5], "trigger": True}},
                       {"kind": "Shanghai"},
                       {"kind": "LeiD2", "fields": {"bx": ref(base), "sp": ref(base + "/Column"), "g2": ref(base + "/Column"),
                                                     "timeMain": period, "speed": 1.0}}],
        "children": [mesh("Column", "Box", [0, 0, 0], [0.8, 4, 0.8], [0.95, 0.95, 0.5, 1], shader="shaders/unlit.glsl", extra={"active": False}),
                     mesh("Orb", "Sphere", [0, 2.6, 0], [0.5, 0.5, 0.5], [1, 0.6, 0.2, 1], shader="shaders/unlit.glsl",
                          extra={"components": [{"kind": "MeshHolder", "fields": {"primitive": "Sphere"}},
                                                {"kind": "MeshRenderer", "fields": {"color": [1, 0.6, 0.2, 1], "shader": "shaders/unlit.glsl"}},
                                                {"kind": "qiu"}]})]})
# Flashes in the sky over the path.
for i, z in enumerate((-60, -75, -90)):
    base = "/Hazards/Flash%d" % i
    haz["children"].append({"name": "Flash%d" % i, "position": [(-1) ** i * 6, 7, z],
        "components": [{"kind": "leidian2", "fields": {"m": ref(base + "/Glow"), "time": 2.0 + i * 0.5, "speed": 1.2}}],
        "children": [mesh("Glow", "Sphere", [0, 0, 0], [3, 0.6, 3], [0.8, 0.9, 1.0, 1], shader="shaders/strike.glsl")]})
# Spiked blocks that show for a moment and hide again.
for i, z in enumerate((-110, -118, -126)):
    base = "/Hazards/Spikes%d" % i
    haz["children"].append({"name": "SpikeTimer%d" % i, "position": [0, 0, z],
        "components": [{"kind": "ontig", "fields": {"time": 1.5 + 0.4 * i, "cix": 1.0, "g": ref("/Hazards/SpikeTimer%d/Spikes" % i)}}],
        "children": [{"name": "Spikes", "position": [(-1) ** i * 4, 0.5, 0], "layer": "hazards",
                      "components": [{"kind": "Collider", "fields": {"shape": "Box", "size": [5, 1, 2], "trigger": True}}, {"kind": "Shanghai"}],
                      "children": [mesh("Row%d" % k, "Box", [-2 + k, 0, 0], [0.3, 1, 0.3], [0.7, 0.7, 0.75, 1], rot=[0, 45, 0]) for k in range(5)]}]})
objs.append(haz)

# The arena gate.
objs.append(box("ArenaGate", [0, 1, -150], [30, 2, 1], True, comps=[{"kind": "Ontgg", "fields": {"bos": ref("/Boss")}}],
                children=[mesh("Sill", "Box", [0, -0.97, 0], [30, 0.06, 1], [0.6, 0.15, 0.15, 1]),
                          mesh("PostL", "Box", [-6, 1, 0], [0.5, 4, 0.5], [0.3, 0.25, 0.3, 1]),
                          mesh("PostR", "Box", [6, 1, 0], [0.5, 4, 0.5], [0.3, 0.25, 0.3, 1]),
                          mesh("Lintel", "Box", [0, 3, 0], [12.5, 0.4, 0.5], [0.3, 0.25, 0.3, 1])]))
# Aiming parts on the arena's rim.
for i, x in enumerate((-9, 9)):
    objs.append({"name": "Turret%d" % i, "position": [x, 1.5, -170],
                 "components": [{"kind": "LGFH", "fields": {"rspeed": 0.1, "timegeduan": 6, "timexux": 10}}],
                 "children": [mesh("Base", "Box", [0, 0, 0], [1, 1, 1], [0.3, 0.3, 0.35, 1]),
                              mesh("Barrel", "Box", [0, 0.2, 0.8], [0.25, 0.25, 1.2], [0.6, 0.2, 0.2, 1])]})

dark = [0.12, 0.1, 0.15, 1]
objs.append({"name": "Boss", "tag": "bos", "position": [0, 2, -174], "active": False,
    "components": [
        {"kind": "Collider", "fields": {"shape": "Capsule", "radius": 1.3, "height": 4.2, "trigger": False}},
        {"kind": "AnimationControl", "fields": {"controller": "animation/BlackWarrior.json"}},
        {"kind": "BosHws", "fields": {"Blood": 1000, "CurBlood": 1000, "ico": "textures/ui/boss_portrait.png", "jnengdaoci": ref("/Spike"), "target": ref("/Player"),
                                      "fangy2": ref("/Boss/Shield"), "zdpos": ref("/Boss/Model/Muzzle"), "zd": "templates/BossBullet.json",
                                      "Fytime": 4.0, "FxDistan": 60.0}},
        {"kind": "caa"}],
    "children": [
        {"name": "Model", "children": [
            # The skinned figure (built by tools/figures), feet at the capsule's foot, facing +Z.
            {"name": "Figure", "position": [0, -2.1, 0], "scale": [2.2, 2.2, 2.2],
             "components": [{"kind": "ModelSource", "fields": {"model": "Model/Boss/BlackWarrior.gltf", "name": "Warrior"}}]},
            {"name": "Blade", "position": [1.3, 0.6, 0.4], "rotation": [0, 0, 30],
             "children": [mesh("Edge", "Box", [0, 1.2, 0], [0.15, 2.6, 0.35], [0.75, 0.75, 0.85, 1])]},
            {"name": "Muzzle", "position": [0, 1.2, 1.4]}]},
        {"name": "Shield", "active": False,
         "components": [{"kind": "bosHWsfy", "fields": {"m": ref("/Boss/Shield/Bubble")}}],
         "children": [mesh("Bubble", "Sphere", [0, 0.6, 0], [4, 5, 4], [0.35, 0.55, 1.0, 1], shader="shaders/dissolve.glsl")]}]})
objs.append({"name": "Spike", "layer": "hazards", "active": False,
    "components": [{"kind": "Collider", "fields": {"shape": "Box", "size": [2, 1.5, 2], "trigger": True}},
                   {"kind": "Shanghai"}, {"kind": "lj", "fields": {"time": 1.2}}],
    "children": [mesh("Spike%d" % k, "Box", [(k % 3 - 1) * 0.6, -0.2, (k // 3 - 1) * 0.6], [0.2, 1.2, 0.2], [0.6, 0.1, 0.15, 1], rot=[0, 45, 0]) for k in range(9)]})

# The game's UI, as every stage has it (templates/GameUI.json): a run that starts here has its HUD
# and pause panel; coming from the first scene, the first UI manager stays and this one switches
# itself off. The bounds keep the player on the stage: past the arena's end it goes back to the start.
ui = {"template": "templates/GameUI.json", "name": "StageUI"}
def bounds(zmin):
    return {"name": "Bounds", "components": [{"kind": "StageBounds", "fields": {
        "areas": [{"min": [-16, -40, zmin], "max": [16, 40, 9.5]}]}}]}
objs.append(ui)
objs.append(bounds(-189.5))  # the ground ends at -190
dump("scenes/Stage1.json", {"objects": objs})

# ---- the skill boss's controllers --------------------------------------------------------------
dump("animation/SkillBossArm.json", {"parameters": {}, "clips": {
    "spin": {"length": 1.0, "tracks": [{"property": "rotation", "keys": keys((0, 0, 0, 0), (0.5, 0, 180, 0), (1.0, 0, 360, 0))}]}},
    "layers": [{"name": "Base", "default": "Spin", "states": [{"name": "Spin", "clip": "spin"}]}]})
dump("animation/SkillBoss.json", {"parameters": {}, "clips": {
    "fall": {"length": 2.0, "modelClip": "death", "tracks": [{"path": "Model", "property": "rotation", "keys": keys((0, 0, 0, 0), (2.0, 0, 0, 80))},
                                       {"path": "Model", "property": "position", "keys": keys((0, 0, 0, 0), (2.0, 0, -2.0, 0))}]}},
    "layers": [{"name": "Base", "default": "Fall", "states": [{"name": "Fall", "clip": "fall", "loop": False}]}]})

# ---- stage 2 ---------------------------------------------------------------------------------
objs = []
objs.append({"name": "Ground", "position": [0, -0.5, -70], "layer": "dimian",
             "components": [{"kind": "Collider", "fields": {"shape": "Box", "size": [30, 1, 160], "trigger": False}}],
             "children": [mesh("Surface", "Box", [0, 0, 0], [30, 1, 160], [0.42, 0.36, 0.3, 1])]})
objs.append({"name": "ArenaFloor", "position": [0, 0.02, -126],
             "children": [mesh("Disc", "Sphere", [0, 0, 0], [26, 0.04, 26], [0.3, 0.24, 0.2, 1]),
                          mesh("Rim", "Sphere", [0, -0.01, 0], [28, 0.03, 28], [0.95, 0.55, 0.15, 1])]})
objs.append({"name": "SpainPos",
             "components": [{"kind": "SpainPos", "fields": {"a": 0, "pos": [ref("/SpainPos/Start"), ref("/SpainPos/Mid")],
                                                             "transformbos": ref("/SpainPos/BossPos"), "nextScene": "Main"}}],
             "children": [{"name": "Start", "position": [0, 1, 0],
                           "children": [mesh("Pad", "Sphere", [0, -0.98, 0], [1.6, 0.03, 1.6], [0.9, 0.9, 0.8, 1])]},
                          {"name": "Mid", "position": [0, 1, -60]},
                          {"name": "BossPos", "position": [0, 1, -120]}]})
objs.append({"template": "templates/Player.json", "name": "Player", "position": [0, 1, 0]})
objs.append({"name": "Sky", "scale": [300, 300, 300], "components": [
    {"kind": "MeshHolder", "fields": {"primitive": "SkyDome"}},
    {"kind": "MeshRenderer", "fields": {"shader": "shaders/sky.glsl"}},
    {"kind": "Cloud", "fields": {"scrollSpeed": 0.001}}]})
objs.append({"template": "templates/GameCamera.json", "name": "GameCamera", "position": [0, 3.5, 5]})
objs.append({"name": "Sun", "rotation": [45, 160, 0],
             "components": [{"kind": "Light", "fields": {"color": [1, 0.9, 0.75, 1], "intensity": 1.0, "ambient": [0.42, 0.36, 0.32, 1]}}]})
for side, x in (("L", -15.5), ("R", 15.5)):
    objs.append(box("Wall" + side, [x, 2, -70], [1, 4, 160], False, children=[mesh("Stone", "Box", [0, 0, 0], [1, 4, 160], [0.5, 0.32, 0.22, 1])]))

# Fountains of particles that hurt the player while the skill boss fights.
fountains = {"name": "Fountains", "children": []}
for i, (x, z) in enumerate(((-5, -20), (5, -32), (-4, -46), (4, -60), (0, -74))):
    fountains["children"].append({"name": "Fountain%d" % i, "position": [x, 0.1, z], "rotation": [-90, 0, 0],
        "components": [{"kind": "ParticleSystem", "fields": {"rate": 40, "startSpeed": 7, "startLifetime": 2.2, "gravity": 1.0,
                                                              "angle": 12, "radius": 0.4, "startSize": 0.3, "startColor": [255, 140, 40, 255],
                                                              "maxParticles": 200, "trigger": True, "seed": 11 + i}},
                       {"kind": "lizi"}],
        "children": [mesh("Basin", "Sphere", [0, 0, 0], [1.6, 1.6, 0.3], [0.35, 0.2, 0.15, 1]),
                     mesh("Jet", "Capsule", [0, 0, 1.6], [0.35, 0.35, 1.6], [1.0, 0.55, 0.15, 1], rot=[90, 0, 0], shader="shaders/unlit.glsl")]})
objs.append(fountains)
# Aiming parts along the walls.
for i, (x, z) in enumerate(((-12, -40), (12, -55), (-12, -85), (12, -95))):
    objs.append({"name": "Aimer%d" % i, "position": [x, 2, z],
                 "components": [{"kind": "LGFH", "fields": {"rspeed": 0.08, "timegeduan": 5, "timexux": 8}}],
                 "children": [mesh("Base", "Box", [0, 0, 0], [1, 1, 1], [0.3, 0.25, 0.2, 1]),
                              mesh("Barrel", "Box", [0, 0.2, 0.8], [0.25, 0.25, 1.2], [0.9, 0.5, 0.1, 1])]})
objs.append(box("ArenaGate", [0, 1, -110], [30, 2, 1], True, comps=[{"kind": "Ontgg", "fields": {"bos": ref("/SkillBoss")}}],
                children=[mesh("Sill", "Box", [0, -0.97, 0], [30, 0.06, 1], [0.9, 0.5, 0.1, 1]),
                          mesh("PostL", "Box", [-6, 1, 0], [0.5, 4, 0.5], [0.45, 0.3, 0.2, 1]),
                          mesh("PostR", "Box", [6, 1, 0], [0.5, 4, 0.5], [0.45, 0.3, 0.2, 1]),
                          mesh("Lintel", "Box", [0, 3, 0], [12.5, 0.4, 0.5], [0.45, 0.3, 0.2, 1])]))

B = "/SkillBoss"
gold = [0.85, 0.6, 0.2, 1]
bullets = {"name": "SkillBullets", "children": []}
for i in range(3):
    bullets["children"].append({"name": "Homing%d" % i, "tag": "bosszd", "layer": "enemyBullets", "active": False,
        "components": [{"kind": "Collider", "fields": {"shape": "Sphere", "radius": 0.45, "trigger": True}},
                       {"kind": "Body", "fields": {"kinematic": True, "gravity": False}},
                       {"kind": "zddd"}],
        "children": [mesh("Core", "Sphere", [0, 0, 0], [0.6, 0.6, 0.6], [1.0, 0.75, 0.2, 1], shader="shaders/unlit.glsl")]})
objs.append(bullets)
def arm(name, x):
    return {"name": name, "position": [x, 0.5, 0],
            "components": [{"kind": "AnimationControl", "enabled": False, "fields": {"controller": "animation/SkillBossArm.json"}}],
            "children": [mesh("Hub", "Sphere", [0, 0, 0], [0.12, 0.12, 0.12], gold),
                         {"name": "Blade", "position": [0.25, 0, 0], "layer": "hazards",
                          "components": [{"kind": "Collider", "fields": {"shape": "Box", "size": [0.35, 0.06, 0.08], "trigger": True}},
                                         {"kind": "Shanghai"}],
                          "children": [mesh("Edge", "Box", [0, 0, 0], [0.35, 0.05, 0.06], [0.8, 0.8, 0.85, 1])]}]}
objs.append({"name": "SkillBoss", "tag": "bos", "position": [0, 3, -134], "active": False,
    "components": [
        {"kind": "Collider", "fields": {"shape": "Capsule", "radius": 1.6, "height": 5.0, "trigger": False}},
        {"kind": "AnimationControl", "fields": {"controller": "animation/SkillBoss.json"}},
        {"kind": "Bos", "fields": {"distan": 60.0, "blood": 1000, "curblood": 1000, "ico": "textures/ui/skill_portrait.png",
                                   "ps": ref(B + "/FlameL"), "ps2": ref(B + "/FlameR"), "bs": ref(B + "/Aura"),
                                   "fhl": ref(B + "/ArmL"), "fhr": ref(B + "/ArmR"),
                                   "lj1": ref(B + "/EyeL"), "lj2": ref(B + "/EyeR"),
                                   "zdz": [ref("/SkillBullets/Homing%d" % i) for i in range(3)],
                                   "chushengPosition": [ref(B + "/Spawn%d" % i) for i in range(3)],
                                   "ys": [0.1, 0.05, 0.0, 1], "er": [0.9, 0.2, 0.05, 1],
                                   "mrr": ref(B + "/Model/Body"), "spinbos2": ref("/SpainPos/BossPos")}}],
    "children": [
        {"name": "Model", "children": [
            # The skinned figure (built by tools/figures), feet at the capsule's foot, facing +Z,
            # with the heart gem on its chest whose glow the phases change (mrr).
            {"name": "Figure", "position": [0, -2.5, 0], "scale": [2.6, 2.6, 2.6],
             "components": [{"kind": "ModelSource", "fields": {"model": "Model/Boss/SkillBoss.gltf", "name": "Sorcerer"}}]},
            mesh("Body", "Sphere", [0, 1.0, 0.42], [0.55, 0.55, 0.3], [0.55, 0.4, 0.2, 1], shader="shaders/emissive.glsl"),
            mesh("Crown", "Box", [0, 2.45, 0], [0.9, 0.25, 0.9], gold, rot=[0, 45, 0])]},
        {"name": "EyeL", "position": [-0.5, 1.9, 1.2], "components": [{"kind": "LGFH", "enabled": False, "fields": {"rspeed": 0.2}}],
         "children": [mesh("Ball", "Sphere", [0, 0, 0], [0.4, 0.4, 0.4], [1, 0.9, 0.3, 1], shader="shaders/unlit.glsl"),
                      mesh("Pupil", "Sphere", [0, 0, 0.18], [0.15, 0.15, 0.1], [0.05, 0.05, 0.05, 1])]},
        {"name": "EyeR", "position": [0.5, 1.9, 1.2], "components": [{"kind": "LGFH", "enabled": False, "fields": {"rspeed": 0.2}}],
         "children": [mesh("Ball", "Sphere", [0, 0, 0], [0.4, 0.4, 0.4], [1, 0.9, 0.3, 1], shader="shaders/unlit.glsl"),
                      mesh("Pupil", "Sphere", [0, 0, 0.18], [0.15, 0.15, 0.1], [0.05, 0.05, 0.05, 1])]},
        arm("ArmL", -2.2), arm("ArmR", 2.2),
        {"name": "FlameL", "position": [-1.3, 2.0, 0], "rotation": [-90, 0, 0], "active": False,
         "components": [{"kind": "ParticleSystem", "fields": {"rate": 30, "startSpeed": 3, "startLifetime": 0.8, "angle": 20,
                                                              "radius": 0.3, "startColor": [255, 90, 20, 255], "maxParticles": 60}}],
         "children": [mesh("Glow", "Sphere", [0, 0, 0.3], [0.6, 0.6, 0.9], [1, 0.4, 0.1, 1], shader="shaders/unlit.glsl")]},
        {"name": "FlameR", "position": [1.3, 2.0, 0], "rotation": [-90, 0, 0], "active": False,
         "components": [{"kind": "ParticleSystem", "fields": {"rate": 30, "startSpeed": 3, "startLifetime": 0.8, "angle": 20,
                                                              "radius": 0.3, "startColor": [255, 90, 20, 255], "maxParticles": 60}}],
         "children": [mesh("Glow", "Sphere", [0, 0, 0.3], [0.6, 0.6, 0.9], [1, 0.4, 0.1, 1], shader="shaders/unlit.glsl")]},
        # The aura of phase two carries the weak point, in front of the body at the height of the
        # player's shots.
        {"name": "Aura", "position": [0, -1.6, 2.2], "active": False,
         "components": [{"kind": "ParticleSystem", "fields": {"shape": "Sphere", "rate": 25, "startSpeed": 0.5, "startLifetime": 1.0,
                                                              "radius": 1.0, "startColor": [255, 60, 60, 255], "maxParticles": 50}}],
         "children": [{"name": "WeakPoint", "components": [{"kind": "Collider", "fields": {"shape": "Sphere", "radius": 1.0, "trigger": True}},
                                                             {"kind": "Bs"}],
                       "children": [mesh("Core", "Sphere", [0, 0, 0], [1.2, 1.2, 1.2], [1, 0.15, 0.2, 1], shader="shaders/unlit.glsl")]}]},
    ] + [{"name": "Spawn%d" % i, "position": [(i - 1) * 2.5, 1.5 - abs(i - 1) * 0.5, 2.0]} for i in range(3)]})
objs.append(ui)
objs.append(bounds(-149.5))  # the ground ends at -150
dump("scenes/Stage2.json", {"objects": objs})
