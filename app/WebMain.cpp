// The game on a web page: the same runtime, store and window as the desktop game, with the
// browser's main loop (one frame per animation frame), the save folder in the browser's storage
// and the scripting console reachable from the page (tests read the game through it).
//
// The page's query string gives the arguments: ?scene=NAME, ?max-pixel-ratio=R, ?verbose.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>

#include "audio/Audio.h"
#include "console/Console.h"
#include "core/Log.h"
#include "input/Keys.h"
#include "platform/WebPage.h"
#include "platform/Window.h"
#include "register_game.h"
#include "render/Renderer.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "screen/Screen.h"
#include "store/Store.h"
#include "StartGame.h"

namespace {

// Milliseconds since the page's navigation began, for the start-up lines of --verbose.
std::string sinceNavigation() { return std::to_string(int(emscripten_get_now())) + " ms"; }

// Where the phone's drawing buffer stops growing with the device's pixel ratio (docs/web.md has
// the frame rates that chose it).
constexpr float kDefaultMaxPixelRatio = 1.25f;
// The store's file in the save folder the page keeps in the browser's storage.
constexpr const char* kStorePath = "/save/store.db";

struct Game {
    std::unique_ptr<eng::Store> store;
    std::unique_ptr<eng::Runtime> session;
    eng::Window* window = nullptr;
    std::shared_ptr<eng::CaptureSink> capture;
    std::unique_ptr<eng::Console> console;
    std::string consoleOutput;
};
Game* game = nullptr;  // lives as long as the page: the browser's loop calls into it after main

// ---- the sounds that come after the first frame (the music: not in the first download) -------

// Fetches sounds/PATH beside the page into the sound folder, then tells hehua_sound_arrived.
EM_JS(void, fetch_sound, (const char* path), {
    var rel = UTF8ToString(path);
    var done = function(why) { Module.ccall("hehua_sound_arrived", null, ["string", "string"], [rel, why]); };
    fetch("sounds/" + rel).then(function(r) {
        if (!r.ok) throw new Error("the server answered " + r.status);
        return r.arrayBuffer();
    }).then(function(bytes) {
        var file = "/sounds/" + rel;
        FS.mkdirTree(file.substring(0, file.lastIndexOf("/")));
        FS.writeFile(file, new Uint8Array(bytes));
        done("");
    }).catch(function(e) { done("the page could not fetch it: " + (e && e.message || e)); });
});

std::deque<std::string> soundsToFetch;  // one at a time, in this order

// The list the build packed (sounds/later.txt): each is expected, none is there yet.
void expectLaterSounds() {
    std::ifstream list("/sounds/later.txt");
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) {
            eng::audio::expectLater(line);
            soundsToFetch.push_back(line);
        }
}

// Fetches the next sound: one the scene's sources wait for (its tune), else the next in the list.
// From after the first frame on, one at a time.
void fetchNextSound() {
    if (soundsToFetch.empty() || !game || !game->session) return;
    const auto waiting = game->session->audio().waitingClips();
    std::stable_partition(soundsToFetch.begin(), soundsToFetch.end(), [&](const std::string& s) {
        return std::find(waiting.begin(), waiting.end(), s) != waiting.end();
    });
    fetch_sound(soundsToFetch.front().c_str());
}

}  // namespace

extern "C" {
/// A sound fetched after the start has arrived in the sound folder (`why` empty) or has not.
EMSCRIPTEN_KEEPALIVE void hehua_sound_arrived(const char* path, const char* why) {
    eng::audio::arrived(path, why ? why : "");
    std::erase(soundsToFetch, std::string(path));
    fetchNextSound();
}

/// The page's back gesture: the phone's back button, which is Escape in the game.
EMSCRIPTEN_KEEPALIVE void hehua_back() { eng::keys::tap(eng::Key::Escape); }

/// Runs console lines (the language of docs/scripting.md) against the running game and returns
/// what they printed, errors included. For tests and for a developer at the browser's console:
///   Module.ccall('hehua_console', 'string', ['string'], ['print Player.position'])
EMSCRIPTEN_KEEPALIVE const char* hehua_console(const char* text) {
    if (!game || !game->console) return "the game has not started";
    game->consoleOutput.clear();
    game->console->runText(text ? text : "", "page");
    if (!game->console->lastError().empty()) game->consoleOutput += "error: " + game->console->lastError() + "\n";
    return game->consoleOutput.c_str();
}
}

