// The game's one executable: the desktop game and the headless runner with its scripting console.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "audio/Audio.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "AutoPlay.h"
#include "RunInput.h"
#include "gamestate/Gsen.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "scene/SceneManager.h"
#include "store/Store.h"
#include "StartGame.h"
#include "widgets/Canvas.h"
#ifdef GAME_WITH_WINDOW
#include "WindowRun.h"
#endif
#include "usage.h"

namespace {

// What the command line asked for. A number of -1 or an empty text means "not given", and parse
// and main test for exactly that, so a new option needs a default outside its valid range.
struct Options {
    bool headless = false;
    std::string scene;
    // 0 is a real request and runs no frame at all; only -1 leaves the length to --seconds or to
    // the kind of run.
    long frames = -1;
    // Read only when no frame count is given. A window turns it into frames at 60 a second, a
    // headless run divides it by frameTime.
    double seconds = -1;
    // The length of each headless frame and of a script's frames in a window. Play in a window
    // measures real time instead.
    float frameTime = 1.0f / 60.0f;
    std::string store;
    std::string script;
    std::string assets;
    std::string logFile;
    long seed = -1;
    bool gles = false;
    bool fullscreen = false;
    bool markFirstFrame = false;
    int width = 1280;
    int height = 720;
    std::string font;
    long soak = -1;
    std::string record;
    std::string replay;
    bool verbose = false;
    long autoplaySeed = -1;
    long autoplayRuns = 1;
    bool check = false;
    std::string autoplayShots;
    std::string audioOut;
    std::string sounds;
    bool noSound = false;
};

// Reads the arguments once from left to right, a repeated option replacing its earlier value, and
// stops at the first bad one with `error` set. Rules between options are checked after the loop,
// so the order they were typed in does not matter. --help leaves the process from inside.
bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            // Moving `i` forward keeps the loop from reading the value as an option. A leading
            // dash is not looked at, which lets "--seed -5" reach the range check and get its
            // message.
            return argv[++i];
        };
        // The whole argument must be a number: "12x" stops strtod at the x, and an empty argument
        // leaves `end` at the start, so both are refused. Each caller then checks the range
        // itself.
        auto number = [&](const char* what, double& out) {
            const char* v = next(what);
            if (!v) return false;
            char* end = nullptr;
            out = std::strtod(v, &end);
            if (!end || *end != '\0' || end == v) {
                error = a + ": \"" + v + "\" is not a number";
                return false;
            }
            // A number too large for a double, such as 1e999, comes back from strtod as infinity
            // and is refused here too.
            if (!std::isfinite(out)) {  // strtod reads "nan" and "inf"; no option takes them
                error = a + ": \"" + v + "\" is not a finite number";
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
            // The comma expression stores the message and then yields false. The range is checked
            // before the cast because converting a double that does not fit in a long is
            // undefined.
            if (d < 0 || d > 1e12) return error = "--frames must be from 0 to 10^12", false;
            o.frames = static_cast<long>(d);
        } else if (a == "--seconds") {
            if (!number("seconds", d)) return false;
            if (d < 0 || d > 1e9) return error = "--seconds must be from 0 to 10^9", false;
            o.seconds = d;
        } else if (a == "--fixed-dt") {
            if (!number("seconds", d)) return false;
            // Zero is refused because main divides --seconds by this value to get a frame count.
            if (!(d > 0 && d <= 1)) return error = "--fixed-dt must be above 0 and at most 1", false;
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
        } else if (a == "--audio-out") {
            const char* v = next("a WAV file");
            if (!v) return false;
            o.audioOut = v;
        } else if (a == "--sounds") {
            const char* v = next("a folder");
            if (!v) return false;
            o.sounds = v;
        } else if (a == "--no-sound") {
            o.noSound = true;
        } else if (a == "--log") {
            const char* v = next("a file");
            if (!v) return false;
            o.logFile = v;
        } else if (a == "--soak") {
            if (!number("a frame count", d)) return false;
            if (d < 1 || d > 1e12) return error = "--soak needs a frame count from 1 to 10^12", false;
            o.soak = static_cast<long>(d);
        } else if (a == "--record") {
            const char* v = next("a file");
            if (!v) return false;
            o.record = v;
        } else if (a == "--replay") {
            const char* v = next("a recording");
            if (!v) return false;
            o.replay = v;
        } else if (a == "--autoplay") {
            if (!number("a seed", d)) return false;
            // The top value is the largest 32-bit unsigned number, since main narrows the seed to
            // that type. Comparing with floor refuses a fraction: 7.5 differs from 7.
            if (d < 0 || d > 4294967295.0 || d != std::floor(d))
                return error = "--autoplay needs a seed from 0 to 4294967295", false;
            o.autoplaySeed = static_cast<long>(d);
            // An optional count of runs follows.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                // number() takes the argument through next(), so it is consumed like any other
                // value. "--autoplay 7 20" plays 20 runs with seed 7; in "--autoplay 7 --verbose"
                // the dash leaves the count at 1 and the loop reads --verbose next.
                if (!number("a count of runs", d)) return false;
                if (d < 1 || d > 100000 || d != std::floor(d)) return error = "--autoplay: runs must be from 1 to 100000", false;
                o.autoplayRuns = static_cast<long>(d);
            }
        } else if (a == "--autoplay-shots") {
            const char* v = next("a folder");
            if (!v) return false;
            o.autoplayShots = v;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--gles") {
            o.gles = true;
        } else if (a == "--mark-first-frame") {
            o.markFirstFrame = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--size") {
            const char* v = next("a size such as 1280x720");
            if (!v) return false;
            int w = 0, h = 0;
            char x = 0;
            // All three parts must be read: "1280x720" gives 1280, x and 720, while "1280x" gives
            // only two and "1280-720" fails on the letter. Each side must be from 64 to 16384.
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
            if (d < 0 || d > 4294967295.0) return error = "--seed must be from 0 to 4294967295", false;
            o.seed = static_cast<long>(d);
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // --scene and --seed are not refused beside --replay; main overwrites both with what the
    // recording holds.
    if (!o.replay.empty() && (o.soak >= 0 || !o.script.empty() || !o.record.empty() || o.autoplaySeed >= 0))
        return error = "--replay plays a recording on its own: not with --soak, --script, --record or --autoplay", false;
    if (o.check && o.replay.empty()) return error = "--check checks a replay: give it with --replay FILE", false;
    if (!o.autoplayShots.empty() && o.autoplaySeed < 0)
        return error = "--autoplay-shots keeps the automatic player's pictures: give it with --autoplay SEED", false;
    // --record is allowed here: it only chooses where the recording of the automatic run goes.
    if (o.autoplaySeed >= 0 && (o.soak >= 0 || !o.script.empty() || !o.scene.empty()))
        return error = "--autoplay plays whole runs from the first scene: not with --soak, --script or --scene", false;
    if (o.noSound && !o.audioOut.empty()) return error = "--no-sound and --audio-out: choose one", false;
    if (o.soak >= 0 && !o.script.empty()) return error = "--soak and --script are two kinds of run: choose one", false;
    if (!o.record.empty() && !o.script.empty())
        return error = "--record writes the input of a played or soak run, not of a script", false;
    if (!o.script.empty()) {
        // The calls that take an error code return false on failure instead of throwing, so an
        // unreadable path ends in the "no script file" message. The folder test comes first to
        // give its own, more exact message.
        std::error_code ec;
        if (std::filesystem::is_directory(o.script, ec))
            return error = "--script: \"" + o.script + "\" is a folder; expected a script file", false;
        if (!std::filesystem::is_regular_file(o.script, ec))
            return error = "--script: no script file at \"" + o.script + "\"", false;
    }
    return true;
}

