/*
 * Exercises a typed key-value store kept in an SQLite file, working on real files in throwaway
 * folders. The store fixture owns the folder and a log sink, so tests can judge both what is on
 * disk and what was reported. The usual pattern is to write through one Store, let it go out of
 * scope, then open a second one on the same path and read back. Harsher tests damage the file
 * first, kill a writing process, or cap the file size. Helpers make the damage repeatable and
 * compare values bit for bit.
 */
#include <store/Store.h>

#include <core/Log.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using eng::Store;
using eng::StoredValue;
using namespace std::string_literals;

namespace {

// Reads through stream buffer iterators, so no byte is skipped or translated. A file that cannot
// be opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!(out << bytes)) throw std::runtime_error("cannot write " + p.string());
}

// The fixed seed makes the same bytes on every run, so a failing damage case can be repeated. Each
// byte is the low 8 bits of one generator step.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Same type and same value; floats compare by bits (so -0 is not 0) and any NaN matches NaN.
bool sameValue(const StoredValue& a, const StoredValue& b) {
    // Checking the alternative first also keeps the std::get<float>(b) below from throwing.
    if (a.index() != b.index()) return false;
    if (const auto* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        return (std::isnan(*fa) && std::isnan(fb)) || std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

// Picks the setter from the alternative the variant holds, so a table of mixed values can drive
// the typed interface.
void set(Store& store, const std::string& key, const StoredValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) store.setInt(key, *i);
    if (const auto* f = std::get_if<float>(&value)) store.setFloat(key, *f);
    if (const auto* s = std::get_if<std::string>(&value)) store.setString(key, *s);
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "store-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so tmpl holds the real folder name only
        // after this call.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::log().setConsoleEnabled(false);
        eng::log().addSink(capture);
    }
    // The engine log outlives the fixture, so without this the sink would go on collecting lines
    // from later tests.
    void TearDown() override { eng::log().removeSink(capture); }

    std::vector<std::string> linesMentioning(const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& line : capture->lines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

    // Looks only at the folder's direct entries. The folder must exist, or the iterator throws.
    std::vector<fs::path> movedAside(const fs::path& folder) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("store.db.damaged-")) found.push_back(entry.path());
        return found;
    }

    // Declared before path because path's initialiser reads it; members are destroyed in reverse
    // order, so the folder goes last.
    TempDir dir;
    // The folders below the temp dir do not exist yet: opening must make them.
    std::string path = (dir.path() / "hehua" / "saves" / "store.db").string();
    // Shared with the log while the test runs; the fixture keeps its own pointer to read the lines
    // back.
    std::shared_ptr<eng::CaptureSink> capture = std::make_shared<eng::CaptureSink>();
};

TEST_F(StoreTest, ValuesKeepTheirTypeAndReadBackExactlyAfterReopen) {
    struct Case {
        const char* key;
        std::vector<StoredValue> writes;  // the last one is what must be read back
    };
    // Cases with two writes overwrite the same key, some with another type. The s suffix matters
    // for "a\0b": it keeps all three bytes, where a plain literal would end at the NUL.
    const Case cases[] = {
        {"int", {42}},
        {"negative int", {-7}},
        {"int min", {std::numeric_limits<std::int32_t>::min()}},
        {"int max", {std::numeric_limits<std::int32_t>::max()}},
        {"float 95.5", {95.5f}},
        {"float 0", {0.0f}},
        {"float -0", {-0.0f}},
        {"float 0.1", {0.1f}},
        {"float subnormal", {std::numeric_limits<float>::denorm_min()}},
        {"float max", {std::numeric_limits<float>::max()}},
        {"float -inf", {-std::numeric_limits<float>::infinity()}},
        {"float nan", {std::numeric_limits<float>::quiet_NaN()}},
        {"empty string", {""s}},
        {"unicode string", {"保存数据2"s}},
        {"string with NUL", {"a\0b"s}},
        {"int then string", {1, "one"s}},
        {"string then float", {"x"s, 2.25f}},
        {"float then int", {1.5f, 3}},
        {"same type overwrite", {10, 20}},
    };

    // Run once on the live store and once after reopening. An ASSERT in here leaves only the
    // lambda, so a missing key skips the remaining cases of that pass but not the rest of the
    // test.
    auto checkAll = [&](const Store& store) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            const StoredValue& want = c.writes.back();
            const auto got = store.get(c.key);
            ASSERT_TRUE(got.has_value());
            EXPECT_TRUE(sameValue(*got, want));
            EXPECT_TRUE(store.has(c.key));
            // Each typed read gives the value for its own type and the fallback for the others.
            const auto* i = std::get_if<std::int32_t>(&want);
            const auto* s = std::get_if<std::string>(&want);
            // -99 is not among the written values, so a fallback cannot pass for a stored one. For
            // "int then string" the last write is "one": getInt gives -99, getString gives "one"
            // and getFloat gives -99.
            EXPECT_EQ(store.getInt(c.key, -99), i ? *i : -99);
            EXPECT_EQ(store.getString(c.key, "fallback"), s ? *s : "fallback");
            const float f = store.getFloat(c.key, -99.0f);
            // Goes through sameValue because the NaN case would fail an ordinary equality check.
            EXPECT_TRUE(sameValue(f, std::holds_alternative<float>(want) ? want : StoredValue(-99.0f)));
        }
    };

    {
        // The inner scope destroys this store before the second one opens, so the later reads must
        // come from the file.
        Store store(path);
        ASSERT_TRUE(store.isOpen());
        for (const auto& c : cases)
            for (const auto& v : c.writes) set(store, c.key, v);
        checkAll(store);
    }
    Store reopened(path);
    ASSERT_TRUE(reopened.isOpen());
    checkAll(reopened);
    // Ordinary use, type changes included, must log nothing.
    EXPECT_TRUE(linesMentioning("store:").empty());
}

