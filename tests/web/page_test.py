#!/usr/bin/env python3
"""The game on its web page, in headless Chromium (SwiftShader's WebGL 2), driven through the
DevTools protocol: the page loads with no console error and draws the menu; taps start a stage;
two fingers at once walk and turn the player; the back key and the back gesture close panels; a
name is typed through the page's text box; the music, fetched after the first frame, plays
through Web Audio once it has come; a save survives a reload; a lost GL context and Quit end in
a page that offers a reload; the second stage waits for its later files; without WebGL 2 the
page says so; with the storage refused the game plays
and says once that progress is not kept.

    tests/web/page_test.py WEB-FOLDER      (the build's web/ folder: index.html, hehua.*)

Prints one line a case and "N passed, N failed" at the end; exits non-zero on a failure.
"""
import json
import os
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web"))
from cdp import Browser  # noqa: E402

START_TIMEOUT = 90  # seconds from navigation to the first frame (SwiftShader on a loaded machine)


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


# ---- pictures -----------------------------------------------------------------------------------

def png_pixels(data):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG (what Chromium captures)."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and colour in (2, 6), "unexpected PNG format")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


# ---- the page -------------------------------------------------------------------------------------

class Game:
    """One page of the game, with helpers that read it through its console."""

    def __init__(self, page, url):
        self.page, self.url = page, url

    def start(self, query=""):
        self.t0 = time.monotonic()
        self.page.navigate(self.url + query)
        line = self.page.wait_console("first frame presented", START_TIMEOUT)
        check(line is not None, f"no first frame within {START_TIMEOUT} s; console: {self.page.console[-8:]}")
        return time.monotonic() - self.t0

    def value(self, expression):
        out = self.page.game("print " + expression).strip()
        check(not out.startswith("error"), f"{expression}: {out}")
        return out

    def frames(self, n):
        """Waits for n frames of the page's own loop."""
        self.page.evaluate("new Promise(r => { let n = %d; const f = () => --n <= 0 ? r() : requestAnimationFrame(f);"
                           " requestAnimationFrame(f); })" % n)

    def until(self, expression, expected, timeout=60):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            out = self.page.game("print " + expression).strip()
            if out == expected:
                return
            last = out
            time.sleep(0.1)
        raise Failure(f"{expression} is {last!r}, not {expected!r}, after {timeout} s")

    def css_point(self, path):
        """A widget's centre in CSS pixels (its screen centre is in drawing-buffer pixels)."""
        x, y = self.value(path + ".screenCentre").strip("()").split(",")
        ratio = self.page.evaluate("Module.canvas.width / Module.canvas.clientWidth")
        return float(x) / ratio, float(y) / ratio

    def tap(self, path, finger=1):
        x, y = self.css_point(path)
        self.page.touch("touchStart", [(x, y, finger)])
        self.frames(2)
        self.page.touch("touchEnd", [])
        self.frames(3)

    def game_errors(self):
        """Errors of the page, and the game's own error lines (which it prints as warnings)."""
        self.page.pump()
        return [t for lvl, t in self.page.console
                if lvl in ("error", "exception", "assert") or t.startswith("error:")]


def vec(text):
    return [float(v) for v in text.strip("()").split(",")]


# ---- the cases ------------------------------------------------------------------------------------

def case_menu_drawn(g):
    check(g.game_errors() == [], f"console errors while loading: {g.game_errors()}")
    check(g.value("/MainMenu/Stages.active") == "true", "the menu's stage list is not up")
    w, h, rows = png_pixels(g.page.screenshot())
    check((w, h) == (1280, 720), f"screenshot of {w}x{h}")
    # The stage button is drawn over the page's background, and the title in its gold.
    bx, by = g.css_point("/MainMenu/Stages/StageBtn1")
    button, corner = rows[int(by)][int(bx)], rows[h - 4][4]
    check(sum(abs(a - b) for a, b in zip(button, corner)) > 20, f"no button at its place: {button} as {corner}")
    gold = sum(1 for y in range(80, 170) for x in range(40, 200) if rows[y][x][0] > 200 and rows[y][x][2] < 140)
    check(gold > 200, f"no title drawn ({gold} gold pixels)")
    colours = {rows[y][x] for y in range(0, h, 8) for x in range(0, w, 8)}
    check(len(colours) > 20, f"a flat picture ({len(colours)} colours)")


