/*
 * Connects the simulated network to the game's world and reads its settings from JSON. Each
 * frame's input step advances the shared core, which delivers the events, and then brings the time
 * scale and the overlay into line with what is showing. The placements handed out share the core,
 * so they can outlive this module. State in the core is read under its mutex, while the overlay
 * and time scale are touched on the thread that calls advance(). A click on the overlay's close
 * button goes back through the module to the core, and the screen follows at the next advance.
 */
#include "adnet/SimulatedAdNetwork.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "AdNetworkCore.h"
#include "core/Bind.h"
#include "core/SceneObject.h"
#include "core/Time.h"
#include "assets/Assets.h"
#include "widgets/Canvas.h"
#include "widgets/Image.h"
#include "widgets/Layout.h"
#include "widgets/Text.h"

namespace eng::adnet {

// ---- settings ---------------------------------------------------------------------------------

bool readAdSettings(const std::string& text, const std::string& source, AdSettings& into, std::string& error) {
    // Reading is all or nothing: on any error the function returns false and leaves `into` as it
    // was.
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = source + ": not valid JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return false;
    } catch (const nlohmann::json::exception& e) {
        // A number beyond the range of a double ("1e400") is refused as out of range, not as a
        // syntax error.
        const std::string what = e.what();
        // The library's messages begin with a bracketed tag such as
        // "[json.exception.out_of_range.406] "; only the text after it is kept.
        const size_t at = what.find("] ");
        error = source + ": not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2));
        return false;
    }
    if (!j.is_object()) {
        error = source + ": the settings must be an object";
        return false;
    }
    // Starts from the caller's values, so a section or key missing from the file keeps its current
    // setting.
    AdSettings out = into;
    // Checks one section and passes each entry to `read`. A missing section is fine; an unknown
    // key is an error, so a misspelt setting is reported rather than ignored.
    auto section = [&](const char* name, const std::vector<std::string>& keys, auto&& read) {
        if (!j.contains(name)) return true;
        const nlohmann::json& s = j[name];
        if (!s.is_object()) {
            error = source + ": \"" + name + "\" must be an object";
            return false;
        }
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) {
                error = source + ": \"" + name + "." + it.key() + "\" is not a setting";
                return false;
            }
            if (!read(it.key(), it.value())) return false;
        }
        return true;
    };
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "ids" && it.key() != "network") {
            error = source + ": \"" + it.key() + "\" is not a setting";
            return false;
        }
    const bool idsOk = section("ids", {"application", "banner", "interstitial", "interstitial1", "rewarded"},
                               [&](const std::string& key, const nlohmann::json& v) {
                                   if (!v.is_string() || v.get<std::string>().empty()) {
                                       error = source + ": \"ids." + key + "\" must be a non-empty string";
                                       return false;
                                   }
                                   // The check below compares unsigned bytes: where char is
                                   // signed, the bytes of UTF-8 letters are negative and would
                                   // pass for control characters. Positions count bytes from 1, so
                                   // a tab in "ab\tc" is reported as byte 9 at character 3.
                                   const std::string s = v.get<std::string>();
                                   // An id goes into requests and log lines: a line break or another
                                   // control character in it is a fault of the file.
                                   for (size_t i = 0; i < s.size(); ++i)
                                       if (static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7f) {
                                           error = source + ": \"ids." + key + "\" holds a control character (" +
                                                   (s[i] == '\n' ? std::string("a line break") : "byte " + std::to_string(int(s[i]))) +
                                                   ") at character " + std::to_string(i + 1);
                                           return false;
                                       }
                                   if (key == "application") out.ids.applicationId = s;
                                   if (key == "banner") out.ids.bannerUnit = s;
                                   if (key == "interstitial") out.ids.interstitialUnit = s;
                                   if (key == "interstitial1") out.ids.interstitial1Unit = s;
                                   if (key == "rewarded") out.ids.rewardedUnit = s;
                                   return true;
                               });
    if (!idsOk) return false;
    const bool networkOk = section(
        "network", {"fillRate", "loadLatency", "showFailureRate", "seed", "showSeconds"},
        [&](const std::string& key, const nlohmann::json& v) {
            if (key == "seed") {
                // The parser marks only whole numbers without a minus sign as unsigned, so -1 and
                // 7.0 are refused, as is a number too big for 64 bits, which is parsed as floating
                // point.
                if (!v.is_number_unsigned()) {
                    error = source + ": \"network.seed\" must be a whole number 0 or more";
                    return false;
                }
                out.network.seed = v.get<std::uint64_t>();
                return true;
            }
            if (!v.is_number() || !std::isfinite(v.get<double>())) {
                error = source + ": \"network." + key + "\" must be a number";
                return false;
            }
            const double d = v.get<double>();
            const bool rate = key == "fillRate" || key == "showFailureRate";
            // Both ends are allowed: a fillRate of 1 and a loadLatency of 3600 pass, while 1.01
            // and 3601 don't.
            if (rate ? (d < 0.0 || d > 1.0) : (d < 0.0 || d > 3600.0)) {
                error = source + ": \"network." + key + "\" is " + v.dump() +
                        (rate ? ", outside 0 to 1" : ", outside 0 to 3600 seconds");
                return false;
            }
            if (key == "fillRate") out.network.fillRate = d;
            if (key == "loadLatency") out.network.loadLatency = d;
            if (key == "showFailureRate") out.network.showFailureRate = d;
            if (key == "showSeconds") out.network.showSeconds = d;
            return true;
        });
    if (!networkOk) return false;
    // The only write to the caller's settings, made once both sections have passed.
    into = out;
    return true;
}