TEST_F(StoreTest, MissingAndRemovedKeysGiveTheFallback) {
    {
        Store store(path);
        EXPECT_FALSE(store.has("never"));
        EXPECT_FALSE(store.get("never").has_value());
        EXPECT_EQ(store.getInt("never", 5), 5);
        EXPECT_EQ(store.getFloat("never", 1.5f), 1.5f);
        EXPECT_EQ(store.getString("never", "d"), "d");

        store.setInt("gone", 1);
        store.setString("kept", "yes");
        store.remove("gone");
        // Removing a key that was never set must be harmless; the log check at the end shows it is
        // not reported either.
        store.remove("never");
        EXPECT_FALSE(store.has("gone"));
        EXPECT_EQ(store.getInt("gone", 5), 5);
    }
    Store reopened(path);
    EXPECT_FALSE(reopened.has("gone"));
    EXPECT_EQ(reopened.getString("kept"), "yes");
    EXPECT_TRUE(linesMentioning("store:").empty());
}

TEST_F(StoreTest, SqlShapedKeysAndValuesAreStoredLiterally) {
    const std::vector<std::string> hostile = {
        "x'); DROP TABLE kv; --",
        "'; DELETE FROM kv; --",
        "\" OR 1=1 --",
        "' OR '1'='1",
        "%",
        "_",
        "?1",
        "; ATTACH DATABASE 'other.db' AS o; --",
    };
    {
        Store store(path);
        store.setInt("bystander", 7);
        // Each key gets the next entry as its value, and the last wraps round to the first. Key
        // and value therefore always differ, and a row returned for the wrong key shows up.
        for (size_t i = 0; i < hostile.size(); ++i) store.setString(hostile[i], hostile[(i + 1) % hostile.size()]);
        for (size_t i = 0; i < hostile.size(); ++i) EXPECT_EQ(store.getString(hostile[i]), hostile[(i + 1) % hostile.size()]);
    }
    Store reopened(path);
    for (size_t i = 0; i < hostile.size(); ++i) EXPECT_EQ(reopened.getString(hostile[i]), hostile[(i + 1) % hostile.size()]);
    EXPECT_EQ(reopened.getInt("bystander"), 7);

    // The file holds the one table, with exactly the rows written, and nothing was attached beside it.
    sqlite3* db = nullptr;
    // A separate read-only connection looks at the file directly, so the check does not depend on
    // Store and cannot create or change anything.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // Both answers come back in one row. group_concat joins the names with commas, so a second
    // table would make the text differ from "kv".
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM kv), (SELECT group_concat(name) FROM sqlite_master "
                                     "WHERE type = 'table')", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Eight hostile keys plus the bystander make nine rows.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), static_cast<int>(hostile.size()) + 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), "kv");
    // The statement must be finalized first, or sqlite3_close refuses with SQLITE_BUSY.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path() / "other.db"));
}