def case_music_after_first_frame(g):
    """The music is no part of the first download: it is fetched after the first frame, and the
    menu's tune, which waited for it, plays on through Web Audio (its played time goes on)."""
    def menu_tune():
        out = g.page.game("audio playing")
        return next((line for line in out.splitlines() if "music/menu.ogg" in line), None)
    deadline = time.monotonic() + 30
    line = menu_tune()
    while line is None and time.monotonic() < deadline:
        time.sleep(0.2)
        line = menu_tune()
    check(line is not None, f"the menu's tune is not playing 30 s after the start: {g.page.game('audio playing')!r}")
    played = float(line.split()[0])
    time.sleep(2.0)
    later = menu_tune()
    check(later is not None and float(later.split()[0]) > played + 1.0, f"the tune does not go on: {line!r}, then {later!r}")
    first = g.page.evaluate("Module.hehuaFirstAt")
    fetched = json.loads(g.page.evaluate(
        "JSON.stringify(performance.getEntriesByType('resource').map(e => [e.name, e.startTime]))"))
    music = [(name, at) for name, at in fetched if "/sounds/music/" in name]
    check(any(name.endswith("/menu.ogg") for name, _ in music), f"the tune was not fetched: {fetched}")
    check(all(at >= first for _, at in music), f"music fetched before the first frame ({first} ms): {music}")


def case_back_key_and_gesture(g):
    g.tap("/MainMenu/MenuSettings")
    check(g.value("/MainMenu/Settings.active") == "true", "the settings tap opened nothing")
    # English, saved when the settings close (the reload case reads it back).
    g.tap("/MainMenu/Settings/LangEn")
    check(g.value("/MainMenu/MenuStages/MenuStagesLabel.text") == "Stages", "the language tap changed nothing")
    writes = g.page.evaluate("Module.hehuaWrites || 0")
    g.page.key("Escape", "Escape", 27)
    g.until("/MainMenu/Settings.active", "false", 5)
    check(g.value("/MainMenu/Stages.active") == "true", "Escape did not go back to the stage list")
    # The settings saved as they closed, and the page wrote the store through to the browser's
    # storage after that frame, with nobody asking.
    deadline = time.monotonic() + 10
    while g.page.evaluate("Module.hehuaWrites || 0") == writes and time.monotonic() < deadline:
        time.sleep(0.1)
    check(g.page.evaluate("Module.hehuaWrites || 0") > writes, "the save was not written through")
    g.tap("/MainMenu/MenuSettings")
    check(g.value("/MainMenu/Settings.active") == "true", "the settings tap opened nothing")
    g.page.evaluate("history.back()")
    g.until("/MainMenu/Settings.active", "false", 5)
    check(g.page.evaluate("location.href").startswith(g.url), "the back gesture left the page")


FIELD = "/MainMenu/Name/NameField:InputField"
TYPED = "Lotus 荷花"


