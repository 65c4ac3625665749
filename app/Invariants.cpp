// The automatic player's invariants (Invariants.h), checked after every frame.
// Sections: helpers (what is shown, texts and numbers, the tree's signature, the drawn pose);
// the error sink; what covers the stage and who has the controls; pointer and key input seen;
// the checks (numbers, pose, sticks, clicks, keys behind screens, shown is stored, records, a
// way out of every screen).

#include "Invariants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <vector>

#include "animation/Animation.h"
#include "core/Log.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "core/World.h"
#include "enemies/Boss.h"
#include "gamestate/Gsen.h"
#include "model/Model.h"
#include "player/Player.h"
#include "player/UIRYG.h"
#include "player/UIYG.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "store/Store.h"
#include "widgets/Button.h"
#include "widgets/Canvas.h"
#include "widgets/InputField.h"
#include "widgets/Layout.h"
#include "widgets/Text.h"
#include "widgets/WidgetsModule.h"
#include "widgets/Widget.h"

namespace autoplay {

namespace {

// Frames a stick must be held well off its rest before the player is expected to have moved.
constexpr long kPushFrames = 12;
// A click has this many frames to change something.
constexpr long kClickFrames = 60;
// The most a bone of her figure may be from its standing pose while she stands idle (metres).
constexpr float kPoseApart = 0.4f;
// The most her figure may lean from her upright while she stands idle (degrees).
constexpr float kLeanMost = 30.0f;
// The map-change overlay may stay up this long (game seconds) while a stage loads.
constexpr double kOverlaySeconds = 60.0;

// Screens and panels that cover the stage: the movement controls are not for the stage then.
constexpr const char* kCovers[] = {"/MainMenu",        "/Canvasz/DefeatPanel", "/Canvasz/VictoryPanel",
                                   "/Canvasz/Results", "/Canvasz/Equipment",   "/Canvasz/ItemDetail",
                                   "/Canvasz/PausePanel", "/Canvasz/changeMap", "/Advertising/FullScreen"};
// Screens behind which keys must move nobody.
constexpr const char* kKeyCovers[] = {"/MainMenu", "/Canvasz/PausePanel", "/Advertising/FullScreen"};

eng::World& worldOf(eng::Runtime& s) { return s.world(); }

bool shown(eng::World& w, const char* path) {
    eng::SceneObject* o = w.findByPath(path);
    return o && o->activeInHierarchy();
}

bool finite(const eng::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string vec(const eng::Vec3& v) {
    char b[96];
    std::snprintf(b, sizeof b, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return b;
}

// The player's heading about the world up, in degrees.
float yawOf(eng::SceneObject& o) {
    const eng::Vec3 f = o.forward();
    return std::atan2(f.x, f.z) * 57.29578f;
}

float yawDelta(float a, float b) {
    float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
    return std::fabs(d);
}

// The numbers a text shows, in order ("Attempts: 3  Best time: 12.5 s  Revivals: 1").
std::vector<double> numbersIn(const std::string& text) {
    static const std::regex number(R"([0-9]+(\.[0-9]+)?)");
    std::vector<double> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

std::string textOf(eng::World& w, const char* path) {
    eng::SceneObject* o = w.findByPath(path);
    if (!o) return "";
    if (auto* t = o->getComponent<eng::Text>()) return t->text;
    return "";
}

void hashIn(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 1099511628211ull; }
void hashIn(std::uint64_t& h, const std::string& s) {
    for (unsigned char c : s) hashIn(h, c);
    hashIn(h, 0xff);
}

void hashTree(std::uint64_t& h, const eng::SceneObject& o) {
    hashIn(h, o.activeSelf() ? 1u : 2u);
    if (!o.activeSelf()) return;
    if (auto* t = o.getComponent<eng::Text>()) hashIn(h, t->text);
    if (auto* f = o.getComponent<eng::InputField>()) hashIn(h, f->focused ? 3u : 4u);
    for (size_t i = 0; i < o.childCount(); ++i) hashTree(h, *o.child(i));
}

}  // namespace

// The player's figure: the object her animation controller poses (empty without a posed model).
eng::SceneObject* figureOf(Player* p) {
    eng::AnimationControl* a = p ? p->amt.get() : nullptr;
    return a ? a->object() : nullptr;
}

// The drawn bones of the player's figure, each in the figure's own frame (empty without a posed
// model). The figure's own frame, not the player's: the victory clip turns the whole figure
// round on the spot (a turn of the figure's object, not of her bones), and a figure turned so
// still stands.
std::vector<eng::Vec3> drawnPose() {
    std::vector<eng::Vec3> out;
    eng::SceneObject* model = figureOf(Player::_Player.get());
    if (!model) return out;
    auto instances = model->getComponentsInTree<eng::ModelInstance>();
    if (instances.empty()) return out;
    const eng::Mat4 toFigure = model->worldToLocal();
    for (const auto& ref : instances.front()->nodes)
        if (eng::SceneObject* n = ref.get()) out.push_back(eng::Vec3(toFigure * eng::Vec4(n->position(), 1.0f)));
    return out;
}

// How far (degrees) the figure's up leans from the player's up.
float figureLean(Player& p) {
    eng::SceneObject* model = figureOf(&p);
    if (!model) return 0.0f;
    const eng::Vec3 up = glm::normalize(eng::Vec3(p.object()->worldToLocal() * eng::Vec4(model->up(), 0.0f)));
    return std::acos(std::clamp(up.y, -1.0f, 1.0f)) * 57.29578f;
}

float drawnHeight() {
    float lo = 1e30f, hi = -1e30f;
    for (const eng::Vec3& at : drawnPose()) {
        lo = std::min(lo, at.y);
        hi = std::max(hi, at.y);
    }
    return hi > lo ? hi - lo : 0.0f;
}

class Invariants::ErrorSink : public eng::LogSink {
public:
    void write(eng::LogLevel level, std::string_view line) override {
        if (level == eng::LogLevel::Error && first.empty()) first = std::string(line);
    }
    std::string first;
};

Invariants::Invariants(eng::Runtime& session, eng::Store* store)
    : session_(session), store_(store), errors_(std::make_shared<ErrorSink>()) {
    eng::log().addSink(errors_);
}

Invariants::~Invariants() { eng::log().removeSink(errors_); }

void Invariants::fail(const std::string& what) { breakWith(what); }

void Invariants::breakWith(const std::string& what) {
    if (!broken_.empty()) return;
    broken_ = what;
    brokenFrame_ = frames_;
}

bool Invariants::covered() const {
    eng::World& w = worldOf(session_);
    for (const char* p : kCovers)
        if (shown(w, p)) return true;
    return false;
}

bool Invariants::controlsFree() const {
    Player* p = Player::_Player.get();
    return p && p->pd.curBlood > 0 && p->camMove && !p->moving && eng::time::scale() > 0.0f && !covered();
}

std::uint64_t Invariants::signature() const {
    eng::World& w = worldOf(session_);
    std::uint64_t h = 1469598103934665603ull;
    for (const char* root : {"/Canvasz", "/MainMenu", "/Advertising"})
        if (eng::SceneObject* o = w.findByPath(root)) hashTree(h, *o);
    hashIn(h, session_.scenes().activeScene());
    if (Player* p = Player::_Player.get()) {
        const eng::Vec3 at = p->object()->position() * 100.0f;
        hashIn(h, static_cast<std::uint64_t>(std::llround(at.x)));
        hashIn(h, static_cast<std::uint64_t>(std::llround(at.y)));
        hashIn(h, static_cast<std::uint64_t>(std::llround(at.z)));
        hashIn(h, static_cast<std::uint64_t>(std::llround(yawOf(*p->object()) * 10.0f)));
        if (eng::AnimationControl* a = p->amt.get()) hashIn(h, a->currentState(0));
        if (eng::SceneObject* s = p->fangyuq.get()) hashIn(h, s->activeSelf() ? 5u : 6u);
        hashIn(h, static_cast<std::uint64_t>(p->pd.curBlood));
        hashIn(h, static_cast<std::uint64_t>(Player::pk.used()));
    }
    if (Gsen* g = Gsen::gse.get()) {
        hashIn(h, static_cast<std::uint64_t>(g->lag));
        hashIn(h, g->prname);
        hashIn(h, static_cast<std::uint64_t>(g->fuhuo));
        hashIn(h, static_cast<std::uint64_t>(g->SenenKfcs));
    }
    hashIn(h, static_cast<std::uint64_t>(eng::time::scale() * 1000.0f));
    return h;
}

void Invariants::pointerDown(Pointer& p, eng::Vec2 at) {
    p = Pointer{};
    p.down = p.at = at;
    p.clears = worldOf(session_).clears();
    eng::WidgetsModule* ui = worldOf(session_).module<eng::WidgetsModule>();
    eng::Widget* hit = ui ? ui->hitTest(at) : nullptr;
    for (eng::SceneObject* o = hit ? hit->object() : nullptr; o; o = o->parent()) {
        const eng::Canvas* canvas = eng::canvasOf(*o);
        const float scale = canvas ? canvas->scale() : 1.0f;
        if (auto* s = o->getComponent<UIYG>()) {
            p.on = Pointer::On::MoveStick;
            p.radius = s->mRadius * scale;
        } else if (auto* s2 = o->getComponent<UIRYG>()) {
            p.on = Pointer::On::ViewStick;
            p.radius = s2->mRadius * scale;
        } else if (auto* b = o->getComponent<eng::Button>()) {
            if (!b->interactable || !b->enabled()) break;  // visibly disabled: nothing is owed
            p.on = Pointer::On::Button;
            p.target = o;
            p.targetPath = o->path();
            p.before = signature();
        } else {
            continue;
        }
        break;
    }
}

void Invariants::pointerUp(Pointer& p, eng::Vec2 at) {
    // A press made before a scene load took its scene away clicks nothing on the new one.
    if (p.on == Pointer::On::Button && p.target && p.clears == worldOf(session_).clears()) {
        // A click: released over the same button.
        eng::SceneObject* o = worldOf(session_).findByPath(p.targetPath);
        const eng::Canvas* canvas = o ? eng::canvasOf(*o) : nullptr;
        if (o == p.target && canvas && o->activeInHierarchy() &&
            eng::layout::rectOf(*o).contains(canvas->fromScreen(at)))
            clicks_.push_back({p.targetPath, p.before, kClickFrames});
    }
    p = Pointer{};
}

void Invariants::input(const runinput::Event& e) {
    using K = runinput::Event::Kind;
    const eng::Vec2 at(e.x, e.y);
    switch (e.kind) {
        case K::PointerDown: pointerDown(pointers_[e.pointer], at); break;
        case K::PointerMove: pointers_[e.pointer].at = at; break;
        case K::PointerUp: pointerUp(pointers_[e.pointer], at); break;
        default: break;
    }
}

bool Invariants::afterFrame() {
    if (!broken_.empty()) return false;
    checkNumbers();
    checkPose();
    checkSticks();
    checkClicks();
    checkKeysBehindScreens();
    checkShownIsStored();
    checkRecords();
    checkWayOut();
    count();
    if (!errors_->first.empty()) breakWith("an error line in the log: " + errors_->first);
    ++frames_;
    return broken_.empty();
}

void Invariants::checkNumbers() {
    if (Player* p = Player::_Player.get()) {
        count();
        const eng::Vec3 at = p->object()->position();
        if (!finite(at)) breakWith("the player's position is not a number: " + vec(at));
        if (p->pd.curBlood < 0 || p->pd.curBlood > p->pd.blood)
            breakWith("the player's health " + std::to_string(p->pd.curBlood) + " is outside 0.." +
                      std::to_string(p->pd.blood));
    }
    // Every boss kind through its seam, so a new kind is checked without a line here.
    for (Boss* b : bosses::all()) {
        if (!b->object()->activeInHierarchy()) continue;
        count();
        const std::string who = "the boss " + b->object()->name() + " (" + b->nameKey() + ")";
        if (!finite(b->object()->position())) breakWith(who + "'s position is not a number");
        const float f = b->healthFraction();
        if (!(f >= 0.0f && f <= 1.0f)) breakWith(who + "'s health fraction " + std::to_string(f) + " is outside 0..1");
    }
}

void Invariants::checkPose() {
    Player* p = Player::_Player.get();
    eng::AnimationControl* a = p ? p->amt.get() : nullptr;
    if (!a) return;
    count();
    const bool alive = p->pd.curBlood > 0;
    const std::string state = a->currentState(0);
    // The controller: a frame may pass between the revival and the transition.
    deadStateFrames_ = alive && state == "Dead" ? deadStateFrames_ + 1 : 0;
    if (deadStateFrames_ > 2) breakWith("the player is alive (health " + std::to_string(p->pd.curBlood) +
                                        ") but her controller is in the death state");
    // The drawn bones: her standing pose is taken the first time she has stood idle on the
    // ground for half a second; standing idle again later, her figure must be drawn upright and
    // her bones near that pose in the figure's own frame (the idle clip sways her by
    // centimetres; the death pose lays her down by a metre; the victory clip turns the whole
    // figure round on the spot, which is no change of pose).
    const std::vector<eng::Vec3> pose = drawnPose();
    if (pose.empty()) return;
    if (state != "Idle") stateBefore_ = state;
    // (Not behind the loading screen, where the next scene is being made, nor while the game
    // stands still behind an advertisement or the pause: her clips do not play then.)
    eng::World& w = worldOf(session_);
    const bool seen = !shown(w, "/Canvasz/changeMap") && !shown(w, "/Advertising/FullScreen") && eng::time::scale() > 0.0f;
    // A hit reaction plays over the idle state for a moment: she is not standing still then.
    const bool reacting = a->currentState(a->layerIndex("Hit")) == "Hit";
    idleFrames_ = alive && state == "Idle" && !reacting && p->jishi && !p->moving && seen ? idleFrames_ + 1 : 0;
    if (idleFrames_ == 30 && standingPose_.empty()) standingPose_ = pose;
    if (idleFrames_ < 30 || standingPose_.size() != pose.size()) return;
    float apart = 0.0f;
    for (size_t i = 0; i < pose.size(); ++i) apart = std::max(apart, glm::length(pose[i] - standingPose_[i]));
    if (const float lean = figureLean(*p); lean > kLeanMost) {
        char b[260];
        std::snprintf(b, sizeof b,
                      "the player is alive (health %d) and her controller stands idle, but her figure is drawn leaning "
                      "%.0f degrees from upright (after \"%s\")",
                      p->pd.curBlood, double(lean), stateBefore_.c_str());
        breakWith(b);
    } else if (apart > kPoseApart) {
        char b[260];
        std::snprintf(b, sizeof b,
                      "the player is alive (health %d) and her controller stands idle, but her figure is drawn away "
                      "from its standing pose (a bone %.2f m from where it stands, after \"%s\")",
                      p->pd.curBlood, double(apart), stateBefore_.c_str());
        breakWith(b);
    }
}

void Invariants::checkSticks() {
    Player* player = Player::_Player.get();
    const bool free = controlsFree();
    for (auto& [id, p] : pointers_) {
        if (p.on != Pointer::On::MoveStick && p.on != Pointer::On::ViewStick) continue;
        // A thumb put down before a scene load pressed the stick the load took away: the new
        // scene's stick answers only a thumb put down on it.
        if (p.clears != worldOf(session_).clears()) continue;
        const eng::Vec2 off = p.at - p.down;
        const bool move = p.on == Pointer::On::MoveStick;
        const bool pushed = p.radius > 0.0f && (move ? glm::length(off) : std::fabs(off.x)) >= 0.5f * p.radius;
        // A new push each time the thumb swings to the other side (she may turn back and forth).
        const int side = off.x > 0.0f ? 1 : -1;
        if (!pushed || !free || !player || (!move && side != p.side)) {
            p.pushFrames = 0;
            p.side = side;
            continue;
        }
        const eng::Vec3 at = player->object()->position();
        const float yaw = yawOf(*player->object());
        if (p.pushFrames++ > 0) {
            p.travelled += glm::length(at - p.lastAt);
            p.turned += yawDelta(p.lastYaw, yaw);
        } else {
            p.travelled = p.turned = 0.0f;
        }
        p.lastAt = at;
        p.lastYaw = yaw;
        if (p.pushFrames < kPushFrames) continue;
        count();
        // The control answered when the game took the drag and she moved at all: a wall may
        // stop her, but not entirely in every frame of a push.
        char b[300];
        if (move && (!UIYG::Move || p.travelled < 0.005f)) {
            std::snprintf(b, sizeof b,
                          "a drag on the movement stick does not move the player (%ld frames held off its rest, "
                          "moved %.3f to %s, UIYG.Move %s, deflection %.0f of %.0f px)",
                          kPushFrames, double(p.travelled), vec(at).c_str(), UIYG::Move ? "true" : "false",
                          double(glm::length(off)), double(p.radius));
            breakWith(b);
        } else if (!move && (!UIRYG::Move || p.turned < 0.2f)) {
            std::snprintf(b, sizeof b,
                          "a drag on the view stick does not turn the player (%ld frames held off its rest, turned "
                          "%.2f degrees, UIRYG.Move %s, deflection %.0f of %.0f px)",
                          kPushFrames, double(p.turned), UIRYG::Move ? "true" : "false", double(off.x),
                          double(p.radius));
            breakWith(b);
        }
        p.pushFrames = 0;
    }
}

void Invariants::checkClicks() {
    if (clicks_.empty()) return;
    const std::uint64_t now = signature();
    for (auto it = clicks_.begin(); it != clicks_.end();) {
        count();
        if (now != it->before) {
            it = clicks_.erase(it);
        } else if (--it->framesLeft <= 0) {
            breakWith("the button " + it->path + " was clicked, is shown enabled, and did nothing in " +
                      std::to_string(kClickFrames) + " frames");
            return;
        } else {
            ++it;
        }
    }
}

void Invariants::checkKeysBehindScreens() {
    using eng::Key;
    Player* p = Player::_Player.get();
    eng::World& w = worldOf(session_);
    bool behind = false;
    for (const char* c : kKeyCovers) behind |= shown(w, c);
    const bool held = eng::keys::isHeld(Key::W) || eng::keys::isHeld(Key::A) || eng::keys::isHeld(Key::S) ||
                      eng::keys::isHeld(Key::D) || eng::keys::isHeld(Key::Space);
    if (!p || !behind || !held || shown(w, "/Canvasz/changeMap")) {
        keyWatch_ = false;
        return;
    }
    const eng::Vec3 at = p->object()->position();
    if (!keyWatch_) {
        keyWatch_ = true;
        keyFrom_ = at;
        return;
    }
    count();
    const eng::Vec2 moved(at.x - keyFrom_.x, at.z - keyFrom_.z);
    if (glm::length(moved) > 0.1f)
        breakWith("keys held while a screen covers the stage move the player behind it (from " + vec(keyFrom_) +
                  " to " + vec(at) + ")");
}

void Invariants::checkShownIsStored() {
    if (!store_) return;
    eng::World& w = worldOf(session_);
    const int attempts = store_->getInt("Scene_kf_Cs", 0);
    const float best = store_->getFloat("Scene_kf_timezk", 0.0f);
    const int revivals = store_->getInt("Scene_kf_Fuhuocs", 0);
    auto compare = [&](const char* where, const std::string& text) {
        count();
        const std::vector<double> n = numbersIn(text);
        if (best == 0.0f) {
            // No best time yet: the record is the attempts and a note that there is no record.
            if (n.empty() || static_cast<int>(n.back()) != attempts)
                breakWith(std::string(where) + " shows \"" + text + "\" without a best time; the store holds " +
                          std::to_string(attempts) + " attempts");
            return;
        }
        if (n.size() < 3) return breakWith(std::string(where) + " shows no record: \"" + text + "\"");
        const size_t k = n.size() - 3;  // the record is the last three numbers shown
        if (static_cast<int>(n[k]) != attempts || std::fabs(n[k + 1] - best) > 0.01 ||
            static_cast<int>(n[k + 2]) != revivals) {
            char b[300];
            std::snprintf(b, sizeof b,
                          "%s shows attempts %g, best time %g s, revivals %g; the store holds %d, %g s, %d", where,
                          n[k], n[k + 1], n[k + 2], attempts, double(best), revivals);
            breakWith(b);
        }
    };
    if (shown(w, "/MainMenu/Stage")) compare("the stage panel", textOf(w, "/MainMenu/Stage/StageRecord"));
    if (shown(w, "/Canvasz/Results")) {
        // The second line is the record; the first is this run's own time and revivals.
        std::string t = textOf(w, "/Canvasz/Results/Text");
        const size_t nl = t.find('\n');
        compare("the results panel", nl == std::string::npos ? t : t.substr(nl + 1));
    }
    if (Gsen* g = Gsen::gse.get()) {
        // The name screen shows the stored name when it opens and saves the field's when it
        // closes (a typed name is kept only then).
        eng::SceneObject* o = w.findByPath("/MainMenu/Name/NameField");
        auto* f = o ? o->getComponent<eng::InputField>() : nullptr;
        const bool open = shown(w, "/MainMenu/Name") && f;
        const std::string stored = store_->getString("P_Name", g->prname);
        if (open && !nameOpen_) {
            count();
            if (f->text != stored)
                breakWith("the name screen opens on \"" + f->text + "\"; the store holds \"" + stored + "\"");
        }
        if (open) nameShown_ = f->text;
        if (!open && nameOpen_) {
            count();
            if (!nameShown_.empty() && nameShown_ != stored)
                breakWith("the name screen closed on \"" + nameShown_ + "\"; the store holds \"" + stored + "\"");
        }
        nameOpen_ = open;
        // The language shown is the one stored, once one is chosen and no settings screen is open.
        if (store_->has("Language") && !shown(w, "/MainMenu/Settings") && !shown(w, "/Canvasz/PausePanel")) {
            count();
            const int storedLanguage = store_->getInt("Language", 0);
            if (storedLanguage != static_cast<int>(g->lag))
                breakWith("the language shown is " + std::to_string(static_cast<int>(g->lag)) + "; the store holds " +
                          std::to_string(storedLanguage));
        }
    }
}

void Invariants::checkRecords() {
    if (!store_) return;
    count();
    const int attempts = store_->getInt("Scene_kf_Cs", 0);
    const float best = store_->getFloat("Scene_kf_timezk", 0.0f);
    if (store_->has("Scene_kf_timezk") && best <= 0.0f)
        breakWith("a best time of " + std::to_string(best) + " s is stored");
    if (haveRecord_) {
        if (attempts < attempts_)
            breakWith("the stored attempts went down from " + std::to_string(attempts_) + " to " + std::to_string(attempts));
        if (best_ > 0.0f && (best > best_ || best <= 0.0f))
            breakWith("the stored best time got worse: " + std::to_string(best_) + " s, then " + std::to_string(best) + " s");
    }
    haveRecord_ = true;
    attempts_ = attempts;
    best_ = best;
}

void Invariants::checkWayOut() {
    eng::World& w = worldOf(session_);
    if (!shown(w, "/Canvasz/changeMap")) {
        overlayFrames_ = 0;
        return;
    }
    if (overlayFrames_++ == 0) overlaySince_ = eng::time::now();
    count();
    if (eng::time::now() - overlaySince_ > kOverlaySeconds)
        breakWith("the map-change overlay has stayed up for " + std::to_string(int(kOverlaySeconds)) +
                  " s: a screen without a way out");
}

}  // namespace autoplay