// The asset path doubles as the source name that starts each message from readAdSettings().
bool loadAdSettings(const std::string& assetPath, AdSettings& into, std::string& error) {
    const auto text = assets::readText(assetPath, error);
    if (!text) return false;
    return readAdSettings(*text, assetPath, into, error);
}

// ---- the overlay's close button ----------------------------------------------------------------

namespace {

// Holds a plain pointer to the module, which the module's destructor sets to null, since the
// overlay belongs to the world and can still be there afterwards.
class AdCloseButton : public Widget {
public:
    SimulatedAdNetwork* network = nullptr;
    void onPointerClick(PointerEvent&) override {
        if (network) network->closeShown();
    }
    bool takesPress() const override { return true; }
};

/// The backdrop takes presses so that nothing under a full-screen advertisement hears them.
class AdBackdrop : public Widget {
public:
    bool takesPress() const override { return true; }
    bool takesDrag() const override { return true; }
};

LayoutRect* rect(SceneObject* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size, Vec2 position = Vec2(0.0f)) {
    auto* r = o->addComponent<LayoutRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->size = size;
    r->anchoredPosition = position;
    return r;
}

// Makes a centred line anchored across the parent's full width at mid-height. The box is 1.6 times
// the font size high, so size 48 gives 76.8.
Text* label(World& world, SceneObject* parent, const char* name, const std::string& text, int size, Vec2 position) {
    SceneObject* o = world.createObject(name, parent);
    rect(o, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, static_cast<float>(size) * 1.6f}, position);
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = {1, 1, 1, 1};
    t->alignment = TextAlign::Centre;
    return t;
}

}  // namespace

// ---- the module -------------------------------------------------------------------------------

SimulatedAdNetwork::SimulatedAdNetwork(World& world, AdNetworkSettings settings)
    : world_(world), core_(std::make_shared<AdNetworkCore>(settings)) {
    core_->start();
    world_.addModule(this);
}

