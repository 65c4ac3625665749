// The saved progress under every fault the store can meet, through the game's own load and
// saves: a full disk at start and during a run, a read-only folder, a lock held by another
// program, a store replaced by garbage, a folder or a symlink where the store should be. In each
// case nothing saved is lost or replaced by a default, and the player is told that progress
// cannot be saved while it cannot.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <vector>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include "core/Log.h"
#include "core/Time.h"
#include "core/World.h"
#include "gamestate/Gsen.h"
#include "gamestate/Language.h"
#include "gamestate/SaveNotice.h"
#include "register_game.h"
#include "runtime/Runtime.h"
#include "store/Store.h"
#include "widgets/Text.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "store-faults-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        umount2(path.c_str(), MNT_DETACH);
        fs::remove_all(path, ec);
    }
};


// The player's progress as the tests save it first.
void saveProgress(const std::string& file) {
    Store store(file);
    StoreWrites w;
    w.setString("P_Name", "小莲").setInt("jb", 500).setInt("Scene_kf_Cs", 9).setFloat("Scene_kf_timezk", 30.0f);
    w.setInt("Scene_kf_Fuhuocs", 2).setInt("Language", 3);
    ASSERT_TRUE(store.write(w));
}

// The progress after one more attempt whose time (35 s) did not beat the record.
void expectProgressAfterOneAttempt(const std::string& file) {
    Store store(file);
    EXPECT_EQ(store.getString("P_Name"), "小莲");
    EXPECT_EQ(store.getInt("jb", -1), 500);
    EXPECT_EQ(store.getInt("Scene_kf_Cs", -1), 10);
    EXPECT_EQ(store.getFloat("Scene_kf_timezk", -1.0f), 30.0f);
    EXPECT_EQ(store.getInt("Scene_kf_Fuhuocs", -1), 2);
    EXPECT_EQ(store.getInt("Language", -1), 3);
}

// A run of the game on the store at `file`, in a child process (faults that last for a process:
// limits, mount namespaces): `fault` from the start (false: it cannot be made here), `midRun`
// once the game has loaded, then one stage attempt with its result saved (35 s, no record) and
// the settings screen closed, then `clear` and two seconds of play in which the game tries
// again, then exit. The exit code says what went wrong.
struct GameRun {
    std::function<bool()> fault = [] { return true; };
    std::function<void()> midRun = [] {};
    std::function<void()> clear = [] {};
    bool readable = true;  // the saved values can be read while the fault holds
};

constexpr int kSkip = 77;