// Counts the syncs SQLite asks of the files it writes, by putting a thin VFS in front of the
// default one that swaps in its own xSync.
class SyncCounter {
public:
    // Copies the default VFS and changes only its name, link and xOpen, so other operations go
    // straight to the original. Registering it as the default routes in connections that name no
    // VFS. Create the counter before the Store, so that the Store is destroyed first.
    SyncCounter() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "store-test-sync-counter";
        // SQLite keeps its list of VFSes through this link and sets it on registration; the copy
        // must not carry the original's.
        vfs_.pNext = nullptr;
        vfs_.xOpen = openFile;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SyncCounter() { sqlite3_vfs_unregister(&vfs_); }
    static int syncs() { return syncs_; }

private:
    static int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        const int rc = base_->xOpen(base_, name, file, flags, outFlags);
        if (rc == SQLITE_OK && file->pMethods) {
            // The first file opened supplies the method table, which is copied once with xSync
            // replaced.
            if (!baseMethods_) {
                baseMethods_ = file->pMethods;
                methods_ = *baseMethods_;
                methods_.xSync = syncFile;
            }
            // Only files using the remembered table are redirected, since syncFile forwards to
            // that table. A file with another table keeps its own methods and is not counted.
            if (file->pMethods == baseMethods_) file->pMethods = &methods_;
        }
        return rc;
    }
    // Counts, then forwards, so the real sync still happens and SQLite sees its true result.
    static int syncFile(sqlite3_file* file, int flags) {
        ++syncs_;
        return baseMethods_->xSync(file, flags);
    }

    // SQLite calls these hooks as plain C functions without a SyncCounter, so the state is static
    // and only one counter may exist at a time.
    static inline sqlite3_vfs* base_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline const sqlite3_io_methods* baseMethods_ = nullptr;
    static inline sqlite3_io_methods methods_{};
    static inline int syncs_ = 0;
};

// Surviving a kill only needs the commit to have happened; surviving a power cut needs the
// file synced too, before the write returns.
TEST_F(StoreTest, EveryWriteIsSyncedBeforeItReturns) {
    SyncCounter counter;
    Store store(path);
    ASSERT_TRUE(store.isOpen());
    // The order matters: "a" is set first, so the later remove has a row to delete and something
    // to sync.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"setInt", [&] { store.setInt("a", 1); }},
        {"setFloat", [&] { store.setFloat("a", 2.0f); }},
        {"setString", [&] { store.setString("b", "text"); }},
        {"remove", [&] { store.remove("a"); }},
    };
    for (const auto& [name, write] : writes) {
        // Taking the difference leaves out syncs from opening the store and from earlier writes.
        // One commit may sync several files, hence at least one and not exactly one.
        const int before = SyncCounter::syncs();
        write();
        EXPECT_GE(SyncCounter::syncs() - before, 1) << name;
    }
}

// A write that has returned must be there after the process dies at once. The child goes on
// writing after it has reported, so the kill often lands in the middle of a transaction too,
// and the store must then still open sound.
TEST_F(StoreTest, WritesSurviveSigkillRightAfterTheyReturn) {
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // No Store is open in the parent here, because the one below closes at the end of each
        // round. An SQLite connection must not be carried across a fork.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(pipeFds[0]);
            Store store(path);
            store.setInt("round", round);
            store.setString("value " + std::to_string(round), "written in round " + std::to_string(round));
            const char marker = 'w';
            // The marker goes out only after both setters have returned, so those two values are
            // what the parent may demand. _exit skips destructors, which would otherwise remove
            // the temp folder the parent still uses.
            if (write(pipeFds[1], &marker, 1) != 1) _exit(1);
            // Never ends by itself; only the parent's SIGKILL stops it.
            for (int n = 0;; ++n) store.setFloat("noise", static_cast<float>(n));
        }
        // With the parent's write end closed, a child that dies early gives end of file on the
        // read instead of blocking it forever.
        close(pipeFds[1]);
        char marker = 0;
        const ssize_t got = read(pipeFds[0], &marker, 1);
        kill(child, SIGKILL);
        int status = 0;
        // Reaps the child and makes sure it is gone, with its file locks released, before the
        // parent opens the store.
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        // Checked only after the kill, the wait and the close, so a failure here leaves no child
        // or descriptor behind.
        ASSERT_EQ(got, 1);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        Store store(path);
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.getInt("round", -1), round);
        // All rounds share one file, so round 3 must find the values of rounds 0 to 3: an earlier
        // commit must survive later kills as well.
        for (int earlier = 0; earlier <= round; ++earlier)
            EXPECT_EQ(store.getString("value " + std::to_string(earlier)), "written in round " + std::to_string(earlier));
    }
    EXPECT_TRUE(movedAside(fs::path(path).parent_path()).empty());
    EXPECT_TRUE(linesMentioning("store:").empty());
}

