// The game's one executable: the desktop game and the headless runner with its scripting console.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "console/Console.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "gamestate/Gsen.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "store/Store.h"
#ifdef GAME_WITH_WINDOW
#include "WindowRun.h"
#endif

namespace {

const char* kUsage =
    "usage: hehua [options]\n"
    "  --headless         run without a window (chosen by itself where there is no display)\n"
    "  --scene NAME       start in this scene instead of the first one\n"
    "  --frames N         run N frames, then quit\n"
    "  --seconds S        run S seconds of game time, then quit\n"
    "  --fixed-dt S       each headless frame lasts S seconds (default 1/60)\n"
    "  --store PATH       the key-value store file (default: the user's data folder,\n"
    "                     or $HEHUA_STORE when set)\n"
    "  --script FILE      run a console script (see docs/scripting.md); its result is the exit code\n"
    "  --assets DIR       the asset folder\n"
    "  --log FILE         also write the log to FILE\n"
    "  --seed N           seed of the random source\n"
    "  --gles             draw through a GLES 3.0 context (as on phones) instead of GL 3.3 core\n"
    "  --fullscreen       start in full screen (F11 or Alt+Enter switches)\n"
    "  --size WxH         the window's size (default 1280x720)\n"
    "  --font FILE        the font for texts (default: the CJK font Debian installs)\n"
    "  --help             this text\n";

struct Options {
    bool headless = false;
    std::string scene;
    long frames = -1;
    double seconds = -1;
    float frameTime = 1.0f / 60.0f;
    std::string store;
    std::string script;
    std::string assets;
    std::string logFile;
    long seed = -1;
    bool gles = false;
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    std::string font;
};

bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* what, double& out) {
            const char* v = next(what);
            if (!v) return false;
            char* end = nullptr;
            out = std::strtod(v, &end);
            if (!end || *end != '\0') {
                error = a + ": \"" + v + "\" is not a number";
                return false;
            }
            return true;
        };
        double d = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            const char* v = next("a scene name");
            if (!v) return false;
            o.scene = v;
        } else if (a == "--frames") {
            if (!number("a frame count", d)) return false;
            if (d < 0) return error = "--frames must not be negative", false;
            o.frames = static_cast<long>(d);
        } else if (a == "--seconds") {
            if (!number("seconds", d)) return false;
            if (d < 0) return error = "--seconds must not be negative", false;
            o.seconds = d;
        } else if (a == "--fixed-dt") {
            if (!number("seconds", d)) return false;
            if (d <= 0 || d > 1) return error = "--fixed-dt must be above 0 and at most 1", false;
            o.frameTime = static_cast<float>(d);
        } else if (a == "--store") {
            const char* v = next("a path");
            if (!v) return false;
            o.store = v;
        } else if (a == "--script") {
            const char* v = next("a file");
            if (!v) return false;
            o.script = v;
        } else if (a == "--assets") {
            const char* v = next("a folder");
            if (!v) return false;
            o.assets = v;
        } else if (a == "--log") {
            const char* v = next("a file");
            if (!v) return false;
            o.logFile = v;
        } else if (a == "--gles") {
            o.gles = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--size") {
            const char* v = next("a size such as 1280x720");
            if (!v) return false;
            int w = 0, h = 0;
            char x = 0;
            if (std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 ||
                h > 16384)
                return error = "--size: \"" + std::string(v) + "\" is not a size such as 1280x720", false;
            o.width = w;
            o.height = h;
        } else if (a == "--font") {
            const char* v = next("a font file");
            if (!v) return false;
            o.font = v;
        } else if (a == "--seed") {
            if (!number("a number", d)) return false;
            o.seed = static_cast<long>(d);
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    return true;
}