// The asset folder: --assets, else "assets" beside the executable's folder chain, else the
// source tree the executable was built from.
std::string findAssets(const Options& o, const char* argv0) {
    namespace fs = std::filesystem;
    // A folder given by hand is returned unchecked, so a wrong one does not quietly fall back to
    // another.
    if (!o.assets.empty()) return o.assets;
    std::error_code ec;
    // Links are resolved first, so the search starts from where the executable really lies. On an
    // error the path is empty, the loop does not run and the built-in folder is used.
    fs::path dir = fs::weakly_canonical(fs::path(argv0), ec).parent_path();
    // The nearest match wins. For /g/build/app/hehua the folders tried are /g/build/app, /g/build,
    // /g and /. Testing for scenes.json passes over an unrelated folder that happens to be called
    // assets. The count is needed as a limit because the parent of the root is the root itself.
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
        if (fs::exists(dir / "assets" / "scenes" / "scenes.json", ec)) return (dir / "assets").string();
    return GAME_ASSET_DIR;
}

// The sound folder (made at build time): --sounds, else "sounds" in the executable's folder chain
// (the build folder), else the build folder the executable was built in.
std::string findSounds(const Options& o, const char* argv0) {
    namespace fs = std::filesystem;
    if (!o.sounds.empty()) return o.sounds;
    std::error_code ec;
    fs::path dir = fs::weakly_canonical(fs::path(argv0), ec).parent_path();
    // The same climb as in findAssets, with levels.txt as the mark of a real sound folder.
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
        if (fs::exists(dir / "sounds" / "levels.txt", ec)) return (dir / "sounds").string();
    return GAME_SOUND_DIR;
}