// Once the core has stopped it drops new tasks, so placements the game still holds raise no
// further events.
SimulatedAdNetwork::~SimulatedAdNetwork() {
    world_.removeModule(this);
    core_->stop();
    // Without this, a module destroyed during an advertisement would leave the game at time scale
    // 0.
    if (paused_) timeState().scale = savedScale_;
    if (SceneObject* o = overlay_.get())
        for (AdCloseButton* b : o->getComponentsInTree<AdCloseButton>(true)) b->network = nullptr;
}

// Takes effect at the next advance(), when updatePause() reads the flag.
void SimulatedAdNetwork::setPauseOnBackground(bool pause) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->pauseOnBackground = pause;
}

// Just records the call; the core's load() and show() don't look at the flag.
void SimulatedAdNetwork::initialize(const std::string& applicationId) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->initialized = true;
    core_->applicationId = applicationId;
}

std::shared_ptr<BannerPlacement> SimulatedAdNetwork::createBanner(const std::string& unitId, BannerSize size,
                                                                  ScreenPosition position) {
    // Made as a shared pointer because the core calls weak_from_this() on it. The caller owns the
    // placement: the core's list holds a weak reference, so dropping the returned pointer ends it.
    // The other two create methods work the same way.
    auto p = std::make_shared<BannerPlacement>(core_, unitId, size, position);
    core_->remember(p);
    return p;
}

std::shared_ptr<InterstitialPlacement> SimulatedAdNetwork::createInterstitial(const std::string& unitId) {
    auto p = std::make_shared<InterstitialPlacement>(core_, unitId);
    core_->remember(p);
    return p;
}

std::shared_ptr<RewardedPlacement> SimulatedAdNetwork::createRewarded(const std::string& unitId) {
    auto p = std::make_shared<RewardedPlacement>(core_, unitId);
    core_->remember(p);
    return p;
}

// Uses the unscaled delta because updatePause() may set the time scale to 0; with scaled time the
// advertisement's clock would then stand still and its time would never run out.
void SimulatedAdNetwork::onInput() { advance(timeState().unscaledDelta); }

// The core goes first, so the pause and the overlay reflect advertisements that opened or closed
// during this step, including those changed by event handlers.
void SimulatedAdNetwork::advance(double seconds) {
    core_->advance(seconds);
    updatePause();
    updateOverlay();
}

// New rates apply to the next load or show, and a new showSeconds also applies to the
// advertisement now on screen. A new seed has no effect, as the generator already exists.
void SimulatedAdNetwork::setSettings(const AdNetworkSettings& settings) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->settings = settings;
}

AdNetworkSettings SimulatedAdNetwork::settings() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->settings;
}

bool SimulatedAdNetwork::initialized() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->initialized;
}

std::string SimulatedAdNetwork::applicationId() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->applicationId;
}

// The result is null when nothing is showing; otherwise it keeps the placement alive for as long
// as the caller holds it.
std::shared_ptr<Placement> SimulatedAdNetwork::showing() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->shown.lock();
}

double SimulatedAdNetwork::secondsLeft() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->shown.expired()) return 0.0;
    // With showSeconds at 5, an advertisement opened at clock 10 has 3 seconds left at clock 12.
    // The lower bound matters when showSeconds is reduced while one is on screen.
    return std::max(0.0, core_->settings.showSeconds - (core_->clock - core_->shownSince));
}

int SimulatedAdNetwork::bannersOnScreen() const {
    // No lock is taken here because the core takes it; locking a std::mutex twice on one thread is
    // not allowed.
    return core_->bannersOnScreen();
}

int SimulatedAdNetwork::placementsMade() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->placementsMade;
}

int SimulatedAdNetwork::loadsAsked() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->loadsAsked;
}

// Passing false means that closing early earns no reward; the core still grants it if the full
// time has passed.
void SimulatedAdNetwork::closeShown() { core_->closeShown(false); }

// Without background threads, the event thread is the one that constructed this module.
bool SimulatedAdNetwork::onEventThread() const { return std::this_thread::get_id() == core_->eventThread; }