def case_name_typed_on_the_page(g):
    """The name field takes a phone's keyboard through the page's text box: a tap on the box gives
    the field the focus, what is typed there is the field's text once (not again through the
    game's own key handling), Enter ends the edit and gives the keys back to the game."""
    g.tap("/MainMenu/MenuName")
    check(g.value("/MainMenu/Name.active") == "true", "the name tap opened nothing")
    g.frames(2)
    box = g.page.evaluate("(() => { const r = document.getElementById('field').getBoundingClientRect();"
                          " return [getComputedStyle(document.getElementById('field')).display, r.left, r.top,"
                          " r.width, r.height]; })()")
    check(box[0] == "block", f"no text box over the name field: {box}")
    fx, fy = g.css_point("/MainMenu/Name/NameField")
    check(box[1] <= fx <= box[1] + box[3] and box[2] <= fy <= box[2] + box[4],
          f"the box {box[1:]} is not over the field's centre ({fx:.0f}, {fy:.0f})")
    def focus_by_finger():
        # A finger on the box: the browser focuses it (on a phone its keyboard opens).
        g.page.touch("touchStart", [(fx, fy, 1)])
        g.page.touch("touchEnd", [])
        g.frames(3)
        check(g.page.evaluate("document.activeElement.id") == "field", "the tap did not focus the page's text box")
        check(g.value(FIELD + ".focused") == "true", "the game's field did not take the focus")

    focus_by_finger()
    g.page.evaluate("document.getElementById('field').select()")
    g.page.send("Input.insertText", {"text": TYPED})
    g.page.type_key("x", "KeyX", 88, "x")
    g.page.type_key("Backspace", "Backspace", 8)
    g.frames(3)
    check(g.value(FIELD + ".text") == TYPED, f"the field holds {g.value(FIELD + '.text')!r}")
    # Escape in the box ends the edit only: it is not the game's back key, which would close the panel.
    g.page.type_key("Escape", "Escape", 27)
    g.frames(3)
    check(g.page.evaluate("document.activeElement.id") != "field", "Escape left the box focused")
    check(g.value(FIELD + ".focused") == "false", "Escape did not end the field's edit")
    check(g.value("/MainMenu/Name.active") == "true", "a key typed into the box reached the game")
    focus_by_finger()
    check(g.page.evaluate("document.getElementById('field').value") == TYPED, "the box lost the text")
    g.page.type_key("w", "KeyW", 87, "w")
    g.page.type_key("Enter", "Enter", 13)
    g.frames(3)
    check(g.page.evaluate("document.activeElement.id") != "field", "Enter left the box focused")
    check(g.value(FIELD + ".focused") == "false", "Enter did not end the field's edit")
    check(g.value(FIELD + ".text") == TYPED + "w", f"the field holds {g.value(FIELD + '.text')!r}")
    check(g.value("Gsen.gse.prname") == TYPED + "w", f"the game took {g.value('Gsen.gse.prname')!r} as the name")
    # Keys are the game's again: Escape closes the panel (which saves the name), and the box goes.
    g.page.key("Escape", "Escape", 27)
    g.until("/MainMenu/Name.active", "false", 5)
    g.frames(2)
    check(g.page.evaluate("getComputedStyle(document.getElementById('field')).display") == "none",
          "the text box stayed with no field under it")


def case_taps_start_a_stage(g):
    g.tap("/MainMenu/Stages/StageBtn1")
    check(g.value("/MainMenu/Stage.active") == "true", "the stage button's tap opened no stage panel")
    g.tap("/MainMenu/Stage/StageGo")
    g.until("/SpainPos.name", "SpainPos", 90)
    g.frames(5)
    check(g.value("/Canvasz/HUD/MoveStick.activeInHierarchy") == "true", "no HUD on the stage")
    check(g.value("Gsen.gse.SenenKfcs") == "1", "the attempt was not counted")


def case_two_fingers(g):
    g.frames(30)  # standing on the ground
    start = vec(g.value("/Player.position"))
    view = vec(g.value("/GameCamera.forward"))
    mx, my = g.css_point("/Canvasz/HUD/MoveStick")
    vx, vy = g.css_point("/Canvasz/HUD/ViewStick")
    # Left thumb on the movement stick, right thumb on the view stick, both moving at once.
    g.page.touch("touchStart", [(mx, my, 1)])
    g.page.touch("touchStart", [(mx, my, 1), (vx, vy, 2)])
    for i in range(1, 9):
        g.page.touch("touchMove", [(mx, my - 8 * i, 1), (vx + 8 * i, vy, 2)])
        g.frames(1)
    both = (g.value("UIYG.Move"), g.value("UIRYG.Move"))
    g.frames(40)
    g.page.touch("touchEnd", [(vx + 64, vy, 2)])
    g.page.touch("touchEnd", [])
    g.frames(3)
    moved = vec(g.value("/Player.position"))
    turned = vec(g.value("/GameCamera.forward"))
    check(both == ("true", "true"), f"the two sticks were not held together: {both}")
    dist = ((moved[0] - start[0]) ** 2 + (moved[2] - start[2]) ** 2) ** 0.5
    check(dist > 1.0, f"the player walked {dist:.2f} m")
    dot = sum(a * b for a, b in zip(view, turned))
    check(dot < 0.99, f"the view did not turn: forward {view} then {turned}")
    check(g.value("UIYG.Move") == "false" and g.value("UIRYG.Move") == "false", "a stick is still held")