int main(int argc, char** argv) {
    std::string scene;
    float maxPixelRatio = kDefaultMaxPixelRatio;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scene" && i + 1 < argc) scene = argv[++i];
        else if (a == "--max-pixel-ratio" && i + 1 < argc) maxPixelRatio = float(std::atof(argv[++i]));
        else if (a == "--verbose") verbose = true;
        else eng::log().warning("the page's argument \"" + a + "\" is not known: left alone");
    }
    if (!verbose) eng::log().setConsoleLevel(eng::LogLevel::Warning);

    game = new Game;
    game->capture = std::make_shared<eng::CaptureSink>();
    eng::log().addSink(game->capture);
    if (!eng::web::storageKept())
        eng::log().warning("the browser keeps no storage for this page: progress lasts while it is open");
    game->store = std::make_unique<eng::Store>(kStorePath);
    eng::web::keepFiles({kStorePath, std::string(kStorePath) + "-wal"});
    eng::audio::setSoundRoot("/sounds");
    expectLaterSounds();
    game->session = std::make_unique<eng::Runtime>("/assets", &registerGameTypes);
    eng::Runtime& session = *game->session;
    session.useStore(game->store.get());
    if (!session.ok()) {
        eng::web::showFatal("The game cannot start: " + session.error());
        return 1;
    }
    eng::log().info("runtime made: " + sinceNavigation());
    std::string error;
    if (!startGame(session, scene, &error)) {
        eng::web::showFatal("The game cannot start: " + error);
        return 1;
    }

    eng::log().info("first scene loaded: " + sinceNavigation());
    // The later stages' files come after the first frame: a load of one waits for them.
    session.scenes().setFilesArrived([root = session.assetRoot()](const std::string& name) {
        return eng::web::arrived(root + "/scenes/" + name + ".json");
    });
    eng::World& world = session.world();
    eng::WindowSettings ws;
    ws.title = "荷花 Hehua";
    ws.gles = true;
    ws.maxPixelRatio = maxPixelRatio;
    ws.gamepadBindings = session.assetRoot() + "/settings/gamepad.json";
    auto opened = eng::Window::open(world, ws, error);
    if (!opened) {
        eng::web::showFatal("The game cannot draw on this page: " + error);
        return 1;
    }
    eng::log().info("WebGL 2 context made: " + sinceNavigation());
    eng::RendererSettings rs;
    rs.target = eng::GlslTarget::Gles30;
    rs.fontPath = "/assets/fonts/texts.otf";
    rs.present = [w = opened.get()] { w->present(); };
    rs.guiPlatformFrame = [w = opened.get()] { w->guiFrame(); };
    auto made = std::make_unique<eng::Renderer>(world, rs);
    opened->attachGui();
    if (!made->ok()) {
        eng::web::showFatal("The game cannot draw on this page: " + made->error());
        return 1;
    }
    game->window = &session.attach(std::move(opened));
    eng::Renderer* renderer = &session.attach(std::move(made));
    eng::log().info("renderer ready: " + sinceNavigation() + "; " + renderer->glDescription());

    game->console = std::make_unique<eng::Console>(world, game->capture);
    eng::Runtime::installConsole(*game->console);
    game->console->setOutput([](const std::string& line) { game->consoleOutput += line + "\n"; });
    game->console->setErrorOutput([](const std::string& line) { game->consoleOutput += "error: " + line + "\n"; });

    bool first = true;
    eng::web::runFrames([&world, first](float dt) mutable {
        world.frame(dt);
        eng::web::followTextField(world);
        if (first) {
            first = false;
            EM_ASM({
                Module.hehuaFirstAt = performance.now();
                console.log('first frame presented ' + Math.round(Module.hehuaFirstAt) + ' ms after navigation');
                if (Module.hehuaFetchLater) Module.hehuaFetchLater();
            });
            fetchNextSound();
            // Web Audio: the browser lets it sound from the player's first touch or key on (or
            // at once, where the page may play). Opened after the first frame (making its
            // context costs about 60 ms); the first scene's music waits for it and for its file.
            game->session->audio().openDevice();
        }
        return !game->window->quitRequested() && !eng::screen::quitRequested();
    });
    return 0;  // the page goes on: the browser calls the frame from now on
}