// Used at the end of the headless demo and of a plain headless run. The second line is left out
// when Gsen::gse holds no object.
void printSummary(eng::World& world, const std::string& scene) {
    std::printf("The run ends in scene %s after %lld frames (%.1f s of game time).\n", scene.c_str(),
                static_cast<long long>(world.frameIndex()), eng::time::now());
    if (Gsen* g = Gsen::gse.get())
        std::printf("Saved: %d coins, %d attempts, best time %.1f s, %d revivals, player name %s, language %d.\n",
                    g->Jinbi, g->SenenKfcs, static_cast<double>(g->SenenKftimezk), g->SenenKfFhcs, g->prname.c_str(),
                    static_cast<int>(g->lag));
}

}  // namespace

// Settles the options, then sets up log, store, runtime, random seed, scene and recorder in that
// order, since each step uses the ones before it. The run then goes to a window or, failing that,
// to one headless branch. It returns 2 for a bad command line or a file that cannot be read or
// written, 1 when the game cannot start, and otherwise the code of the run.
int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!parse(argc, argv, opt, error)) {
        std::fprintf(stderr, "hehua: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    // Information lines are for --verbose; warnings and errors always show.
    if (!opt.verbose) eng::log().setConsoleLevel(eng::LogLevel::Warning);

    runinput::Tape tape;
    if (!opt.replay.empty()) {
        if (!runinput::readTape(opt.replay, tape, error)) {
            std::fprintf(stderr, "hehua: %s\n", error.c_str());
            return 2;
        }
        // The recording decides these three, so the seeding and the scene start further down need
        // no case of their own for a replay.
        opt.headless = true;
        opt.scene = tape.scene;
        opt.seed = tape.seed;
    }
    if (opt.soak >= 0) opt.headless = true;
    // True only when no option says what to run or for how long; --size, --seed or --verbose leave
    // it true. In a window it only adds the log capture, and the demo script itself is played
    // headless.
    const bool demo = opt.script.empty() && opt.soak < 0 && opt.replay.empty() && opt.autoplaySeed < 0 && opt.frames < 0 &&
                      opt.seconds < 0 && opt.scene.empty();
    // The log is kept in memory (a bounded ring) only where a console script can read it back.
    std::shared_ptr<eng::CaptureSink> capture;
    if (!opt.script.empty() || demo) {
        capture = std::make_shared<eng::CaptureSink>();
        eng::log().addSink(capture);
    }
    // Added before the store and the runtime are made, so what they log while starting reaches the
    // file.
    if (!opt.logFile.empty()) {
        auto file = std::make_shared<eng::FileSink>(opt.logFile);
        if (!file->ok()) {
            std::fprintf(stderr, "hehua: cannot write the log file \"%s\"\n", opt.logFile.c_str());
            return 2;
        }
        eng::log().addSink(file);
    }

    // The first of these that gives a path wins: --store, the fresh store, the HEHUA_STORE
    // variable, the default path. An automatic run therefore never reads the variable.
    std::string storePath = opt.store;
    // An automatic run, and the checked replay of one, start from a fresh store of their own
    // unless one is given: a player's progress is never touched, and the replay starts as the
    // run did.
    std::filesystem::path freshStore;
    if (storePath.empty() && (opt.autoplaySeed >= 0 || opt.check)) {
        std::error_code ec;
        // The process id keeps two runs at the same time out of each other's folder.
        freshStore = std::filesystem::temp_directory_path(ec) /
                     ("hehua-autoplay-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(freshStore, ec);
        // Process ids are used again, so a store left behind by an earlier run with the same id is
        // removed; otherwise this run would start with its progress.
        std::filesystem::remove(freshStore / "store.db", ec);
        storePath = (freshStore / "store.db").string();
    }
    if (storePath.empty())
        if (const char* env = std::getenv("HEHUA_STORE"); env && *env) storePath = env;
    if (storePath.empty()) storePath = eng::Store::defaultPath();
    // Declared before the runtime, which is given a pointer to it: locals are destroyed in reverse
    // order, so the store outlives its user.
    eng::Store store(storePath);

    eng::Runtime session(findAssets(opt, argv[0]), &registerGameTypes);
    session.useStore(&store);
    if (!session.ok()) {
        eng::log().error("cannot start: " + session.error());
        return 1;
    }
    eng::World& world = session.world();
    // An automatic run is always recorded: kept where --record says, or as autoplay-SEED.input
    // in the current folder when an invariant breaks.
    std::string autoplayTape;
    if (opt.autoplaySeed >= 0) {
        // "--autoplay 7" seeds both the game and the player with 7; adding "--seed 3" changes the
        // game's seed only.
        if (opt.seed < 0) opt.seed = opt.autoplaySeed;
        if (opt.record.empty()) {
            // A non-empty name marks a recording whose place was chosen here, which is how
            // autoplayEnd knows that it must be copied out after a failure.
            autoplayTape = "autoplay-" + std::to_string(opt.autoplaySeed) + ".input";
            opt.record = (freshStore / autoplayTape).string();
        }
    }
    eng::audio::setSoundRoot(findSounds(opt, argv[0]));
    // Sound: a file of the mixed output when asked for; a device for a window; headless, none.
    if (!opt.audioOut.empty() && !session.audio().openFileOutput(opt.audioOut)) return 2;
    // A recorded run needs its seed to replay: one is chosen when none is given.
    if (opt.seed < 0 && !opt.record.empty()) opt.seed = static_cast<long>(std::random_device{}());
    // A soak run without a seed repeats the same sequence each time. One with --record already got
    // a random seed above.
    if (opt.seed < 0 && opt.soak >= 0) opt.seed = 1;
    // Seeding comes before startGame, so random numbers drawn while the first scene is set up
    // belong to the repeatable sequence too. Without a seed the generator is left as it is.
    if (opt.seed >= 0) world.random().seed(static_cast<std::uint32_t>(opt.seed));
    if (!startGame(session, opt.scene, &error)) return 1;

    std::unique_ptr<runinput::Recorder> recorder;
    if (!opt.record.empty()) {
        runinput::Tape header;
        header.seed = static_cast<std::uint32_t>(opt.seed);
        // Taken from the running game, not from the option, which may be empty. This is why the
        // recorder is made after startGame.
        header.scene = session.scenes().activeScene();
        // The window's size, in which its pointer positions are (a resize is not recorded).
        const eng::Vec2 screen = eng::screenSize();
        // The window is not open yet at this point, so the size asked for stands in for it.
        header.width = opt.headless ? static_cast<int>(screen.x) : opt.width;
        header.height = opt.headless ? static_cast<int>(screen.y) : opt.height;
        recorder = std::make_unique<runinput::Recorder>(session, opt.record, header, error);
        if (!recorder->ok()) {
            std::fprintf(stderr, "hehua: %s\n", error.c_str());
            return 2;
        }
    }

    // Declared after the store, the session and the recorder because it is given pointers or
    // references to them and must be destroyed first. It is filled only when a run begins, in the
    // window part or in the headless one.
    std::unique_ptr<autoplay::Session> automatic;
    autoplay::Options ao;
    if (opt.autoplaySeed >= 0) {
        ao.seed = static_cast<std::uint32_t>(opt.autoplaySeed);
        ao.runs = opt.autoplayRuns;
        ao.shots = opt.autoplayShots;
        if (!ao.shots.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(ao.shots, ec);
        }
    }
    // Where the recording of a broken automatic run is kept, and the end of the play.
    auto autoplayEnd = [&](int code) {
        std::string kept = opt.record;
        // The recorder goes before its file is copied, so nothing is still writing to it.
        // `automatic` was given its raw pointer, so no frame may be played after this.
        recorder.reset();
        if (!autoplayTape.empty()) {
            std::error_code ec;
            if (code != 0) {
                // The recording lies in the temporary folder that cleanUp deletes, so a broken run
                // with seed 7 is copied to autoplay-7.input in the current folder, over any older
                // one.
                std::filesystem::copy_file(opt.record, autoplayTape, std::filesystem::copy_options::overwrite_existing, ec);
                kept = ec ? opt.record : autoplayTape;
            }
        }
        // finish gets a path only when the run broke, and its result becomes the exit code.
        // `automatic` must be set when this is called.
        return automatic->finish(code != 0 ? kept : "");
    };
    auto cleanUp = [&] {
        std::error_code ec;
        // The path is empty unless the folder was made above, so a store named by the player is
        // left alone.
        if (!freshStore.empty()) std::filesystem::remove_all(freshStore, ec);
    };

#ifdef GAME_WITH_WINDOW
    if (!opt.headless) {
        WindowRunOptions wo;
        wo.gles = opt.gles;
        wo.fullscreen = opt.fullscreen;
        wo.width = opt.width;
        wo.height = opt.height;
        wo.font = opt.font;
        wo.markFirstFrame = opt.markFirstFrame;
        wo.script = opt.script;
        wo.scriptFrameTime = opt.frameTime;
        // A frame count wins over seconds. Adding a half rounds to the nearest frame: 2.5 seconds
        // give 150.5, cut to 150. With -1 the play lasts until the window is closed.
        wo.frames = opt.frames >= 0 ? opt.frames : opt.seconds >= 0 ? static_cast<long>(opt.seconds * 60.0 + 0.5) : -1;
        // A script's frames have a fixed length: background loads then keep to frames too.
        session.scenes().setLockstep(!opt.script.empty());
        // The raw pointer stays valid because the recorder is reset only after runWindowed has
        // returned.
        if (recorder) wo.afterFrame = [r = recorder.get()](float dt) { r->frame(dt); };
        if (opt.autoplaySeed >= 0) {
            // Watching the automatic player: it gives each frame's input and checks it after.
            automatic = std::make_unique<autoplay::Session>(session, &store, ao, recorder.get());
            wo.beforeFrame = [a = automatic.get()] { return a->beforeFrame(); };
            // This replaces the recorder's callback set above; the recorder was handed to the
            // automatic session instead.
            wo.afterFrame = [a = automatic.get()](float dt) { a->afterFrame(dt); };
        }
        int windowCode = 0;
        std::string why;
        // A file output is already open when --audio-out is given, so the device is opened only
        // without it.
        if (opt.audioOut.empty() && !opt.noSound) session.audio().openDevice();
        // True means that a window opened, even if the renderer then failed; in that case `why`
        // holds the reason and the code is 1. Only false goes on to the headless run below.
        if (runWindowed(session, wo, capture, windowCode, why)) {
            if (!why.empty()) eng::log().error(why);
            if (automatic) {
                windowCode = autoplayEnd(automatic->broken() ? 1 : 0);
                automatic.reset();
            }
            // Does nothing after an automatic run, where autoplayEnd has already let the recorder
            // go.
            recorder.reset();
            cleanUp();
            return windowCode;
        }
        // The headless part makes a new automatic session, so the unused one is dropped first.
        automatic.reset();
        eng::log().info(why + ": running headless");
        // Only a sound device is closed. A file output stays open, since a headless run may write
        // one as well.
        if (session.audio().output() == eng::AudioSystem::Output::Device) session.audio().close();
    }
#else
    if (!opt.headless) eng::log().info("this build has no window: running headless");
#endif

    // Headless, every frame has a fixed length, and what background work shows keeps to frames.
    session.scenes().setLockstep(true);
    int code = 0;
    if (!opt.replay.empty() && opt.check) {
        // This case is tested before the plain replay because a checked replay has a recording set
        // too.
        code = autoplay::replayChecked(session, &store, tape);
    } else if (!opt.replay.empty()) {
        code = runinput::replay(session, tape);
    } else if (opt.autoplaySeed >= 0) {
        automatic = std::make_unique<autoplay::Session>(session, &store, ao, recorder.get());
        // The same order as in the window's loop: input before the frame, checks after it, and
        // false from beforeFrame ends the play.
        while (automatic->beforeFrame()) {
            world.frame(opt.frameTime);
            automatic->afterFrame(opt.frameTime);
        }
        code = autoplayEnd(automatic->broken() ? 1 : 0);
        automatic.reset();
    } else if (opt.soak >= 0) {
        // The recorder may be null here, when --record was not given. The seed is not negative, as
        // the lines above chose one.
        code = runinput::soak(session, opt.soak, opt.frameTime, static_cast<std::uint32_t>(opt.seed), recorder.get());
    } else if (!opt.script.empty()) {
        eng::Console console(world, capture, opt.frameTime);
        eng::Runtime::installConsole(console);
        code = console.runFile(opt.script);
    } else if (demo && std::filesystem::exists(session.assetRoot() + "/scripts/demo.script")) {
        // The demo run: the first scene played by its demo script, narrated on the output. The
        // game's own warnings would break into the narration: they are for --verbose here.
        if (!opt.verbose) eng::log().setConsoleLevel(eng::LogLevel::Error);
        // `capture` is set here, because it is made whenever `demo` is true.
        eng::Console console(world, capture, opt.frameTime);
        eng::Runtime::installConsole(console);
        code = console.runFile(session.assetRoot() + "/scripts/demo.script");
        printSummary(world, session.scenes().activeScene());
    } else {
        // A plain run of the game's own loop with a fixed frame time, for as long as asked.
        long frames = opt.frames;
        // The half is needed because 1/60 as a float is slightly too large: 10 seconds divided by
        // it give about 599.99997, which would be cut to 599 instead of 600.
        if (frames < 0 && opt.seconds >= 0) frames = static_cast<long>(opt.seconds / opt.frameTime + 0.5);
        // Reached with only --scene given, for example, or when the demo script is absent. At the
        // default frame time it is ten seconds of game time.
        if (frames < 0) frames = 600;
        for (long i = 0; i < frames; ++i) world.frame(opt.frameTime);
        printSummary(world, session.scenes().activeScene());
    }
    // Ends the recording of a plain or soak run; after an automatic run the pointer is already
    // empty.
    recorder.reset();
    // From here on the console's capture gets nothing more, so what the runtime logs during its
    // teardown goes to the other outputs only.
    if (capture) eng::log().removeSink(capture);
    cleanUp();
    return code;
}