// Makes a real store file with enough rows to span several pages.
void makeRealStore(const std::string& path) {
    Store store(path);
    // 120 values of 200 bytes are 24,000 bytes, more than five pages of 4096, which gives the
    // damage cases below whole pages to hit.
    for (int i = 0; i < 120; ++i) store.setString("key " + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
}

TEST_F(StoreTest, DamagedFileIsMovedAsideWithItsBytesAndAFreshStoreStarts) {
    struct Damage {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;  // part of the log line
    };
    const Damage damages[] = {
        {"random bytes", [](const std::string& p) { writeFile(p, randomBytes(8192, 1)); }, "file is not a database"},
        {"garbled header",
         [](const std::string& p) {
             makeRealStore(p);
             std::string bytes = readFile(p);
             // The first 16 bytes of an SQLite file are its format signature. Replacing them with
             // the same number of bytes leaves the size and every page offset unchanged.
             bytes.replace(0, 16, randomBytes(16, 2));
             writeFile(p, bytes);
         },
         "file is not a database"},
        {"truncated",
         [](const std::string& p) {
             makeRealStore(p);
             // Keeps 12,388 bytes: three whole pages and a 100-byte piece of the fourth.
             fs::resize_file(p, 4096 * 3 + 100);
         },
         "malformed"},
        {"garbled pages",
         [](const std::string& p) {
             makeRealStore(p);
             std::string bytes = readFile(p);
             // Spares the first and last 4096 bytes, so the header stays readable. In a file of
             // 40,960 bytes, 32,768 are replaced, from offset 4096. The file must exceed 8192
             // bytes, or the unsigned subtraction wraps.
             bytes.replace(4096, bytes.size() - 8192, randomBytes(bytes.size() - 8192, 3));
             writeFile(p, bytes);
         },
         "malformed"},
        // Readable pages whose cell pointers are wrong: only the check finds it.
        {"garbled cell pointers",
         [](const std::string& p) {
             makeRealStore(p);
             std::string bytes = readFile(p);
             // The third page starts at 8192 and a leaf page's header takes 8 bytes, so offset
             // 8200 is where its two-byte cell pointers begin; 32 bytes cover 16 of them.
             bytes.replace(2 * 4096 + 8, 32, randomBytes(32, 4));
             writeFile(p, bytes);
         },
         "quick_check: "},
        {"foreign table",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             // This file is sound to SQLite; only the columns of kv differ from the store's own,
             // so the table layout must be what rejects it.
             sqlite3_exec(db, "CREATE TABLE kv (a, b); INSERT INTO kv VALUES (1, 2)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "unexpected tables"},
    };

    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // A folder for each case lets the count of moved-aside files start from zero.
        TempDir caseDir;
        const std::string file = (caseDir.path() / "store.db").string();
        damage.make(file);
        // Must be read before the Store opens, because opening moves the file away.
        const std::string original = readFile(file);
        ASSERT_FALSE(original.empty());
        // Drops lines logged by earlier cases, so the counts below belong to this one.
        capture->clear();

        {
            Store store(file);
            EXPECT_TRUE(store.isOpen());
            const auto moved = movedAside(caseDir.path());
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_TRUE(std::regex_match(moved[0].filename().string(), std::regex(R"(store\.db\.damaged-\d{8}-\d{6})")));
            EXPECT_EQ(readFile(moved[0]), original);

            const auto lines = linesMentioning("store:");
            ASSERT_EQ(lines.size(), 1u);
            // The line is matched in three pieces because the reason between the fixed parts may
            // contain more than the expected words.
            EXPECT_NE(lines[0].find("store: \"" + file + "\" is not a sound database ("), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(damage.reason), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("); moved aside to \"" + moved[0].string() + "\", starting a fresh store"),
                      std::string::npos)
                << lines[0];

            // Most cases damage a file that held "key 0", so its absence shows nothing was carried
            // over into the fresh store.
            EXPECT_FALSE(store.has("key 0"));
            store.setInt("fresh", 3);
        }
        // The second opening must accept the fresh file: still one moved-aside file and still one
        // log line.
        Store reopened(file);
        EXPECT_TRUE(reopened.isOpen());
        EXPECT_EQ(reopened.getInt("fresh"), 3);
        EXPECT_EQ(movedAside(caseDir.path()).size(), 1u);
        EXPECT_EQ(linesMentioning("store:").size(), 1u);
    }
}

TEST_F(StoreTest, RepeatedDamageNeverOverwritesAnEarlierMovedAsideFile) {
    // Three rounds within the same second mostly: each must get its own name.
    fs::create_directories(fs::path(path).parent_path());
    std::set<std::string> originals;
    for (unsigned round = 0; round < 3; ++round) {
        // Seeds 10, 11 and 12 give different contents, so an overwritten file would show as a
        // lower count of moved files.
        const std::string bytes = randomBytes(4096, 10 + round);
        originals.insert(bytes);
        // From the second round on, this replaces the fresh store made by the round before, which
        // closed at the end of the loop body.
        writeFile(path, bytes);
        Store store(path);
        EXPECT_TRUE(store.isOpen());
    }
    const auto moved = movedAside(fs::path(path).parent_path());
    ASSERT_EQ(moved.size(), originals.size());
    for (const auto& file : moved) EXPECT_EQ(originals.count(readFile(file)), 1u) << file;
}

TEST_F(StoreTest, StoreThatCannotBeMadeKeepsValuesInMemoryAndSaysSoOnce) {
    // A regular file used as a folder makes creation fail whatever rights the test runs with,
    // which a permission bit would not do for root.
    const fs::path blocker = dir.path() / "file.txt";
    writeFile(blocker, "not a folder");
    const std::string unusable = (blocker / "sub" / "store.db").string();

    Store store(unusable);
    EXPECT_FALSE(store.isOpen());
    store.setInt("a", 1);
    store.setFloat("b", 95.5f);
    store.setString("c", "保存数据2");
    store.setString("a", "now a string");
    store.remove("b");
    // The later string replaced the integer under the same key, so the typed read falls back in
    // memory just as it does on disk.
    EXPECT_EQ(store.getInt("a", -1), -1);
    EXPECT_EQ(store.getString("a"), "now a string");
    EXPECT_FALSE(store.has("b"));
    EXPECT_EQ(store.getString("c"), "保存数据2");

    const auto lines = linesMentioning("store:");
    // One line covers the failed opening and all five changes after it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"" + unusable + "\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("in memory"), std::string::npos) << lines[0];
    EXPECT_EQ(readFile(blocker), "not a folder");
}

// A write that fails mid-run (here the file may not grow, as on a full disk) must not lose
// what the run has seen so far, and must leave the file sound for the next start.
using StoreDeathTest = StoreTest;
TEST_F(StoreDeathTest, FailedWriteFallsBackToMemoryWithoutLosingValues) {
    const std::string big(64 * 1024, 'x');
    // Runs in the child process of EXPECT_EXIT, so the signal setting and the size limit never
    // reach the other tests.
    auto writeUntilTheFileMayNotGrow = [&] {
        // By default SIGXFSZ kills the process; ignored, the write fails with an error that the
        // store can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        Store store(path);
        store.setString("early", "kept");
        // The limit is the file's present size, so "early" is already stored but any growth fails.
        // The 64 KiB value cannot fit.
        const rlimit limit{static_cast<rlim_t>(fs::file_size(path)), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        store.setString("big", big);
        const bool ok = !store.isOpen() && store.getString("big") == big && store.getString("early") == "kept" &&
                        linesMentioning("store: cannot write to \"" + path + "\"").size() == 1;
        // The exit status carries the verdict, because the parent cannot see failed expectations
        // in the child.
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(writeUntilTheFileMayNotGrow(), ::testing::ExitedWithCode(0), "");

    Store store(path);
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(store.getString("early"), "kept");
    // The failed write must leave no trace: "big" lived only in the child's memory.
    EXPECT_FALSE(store.has("big"));
    EXPECT_TRUE(movedAside(fs::path(path).parent_path()).empty());
}

TEST(StoreDefaultPath, FollowsXdgThenHomeThenWorkingFolder) {
    struct Case {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        std::string want;
    };
    // An unset, empty or relative XDG value falls through to HOME: "relative/data" with "/home/u"
    // gives "/home/u/.local/share/hehua/store.db". With neither variable set, the result is a bare
    // file name in the working folder.
    const Case cases[] = {
        {"/data", "/home/u", "/data/hehua/store.db"},
        {nullptr, "/home/u", "/home/u/.local/share/hehua/store.db"},
        {"", "/home/u", "/home/u/.local/share/hehua/store.db"},
        {"relative/data", "/home/u", "/home/u/.local/share/hehua/store.db"},
        {nullptr, nullptr, "hehua-store.db"},
    };
    // Copies the text, since a later setenv may invalidate the pointer from getenv. The optional
    // keeps unset apart from empty.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    for (const auto& c : cases) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(Store::defaultPath(), c.want) << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
    // The environment belongs to the whole process, so tests that run later need the old values
    // back.
    put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    put("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