def case_save_survives_reload(g):
    # The language was written through when the settings closed (the back key case).
    g.page.reload()
    g.page.console.clear()
    line = g.page.wait_console("first frame presented", START_TIMEOUT)
    check(line is not None, "no first frame after the reload")
    label = g.value("/MainMenu/MenuStages/MenuStagesLabel.text")
    check(label == "Stages", f"the language chosen before the reload is gone: the menu says {label!r}")
    name = g.value("Gsen.gse.prname")
    check(name == TYPED + "w", f"the name typed before the reload is gone: {name!r}")


def plate(g, name):
    return g.page.evaluate(f"getComputedStyle(document.getElementById('{name}')).display")


def frames_run_while(g, n):
    """How many game frames run while the page shows n animation frames."""
    before = g.page.evaluate("Module._hehua_frames()")
    g.frames(n)
    return g.page.evaluate("Module._hehua_frames()") - before


def case_lost_context(g):
    """A phone takes the GL context away: the game stops drawing (no frame on a dead context,
    no hang), the page says to reload, and the reload brings the game back with its progress."""
    check(frames_run_while(g, 10) >= 5, "the game is not running before the loss")
    check(g.page.evaluate("!!(window.__lose = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context'))"),
          "no WEBGL_lose_context in this browser")
    g.page.evaluate("__lose.loseContext()")
    deadline = time.monotonic() + 10
    while plate(g, "fatal") != "flex" and time.monotonic() < deadline:
        time.sleep(0.1)
    check(plate(g, "fatal") == "flex", "the page said nothing of the lost graphics")
    text = g.page.evaluate("document.getElementById('fatal').innerText")
    check("reload" in text.lower(), f"the page says {text!r}")
    check(frames_run_while(g, 20) <= 1, "the game went on running frames on a lost context")
    g.page.console.clear()
    g.page.evaluate("document.querySelector('#fatal button').click()")
    check(g.page.wait_console("first frame presented", START_TIMEOUT) is not None, "no first frame after the reload")
    check(g.value("Gsen.gse.prname") == TYPED + "w", "the progress is gone after the reload")


def case_quit_on_the_page(g):
    """Quit on a page: the game saves and ends, and the page offers to play again (a tab cannot
    close itself); playing again starts at the menu with the progress kept."""
    g.tap("/MainMenu/MenuQuit")
    check(g.value("/MainMenu/QuitAsk.active") == "true", "Quit asked nothing")
    writes = g.page.evaluate("Module.hehuaWrites || 0")
    g.tap("/MainMenu/QuitAsk/QuitCard/QuitYes")
    deadline = time.monotonic() + 10
    while plate(g, "ended") != "flex" and time.monotonic() < deadline:
        time.sleep(0.1)
    check(plate(g, "ended") == "flex", "the page shows no end of the game")
    check(frames_run_while(g, 10) == 0, "frames run after the game ended")
    deadline = time.monotonic() + 10
    while g.page.evaluate("Module.hehuaWrites || 0") == writes and time.monotonic() < deadline:
        time.sleep(0.1)
    check(g.page.evaluate("Module.hehuaWrites || 0") > writes, "the store was not written through at the end")
    g.page.console.clear()
    g.page.evaluate("document.querySelector('#ended button').click()")
    check(g.page.wait_console("first frame presented", START_TIMEOUT) is not None, "Play again did not start the game")
    check(g.value("/MainMenu/Stages.active") == "true", "Play again did not come to the menu")
    check(g.value("Gsen.gse.prname") == TYPED + "w", "the progress is gone after playing again")


