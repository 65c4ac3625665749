// Durability of the saved progress: the game is killed at random instants while it saves
// through its own save paths (a stage result, the name screen, the settings screen), then the
// store is opened again. Every save the game had finished is there, and what is stored is one
// whole save (the last one finished, or the one the kill interrupted), never a mix of two.
//
// DURABILITY_KILLS sets the number of kills (a few hundred by default); a longer run is
// `./run-tests --durability KILLS`. The last line gives kills, acknowledged saves and losses.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Log.h"
#include "core/Time.h"
#include "gamestate/Gsen.h"
#include "gamestate/Language.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "store/Store.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Save i: its kind (a stage result, the name, the language) and every value comes from i.
enum Kind { Result = 0, Name = 1, Settings = 2 };
Kind kindOf(long i) { return static_cast<Kind>(i % 3); }
std::string nameOf(long i) { return "玩家" + std::to_string(i); }
float timeOf(long i) { return static_cast<float>(1000000 - i); }

using State = std::map<std::string, StoredValue>;

void apply(State& s, long i) {
    switch (kindOf(i)) {
    case Result:
        s["jb"] = static_cast<std::int32_t>(i);
        s["Scene_kf_Cs"] = static_cast<std::int32_t>(i);
        s["Scene_kf_timezk"] = timeOf(i);
        s["Scene_kf_Fuhuocs"] = static_cast<std::int32_t>(i);
        break;
    case Settings:
        s["Language"] = static_cast<std::int32_t>(i % 5);
        break;
    case Name:
        break;
    }
    s["P_Name"] = nameOf(i);
}

State readBack(const std::string& file) {
    Store store(file);
    State s;
    for (const char* key : {"jb", "Scene_kf_Cs", "Scene_kf_timezk", "Scene_kf_Fuhuocs", "P_Name", "Language"})
        if (auto v = store.get(key)) s[key] = *v;
    return s;
}

std::string describe(const State& s) {
    std::ostringstream out;
    for (const auto& [k, v] : s) {
        out << k << "=";
        std::visit([&](const auto& x) { out << x; }, v);
        out << " ";
    }
    return out.str();
}

// The game: loads, then saves from `first` on, one save after another, saying on `out` when each
// begins ("B i") and when it is in the file ("A i"), until it is killed.
[[noreturn]] void saveUntilKilled(const std::string& file, long first, int out) {
    log().setConsoleEnabled(false);
    timeState() = TimeState{};
    Store store(file);
    Runtime runtime(GAME_ASSET_DIR, &registerGameTypes);
    runtime.useStore(&store);
    if (!runtime.ok() || !runtime.start("", nullptr)) _exit(2);
    runtime.world().frame(0.02f);
    Gsen* g = Gsen::gse.get();
    if (!g) _exit(3);
    for (long i = first;; ++i) {
        g->Jinbi = g->SenenKfcs = g->fuhuo = static_cast<std::int32_t>(i);
        g->prname = nameOf(i);
        g->lag = static_cast<GLanguage>(i % 5);
        if (Language* l = Language::l.get()) l->curlan = g->lag;
        char line[32];
        const int n = std::snprintf(line, sizeof line, "B %ld\n", i);
        if (write(out, line, static_cast<size_t>(n)) != n) _exit(4);
        switch (kindOf(i)) {
        case Result: g->SaveDate(timeOf(i)); break;
        case Name: g->SaveName(); break;
        case Settings: g->SaveSet(); break;
        }
        if (!store.isOpen() || store.unsavedWrites() != 0) _exit(5);
        line[0] = 'A';
        if (write(out, line, static_cast<size_t>(n)) != n) _exit(4);
    }
}

TEST(Durability, KillsDuringSavesLoseNoAcknowledgedSaveAndLeaveWholeRecords) {
    const char* env = std::getenv("DURABILITY_KILLS");
    const int kills = env ? std::max(1, std::atoi(env)) : 300;
    std::string tmpl = (fs::temp_directory_path() / "durability-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::string file = (dir / "store.db").string();
    std::mt19937 rng(std::random_device{}());

    State saved;  // what the store holds after the last kill
    long next = 1, acknowledged = 0, inside = 0, losses = 0;
    for (int k = 0; k < kills && losses == 0; ++k) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(pipeFds[0]);
            saveUntilKilled(file, next, pipeFds[1]);
        }
        close(pipeFds[1]);
        // The kill lands after a random number of finished saves, at a random instant after.
        const int after = std::uniform_int_distribution<int>(0, 12)(rng);
        std::string lines;
        int acks = 0;
        char buf[4096];
        while (acks < after) {
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) break;
            lines.append(buf, static_cast<size_t>(n));
            acks = 0;
            for (size_t at = lines.find("A "); at != std::string::npos; at = lines.find("A ", at + 1)) ++acks;
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself (exit " << WEXITSTATUS(status) << ")";
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) lines.append(buf, static_cast<size_t>(n));
        close(pipeFds[0]);

        // What the game said: the saves it finished, and the one it was in when killed.
        long lastAck = next - 1, lastBegun = next - 1;
        std::istringstream in(lines);
        for (std::string what; in >> what;) {
            long i = 0;
            in >> i;
            (what == "A" ? lastAck : lastBegun) = i;
        }
        State whenAcked = saved;
        for (long i = next; i <= lastAck; ++i) apply(whenAcked, i);
        acknowledged += lastAck >= next ? lastAck - next + 1 : 0;
        const State now = readBack(file);
        if (now == whenAcked) {
            next = std::max(lastAck, lastBegun) + 1;
        } else if (lastBegun > lastAck) {
            State interrupted = whenAcked;
            apply(interrupted, lastBegun);
            ++inside;
            if (now != interrupted) {
                ++losses;
                ADD_FAILURE() << "kill " << k << " (in save " << lastBegun << ", last finished " << lastAck << "):\n  stored "
                              << describe(now) << "\n  finished " << describe(whenAcked) << "\n  or " << describe(interrupted);
            }
            next = lastBegun + 1;
        } else {
            ++losses;
            ADD_FAILURE() << "kill " << k << " (last finished " << lastAck << "): stored " << describe(now) << ", expected "
                          << describe(whenAcked);
            next = std::max(lastAck, lastBegun) + 1;
        }
        saved = now;
    }
    std::printf("durability: %d kills, %ld acknowledged saves, %ld kills landed while a save was written, %ld losses\n",
                kills, acknowledged, inside, losses);
    EXPECT_EQ(losses, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