// The asset folder: --assets, else "assets" beside the executable's folder chain, else the
// source tree the executable was built from.
std::string findAssets(const Options& o, const char* argv0) {
    namespace fs = std::filesystem;
    if (!o.assets.empty()) return o.assets;
    std::error_code ec;
    fs::path dir = fs::weakly_canonical(fs::path(argv0), ec).parent_path();
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
        if (fs::exists(dir / "assets" / "scenes" / "scenes.json", ec)) return (dir / "assets").string();
    return GAME_ASSET_DIR;
}

void printSummary(eng::World& world, const std::string& scene) {
    std::printf("demo run: scene \"%s\", %lld frames, %.2f s of game time\n", scene.c_str(),
                static_cast<long long>(world.frameIndex()), eng::time::now());
    if (Gsen* g = Gsen::gse.get())
        std::printf("game state: coins %d, attempts %d, best time %.2f s, revivals %d, name \"%s\", language %d\n",
                    g->Jinbi, g->SenenKfcs, static_cast<double>(g->SenenKftimezk), g->SenenKfFhcs,
                    g->prname.c_str(), static_cast<int>(g->lag));
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!parse(argc, argv, opt, error)) {
        std::fprintf(stderr, "hehua: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    auto capture = std::make_shared<eng::CaptureSink>();
    eng::log().addSink(capture);
    if (!opt.logFile.empty()) {
        auto file = std::make_shared<eng::FileSink>(opt.logFile);
        if (!file->ok()) {
            std::fprintf(stderr, "hehua: cannot write the log file \"%s\"\n", opt.logFile.c_str());
            return 2;
        }
        eng::log().addSink(file);
    }

    std::string storePath = opt.store;
    if (storePath.empty())
        if (const char* env = std::getenv("HEHUA_STORE"); env && *env) storePath = env;
    if (storePath.empty()) storePath = eng::Store::defaultPath();
    eng::Store store(storePath);

    eng::Runtime session(findAssets(opt, argv[0]), &registerGameTypes);
    session.useStore(&store);
    if (!session.ok()) {
        eng::log().error("cannot start: " + session.error());
        return 1;
    }
    eng::World& world = session.world();
    if (opt.seed >= 0) world.random().seed(static_cast<std::uint32_t>(opt.seed));
    if (!session.start(opt.scene, &error)) return 1;

#ifdef GAME_WITH_WINDOW
    if (!opt.headless) {
        WindowRunOptions wo;
        wo.gles = opt.gles;
        wo.fullscreen = opt.fullscreen;
        wo.width = opt.width;
        wo.height = opt.height;
        wo.font = opt.font;
        wo.script = opt.script;
        wo.scriptFrameTime = opt.frameTime;
        wo.frames = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long>(opt.seconds * 60.0 + 0.5) : -1;
        int windowCode = 0;
        std::string why;
        if (runWindowed(session, wo, capture, windowCode, why)) {
            if (!why.empty()) eng::log().error(why);
            return windowCode;
        }
        eng::log().info(why + ": running headless");
    }
#else
    if (!opt.headless) eng::log().info("this build has no window: running headless");
#endif

    int code = 0;
    if (!opt.script.empty()) {
        eng::Console console(world, capture, opt.frameTime);
        eng::Runtime::installConsole(console);
        code = console.runFile(opt.script);
    } else if (opt.frames < 0 && opt.seconds < 0 && opt.scene.empty() &&
               std::filesystem::exists(session.assetRoot() + "/scripts/demo.script")) {
        // The demo run: the first scene played by its demo script, narrated on the output.
        eng::Console console(world, capture, opt.frameTime);
        eng::Runtime::installConsole(console);
        code = console.runFile(session.assetRoot() + "/scripts/demo.script");
        printSummary(world, session.scenes().activeScene());
    } else {
        // A plain run of the game's own loop with a fixed frame time, for as long as asked.
        long frames = opt.frames;
        if (frames < 0 && opt.seconds >= 0) frames = static_cast<long>(opt.seconds / opt.frameTime + 0.5);
        if (frames < 0) frames = 600;
        for (long i = 0; i < frames; ++i) world.frame(opt.frameTime);
        printSummary(world, session.scenes().activeScene());
    }
    return code;
}