def case_later_files(url):
    """The second stage's files come after the first frame: a stage asked for before they are
    there waits behind its loading bar and comes up once they arrive; when they never come the
    page says so, the load ends with its error rather than a bar that waits for ever, the menu
    comes back, and Start fetches the files again."""
    with Browser() as b:
        page = b.open_page(1280, 720)
        page.send("Fetch.enable", {"patterns": [{"urlPattern": "*hehua-later.data*"}]})
        g = Game(page, url)
        g.start()
        held = page.wait_paused(30)
        check(held is not None, "the page did not fetch its later files after the first frame")
        g.tap("/MainMenu/Stages/StageBtn2")
        g.tap("/MainMenu/Stage/StageGo")
        g.frames(30)
        check(page.evaluate("Module.hehuaLater.state") == "fetching", "the later files are not awaited")
        out = page.game("print /SkillBoss.name").strip()
        check(out != "SkillBoss", "the second stage came up without its files")
        check(g.game_errors() == [], f"errors while waiting: {g.game_errors()}")
        page.send("Fetch.continueRequest", {"requestId": held})
        g.until("/SkillBoss.name", "SkillBoss", 90)
        check(page.evaluate("Module.hehuaLater.state") == "there", "the later files are not there")
        check(g.game_errors() == [], f"errors in the second stage: {g.game_errors()}")
        # A page whose later files never come: tried three times, then said, and a load ends.
        page.console.clear()
        page.navigate(url + "?max-pixel-ratio=1.25")
        check(page.wait_console("first frame presented", START_TIMEOUT) is not None, "no first frame")
        for _ in range(3):
            held = page.wait_paused(30)
            check(held is not None, "the failed fetch was not tried again")
            page.send("Fetch.failRequest", {"requestId": held, "errorReason": "ConnectionRefused"})
        deadline = time.monotonic() + 10
        while page.evaluate("Module.hehuaLater.state") != "failed" and time.monotonic() < deadline:
            time.sleep(0.1)
        text = page.evaluate("document.getElementById('notice').innerText")
        check("could not be fetched" in text, f"the page said {text!r}")
        g.tap("/MainMenu/Stages/StageBtn2")
        g.tap("/MainMenu/Stage/StageGo")
        deadline = time.monotonic() + 30
        while not any("Stage2" in t for _, t in g.page.console if "load" in t) and time.monotonic() < deadline:
            g.frames(5)
            page.pump()
        check(any("Stage2" in t and "load" in t for _, t in page.console), "the load of the missing stage said nothing")
        # Not a dead end: the menu comes back on the stage panel, and the game says what happened.
        g.until("/MainMenu.active", "true", 30)
        check(g.value("/MainMenu/Stage.activeInHierarchy") == "true", "the stage panel is not back")
        check(g.value("/SaveNotice.active") == "true", "the game said nothing on the screen")
        check(g.value("/SaveNotice/Strip/Text.text") == "这一关没能载入：请再选一次开始",
              f"the game's line says {g.value('/SaveNotice/Strip/Text.text')!r}")
        # Start again fetches the files once more, and the stage comes up once they are there.
        g.tap("/MainMenu/Stage/StageGo")
        held = page.wait_paused(30)
        check(held is not None, "trying the stage again did not fetch its files again")
        check(g.value("/MainMenu.active") == "false", "the menu did not step aside for the loading screen")
        page.send("Fetch.continueRequest", {"requestId": held})
        g.until("/SkillBoss.name", "SkillBoss", 90)
        check(page.evaluate("Module.hehuaLater.state") == "there", "the later files are not there")
        check(page.evaluate("getComputedStyle(document.getElementById('notice')).display") == "none",
              "the page still says the files could not be fetched")
        check(g.value("/SaveNotice.active") == "false", "the game still says the stage could not load")