// `inParent` runs in the parent once the child is there.
int inChild(const std::function<int()>& body, const std::function<void()>& inParent = [] {}) {
    const pid_t child = fork();
    if (child == 0) {
        log().setConsoleEnabled(false);
        std::signal(SIGXFSZ, SIG_IGN);
        _exit(body());
    }
    inParent();
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The notice is on the screen with its text.
bool noticeShown(World& world) {
    SceneObject* n = world.find("SaveNotice");
    if (!n || !n->activeInHierarchy()) return false;
    auto texts = n->getComponentsInTree<Text>(true);
    return texts.size() == 1 && !texts[0]->text.empty();
}

struct Game {
    std::unique_ptr<Store> store;
    std::unique_ptr<Runtime> runtime;
    Gsen* g = nullptr;
    explicit Game(const std::string& file) {
        timeState() = TimeState{};
        store = std::make_unique<Store>(file);
        runtime = std::make_unique<Runtime>(GAME_ASSET_DIR, &registerGameTypes);
        runtime->useStore(store.get());
        if (runtime->ok() && runtime->start("", nullptr)) {
            frames(2);
            g = Gsen::gse.get();
        }
    }
    ~Game() {
        runtime.reset();
        store.reset();
    }
    World& world() { return runtime->world(); }
    // Frames of 20 ms that take that long: the store tries again after real time.
    void frames(int n, bool wait = false) {
        for (int i = 0; i < n; ++i) {
            if (wait) usleep(20000);
            runtime->world().frame(0.02f);
        }
    }
    void attempt() {
        g->SenenKfcs += 1;
        g->SaveDate(35.0f);
        g->SaveSet();
    }
};

int play(const std::string& file, const GameRun& run) {
    if (!run.fault()) return kSkip;
    Game game(file);
    Gsen* g = game.g;
    if (!g) return 2;
    if (run.readable && (g->prname != "小莲" || g->Jinbi != 500 || g->SenenKfcs != 9 || g->SenenKftimezk != 30.0f))
        return 3;
    if (run.readable == g->hasUnreadValues()) return 4;
    run.midRun();
    game.attempt();
    if (!noticeShown(game.world())) return 5;
    run.clear();
    game.frames(100, true);
    if (g->hasUnreadValues()) return 6;
    if (g->prname != "小莲" || g->Jinbi != 500 || g->SenenKfcs != 10 || g->SenenKftimezk != 30.0f || g->ccc != 3) return 7;
    if (!game.store->tryAgain()) return 8;
    return 0;
}

// Another program holding the store locked; `release` lets it go.
struct LockHolder {
    pid_t pid = -1;
    int gate[2] = {-1, -1};
    LockHolder(const std::string& file, const char* sql) {
        int ready[2];
        if (pipe(gate) != 0 || pipe(ready) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(gate[1]);
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            (void)!write(ready[1], rc == SQLITE_OK ? "y" : "n", 1);
            char c;
            (void)!read(gate[0], &c, 1);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        char c = 0;
        (void)!read(ready[0], &c, 1);
        if (c != 'y') pid = -1;
        close(ready[0]);
        close(ready[1]);
    }
    void release() {
        if (gate[1] >= 0) close(gate[1]);
        gate[1] = -1;
        if (pid > 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LockHolder() { release(); }
};

// Makes `folder` read-only in this process's own mount namespace (as root), or by permissions.
bool readOnly(const fs::path& folder) {
    const char* f = folder.c_str();
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount(f, f, nullptr, MS_BIND, nullptr) == 0 && mount(nullptr, f, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        return true;
    return geteuid() != 0 && chmod(f, 0555) == 0;
}

void writable(const fs::path& folder) {
    umount2(folder.c_str(), MNT_DETACH);
    chmod(folder.c_str(), 0755);
}

void fileSizeLimit(rlim_t bytes) {
    const rlimit limit{bytes, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The write-ahead log may not grow (as on a full disk: it is where a write goes first).
void noRoomToGrow(const std::string& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file + "-wal", ec);
    fileSizeLimit(ec ? 0 : size);
}

TEST(StoreFaults, SavedProgressSurvivesEveryFaultAndIsSavedOnceItClears) {
    struct Case {
        const char* name;
        const char* lock;  // SQL another program holds the file with (none: nullptr)
        bool readable;
        std::function<void(GameRun&, const fs::path& folder, const std::string& file)> make;
    };
    const Case cases[] = {
        {"full disk at start", nullptr, true,
         [](GameRun& r, const fs::path&, const std::string&) {
             r.fault = [] { fileSizeLimit(0); return true; };
             r.clear = [] { fileSizeLimit(RLIM_INFINITY); };
         }},
        {"full disk during the run", nullptr, true,
         [](GameRun& r, const fs::path&, const std::string& file) {
             r.midRun = [file] { noRoomToGrow(file); };
             r.clear = [] { fileSizeLimit(RLIM_INFINITY); };
         }},
        {"read-only folder", nullptr, true,
         [](GameRun& r, const fs::path& folder, const std::string&) {
             r.fault = [folder] { return readOnly(folder); };
             r.clear = [folder] { writable(folder); };
         }},
        {"another program writing", "BEGIN IMMEDIATE; INSERT INTO kv VALUES ('holder', 0, 1)", true, nullptr},
        {"another program holding an exclusive lock",
         "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('holder', 0, 1)", false, nullptr},
        {"another program in exclusive locking mode",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('holder', 0, 1)", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path / "hehua";
        fs::create_directories(folder);
        const std::string file = (folder / "store.db").string();
        saveProgress(file);
        GameRun run;
        run.readable = c.readable;
        if (c.make) c.make(run, folder, file);
        std::unique_ptr<LockHolder> holder;
        if (c.lock) {
            holder = std::make_unique<LockHolder>(file, c.lock);
            ASSERT_GT(holder->pid, 0) << "the other program could not take the lock";
            // Only the game holds the way to let the lock go: it does so when the fault clears.
            const int letGo = holder->gate[1];
            holder->gate[1] = -1;
            run.clear = [letGo] { close(letGo); };
            const int code = inChild([&] { return play(file, run); }, [letGo] { close(letGo); });
            holder->release();
            EXPECT_EQ(code, 0);
        } else {
            const int code = inChild([&] { return play(file, run); });
            if (code == kSkip) {
                std::printf("[ skipped ] %s: cannot be made here\n", c.name);
                continue;
            }
            EXPECT_EQ(code, 0);
        }
        expectProgressAfterOneAttempt(file);
        Store reopened(file);
        EXPECT_FALSE(reopened.has("holder"));
    }
}

}  // namespace

namespace {

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files the store must not use as they are: each is kept byte for byte, nothing is written
// through or over it, and the game says when progress cannot be saved.
TEST(StoreFaults, WhatIsNotAStoreIsKeptAsItIs) {
    struct Case {
        const char* name;
        bool savable;  // the game goes on with a fresh store it can save to
    };
    const Case cases[] = {
        {"a store replaced by garbage", true},
        {"a folder as the store path", false},
        {"a symlink to a store in another folder", false},
        {"a symlink to a missing file in another folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path / "hehua";
        const fs::path elsewhere = dir.path / "elsewhere";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        const std::string file = (folder / "store.db").string();
        const std::string name = c.name;
        fs::path kept;  // the file whose bytes must stay as they are
        if (name == "a store replaced by garbage") {
            std::ofstream(file, std::ios::binary) << std::string(3000, '\x5a') << "not a store";
            kept = file;
        } else if (name == "a folder as the store path") {
            fs::create_directories(file);
            std::ofstream(fs::path(file) / "notes.txt") << "the player's notes";
            kept = fs::path(file) / "notes.txt";
        } else if (name == "a symlink to a store in another folder") {
            saveProgress((elsewhere / "store.db").string());
            fs::create_symlink(elsewhere / "store.db", file);
            kept = elsewhere / "store.db";
        } else {
            fs::create_symlink(elsewhere / "missing.db", file);
        }
        const std::string before = kept.empty() ? "" : bytesOf(kept);

        const int code = inChild([&] {
            Game game(file);
            if (!game.g) return 2;
            game.attempt();
            if (noticeShown(game.world()) == c.savable) return 3;
            game.frames(60, true);
            return 0;
        });
        EXPECT_EQ(code, 0);

        if (name == "a store replaced by garbage") {
            // Moved aside whole; the fresh store holds the game's first save.
            int movedAside = 0;
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().starts_with("store.db.damaged-")) {
                    ++movedAside;
                    EXPECT_EQ(bytesOf(e.path()), before);
                }
            EXPECT_EQ(movedAside, 1);
            Store fresh(file);
            EXPECT_EQ(fresh.getInt("Scene_kf_Cs", -1), 1);
        } else if (!kept.empty()) {
            EXPECT_EQ(bytesOf(kept), before);
        }
        if (name == "a symlink to a missing file in another folder") {
            EXPECT_FALSE(fs::exists(elsewhere / "missing.db"));
        }
        if (name == "a symlink to a store in another folder") {
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(elsewhere)) names.push_back(e.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"store.db"});
        }
    }
}

// A symlink to a file beside it is the store: read and saved through.
TEST(StoreFaults, SymlinkToAFileBesideItIsFollowed) {
    TempDir dir;
    const fs::path folder = dir.path / "hehua";
    fs::create_directories(folder);
    saveProgress((folder / "saves-2027.db").string());
    const std::string file = (folder / "store.db").string();
    fs::create_symlink("saves-2027.db", file);
    const int code = inChild([&] {
        Game game(file);
        if (!game.g || game.g->prname != "小莲" || game.g->hasUnreadValues()) return 2;
        game.attempt();
        return noticeShown(game.world()) ? 3 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::is_symlink(file));
    expectProgressAfterOneAttempt((folder / "saves-2027.db").string());
}

// The notice is in the translation table in all five languages.
TEST(StoreFaults, TheNoticeIsTranslatedIntoEveryLanguage) {
    std::ifstream in(std::string(GAME_ASSET_DIR) + "/text/translations.csv", std::ios::binary);
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Language l;
    l.addTable(table, "translations.csv");
    std::set<std::string> texts;
    for (int column = 2; column <= 6; ++column) texts.insert(l.Getstring(SaveNotice::kKey, column));
    EXPECT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts.count(SaveNotice::kKey), 0u);
    EXPECT_EQ(l.Getstring(SaveNotice::kKey, 4), "progress cannot be saved right now");
}

}  // namespace
