// Time to the first presented frame of the first scene in a window. BM_ExecToFirstFrame spawns
// the game itself and times from the exec to the line it prints once that frame is on the screen
// (program loading, the game's classes, the store, scene load, window, context, renderer, fonts,
// one frame); BM_StartToFirstFrame times the same steps inside this process, without the exec.
// Each prints its worst run beside the mean. Run under a display:
//   xvfb-run -s "-screen 0 1280x720x24" bench_first_frame_bench
#include <benchmark/benchmark.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "register_game.h"
#include "runtime/Runtime.h"
#include "platform/Window.h"
#include "render/Renderer.h"

static void BM_StartToFirstFrame(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto session = std::make_unique<eng::Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        std::string error;
        if (!session->start("", &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        eng::WindowSettings ws;
        ws.hidden = true;
        ws.vsync = false;
        auto window = eng::Window::open(session->world(), ws, error);
        if (!window) {
            state.SkipWithError(("no window: " + error).c_str());
            return;
        }
        eng::RendererSettings rs;
        rs.present = [w = window.get()] { w->present(); };
        auto renderer = std::make_unique<eng::Renderer>(session->world(), rs);
        session->world().frame(1.0f / 60.0f);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
        state.PauseTiming();
        session->destroyObjects();
        renderer.reset();
        window.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst * 1000.0;
    std::printf("start to first presented frame: worst %.0f ms over %lld runs\n", worst * 1000.0,
                static_cast<long long>(state.iterations()));
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

extern char** environ;

namespace {
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Spawns `argv` with its output on a pipe; seconds until a line containing `mark` arrives, or -1
// (the game's output before the mark, or why it failed, in `output`).
double secondsToLine(const std::vector<std::string>& args, const std::string& mark, std::string& output) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    double seconds = -1;
    if (spawned == 0) {
        char buf[4096];
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) break;  // 30 s without a word: given up
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            output.append(buf, size_t(n));
            if (output.find(mark) != std::string::npos) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                break;
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);  // it quits after its one frame
    } else {
        output = "cannot start " + args[0];
    }
    close(fds[0]);
    return seconds;
}
}  // namespace

static void BM_ExecToFirstFrame(benchmark::State& state) {
    const std::string store =
        (std::filesystem::temp_directory_path() / ("first-frame-" + std::to_string(getpid()) + ".db")).string();
    for (auto _ : state) {
        std::string output;
        const double s = secondsToLine(
            {GAME_BINARY, "--frames", "1", "--mark-first-frame", "--assets", GAME_ASSET_DIR, "--store", store},
            "first frame presented\n", output);
        if (s < 0) {
            state.SkipWithError(("no first frame from the game: " + output.substr(0, 300)).c_str());
            break;
        }
        state.SetIterationTime(s);
    }
    std::filesystem::remove(store);
}
BENCHMARK(BM_ExecToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(8)
    ->ComputeStatistics("max", maxOf);

// The same windowed start with sound and with sound off, in turns within one run (so both meet the
// same machine; each turn begins with another side): sound is the device where there is one (none under a bare virtual display: the
// probe and its refusal are timed) and, third, the mix written to a WAV file, which opens the
// off-device mixer, reads the first scene's clips and streams its music. Prints each side's median
// and worst and the ratios of the medians (target: sound at most 1.10 of sound off).
static void BM_ExecToFirstFrameWithSound(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string store = (dir / ("first-frame-sound-" + std::to_string(getpid()) + ".db")).string();
    const std::string wav = (dir / ("first-frame-sound-" + std::to_string(getpid()) + ".wav")).string();
    const std::vector<std::vector<std::string>> extra = {{"--no-sound"}, {}, {"--audio-out", wav}};
    std::vector<std::vector<double>> times(extra.size());
    size_t turn = 0;
    for (auto _ : state) {
        // Each turn starts with another side, so none is always the first after a pause.
        for (size_t k = 0; k < extra.size(); ++k) {
            const size_t side = (turn + k) % extra.size();
            std::vector<std::string> args = {GAME_BINARY, "--frames", "1", "--mark-first-frame", "--assets",
                                             GAME_ASSET_DIR, "--store", store};
            args.insert(args.end(), extra[side].begin(), extra[side].end());
            std::string output;
            const double s = secondsToLine(args, "first frame presented\n", output);
            if (s < 0) {
                state.SkipWithError(("no first frame from the game: " + output.substr(0, 300)).c_str());
                return;
            }
            times[side].push_back(s);
        }
        state.SetIterationTime(times[1].back());
        ++turn;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const char* names[] = {"sound off", "sound (device)", "sound (to a file)"};
    for (size_t side = 0; side < extra.size(); ++side)
        std::printf("exec to first frame, %-18s median %6.0f ms, worst %6.0f ms\n", names[side],
                    median(times[side]) * 1000.0, maxOf(times[side]) * 1000.0);
    std::printf("with sound / sound off (medians): device %.3f, to a file %.3f (target at most 1.10)\n",
                median(times[1]) / median(times[0]), median(times[2]) / median(times[0]));
    state.counters["device_ratio"] = median(times[1]) / median(times[0]);
    state.counters["file_ratio"] = median(times[2]) / median(times[0]);
    std::filesystem::remove(store);
    std::filesystem::remove(wav);
}
BENCHMARK(BM_ExecToFirstFrameWithSound)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

BENCHMARK_MAIN();