void SimulatedAdNetwork::updatePause() {
    bool pause;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        pause = core_->pauseOnBackground && !core_->shown.expired();
    }
    TimeState& t = timeState();
    // Acts only on a change. Saving the scale every frame would store the 0 set here and lose the
    // real one: a game running at 0.5 is saved as 0.5, held at 0 and put back to 0.5.
    if (pause && !paused_) {
        savedScale_ = t.scale;
        t.scale = 0.0f;
        paused_ = true;
    } else if (!pause && paused_) {
        t.scale = savedScale_;
        paused_ = false;
    }
}

void SimulatedAdNetwork::updateOverlay() {
    const bool full = showing() != nullptr;
    const int banners = bannersOnScreen();
    // Null before the first use and also if the overlay object has been destroyed, in which case
    // it is built again when needed.
    SceneObject* root = overlay_.get();
    if (!root) {
        if (!full && banners == 0) return;  // made the first time there is something to show
        root = world_.createObject("Advertising");
        // The module outlasts a scene change, so its overlay has to stay as well.
        world_.keepAcrossLoads(root);
        auto* canvas = root->addComponent<Canvas>();
        canvas->sortOrder = 30000;  // above every canvas of the game

        SceneObject* banner = world_.createObject("Banner", root);
        // One strip, 64 high and as wide as the canvas, stands for all loaded banners, whatever
        // their number.
        rect(banner, {0, 1}, {1, 1}, {0.5f, 1}, {0, 64});
        banner->addComponent<Image>()->color = {0.12f, 0.12f, 0.14f, 0.92f};
        label(world_, banner, "Text", "Advertisement", 22, {0, 0});

        SceneObject* screen = world_.createObject("FullScreen", root);
        rect(screen, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
        screen->addComponent<Image>()->color = {0.05f, 0.05f, 0.08f, 0.96f};
        screen->addComponent<AdBackdrop>();
        label(world_, screen, "Title", "Advertisement", 48, {0, 40});
        label(world_, screen, "Countdown", "", 28, {0, -30});
        SceneObject* close = world_.createObject("Close", screen);
        // Anchor and pivot share the (1, 1) corner, and the offset moves the 72 by 72 button 16
        // units inwards on both axes.
        rect(close, {1, 1}, {1, 1}, {1, 1}, {72, 72}, {-16, -16});
        close->addComponent<Image>()->color = {0.3f, 0.3f, 0.34f, 1.0f};
        close->addComponent<AdCloseButton>()->network = this;
        SceneObject* x = world_.createObject("Label", close);
        rect(x, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
        auto* t = x->addComponent<Text>();
        t->text = "X";
        t->fontSize = 36;
        t->color = {1, 1, 1, 1};
        t->alignment = TextAlign::Centre;
        overlay_ = root;
    }
    // The parts are found by name on each call, so these names and "Countdown" must match those
    // given when the overlay is built.
    SceneObject* banner = root->findChild("Banner");
    SceneObject* screen = root->findChild("FullScreen");
    // Switches an object only when its state differs, which also hides the unneeded part right
    // after the overlay is built.
    if (banner && banner->activeSelf() != (banners > 0)) banner->setActive(banners > 0);
    if (screen && screen->activeSelf() != full) screen->setActive(full);
    if (full && screen)
        if (SceneObject* c = screen->findChild("Countdown"))
            if (auto* t = c->getComponent<Text>()) {
                char buf[48];
                // Rounds up, so 2.1 seconds left reads 3 and the count shows 1 until the time is
                // really up.
                std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::ceil(secondsLeft())));
                t->text = buf;
            }
}

// Both widgets live in this file's unnamed namespace, so they have to be registered from here.
void registerAdTypes() {
    registerComponent<AdCloseButton, Widget>("AdCloseButton");
    registerComponent<AdBackdrop, Widget>("AdBackdrop");
}

}  // namespace eng::adnet