def case_no_webgl(url):
    with Browser(webgl=False) as b:
        page = b.open_page(1280, 720)
        page.navigate(url)
        deadline = time.monotonic() + 30
        shown = None
        while time.monotonic() < deadline:
            shown = page.evaluate("document.readyState === 'complete' ? getComputedStyle(document.getElementById('nowebgl')).display : ''")
            if shown == "flex":
                break
            time.sleep(0.2)
        check(shown == "flex", "no plain page saying WebGL 2 is missing")
        text = page.evaluate("document.getElementById('nowebgl').innerText")
        check("WebGL 2" in text, f"the page says {text!r}")
        check(page.evaluate("typeof window.Module") == "undefined", "the game started without WebGL 2")


def case_storage_refused(url):
    with Browser() as b:
        page = b.open_page(1280, 720)
        # A private window whose storage answers every open with an error.
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
            IDBFactory.prototype.open = function () {
              const r = {}; setTimeout(() => { r.error = new DOMException('refused', 'SecurityError');
                if (r.onerror) r.onerror({ target: r, preventDefault() {} }); }, 10); return r; };"""})
        g = Game(page, url)
        g.start()
        notice = page.evaluate("document.getElementById('notice')")
        shown = page.evaluate("getComputedStyle(document.getElementById('notice')).display")
        text = page.evaluate("document.getElementById('notice').innerText")
        check(shown == "block" and "no saved progress" in text, f"the page did not say so: {shown} {text!r}")
        check(g.value("/MainMenu/Stages.active") == "true", "the menu is not up")
        g.tap("/MainMenu/Stages/StageBtn1")
        g.tap("/MainMenu/Stage/StageGo")
        g.until("/SpainPos.name", "SpainPos", 90)
        said = [t for _, t in page.console if "storage:" in t]
        check(len(said) == 1, f"said {len(said)} times: {said}")
        check(page.evaluate("document.querySelectorAll('#notice').length") == 1, "more than one notice")
        del notice


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/web/web")
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print(f"page_test: no page in {folder}: build it with tools/web/build.sh", file=sys.stderr)
        return 2
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                            "tools", "web", "serve.py"), folder],
                              stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    passed = failed = 0

    def run(name, fn, *args):
        nonlocal passed, failed
        t = time.monotonic()
        try:
            fn(*args)
            passed += 1
            print(f"ok    {name} ({time.monotonic() - t:.1f} s)", flush=True)
        except Exception as e:  # a failure or a protocol fault: the case fails, the others run
            failed += 1
            print(f"FAIL  {name}: {e}", flush=True)

    try:
        with Browser() as b:
            g = Game(b.open_page(1280, 720), url)
            run("the page starts", lambda: print(f"      first frame {g.start():.2f} s after navigation"))
            run("the menu is drawn with no console error", case_menu_drawn, g)
            run("the music comes after the first frame and plays", case_music_after_first_frame, g)
            run("the back key and the back gesture close a panel", case_back_key_and_gesture, g)
            run("a name typed into the page's text box", case_name_typed_on_the_page, g)
            run("taps start a stage", case_taps_start_a_stage, g)
            run("two fingers walk and turn the player at once", case_two_fingers, g)
            run("a save survives a reload", case_save_survives_reload, g)
            run("a lost GL context: the page says to reload, and the reload plays on", case_lost_context, g)
            run("Quit ends the game on the page, which offers to play again", case_quit_on_the_page, g)
            errors = g.game_errors()
            run("no console error in the whole session", lambda: check(errors == [], f"errors: {errors}"))
        run("the second stage waits for its files, which come after the first frame", case_later_files, url)
        run("without WebGL 2 the page says so", case_no_webgl, url)
        run("with the storage refused the game plays and says so once", case_storage_refused, url)
    finally:
        server.terminate()
        server.wait()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
