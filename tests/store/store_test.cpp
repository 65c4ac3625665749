// The durable store on real files. Sections: values, types and keys; durability (every write
// synced, a kill right after a write); damaged files moved aside; stores that cannot be made,
// two copies at once, a read-only file system, a held lock, a full disk; the default path and
// symlinks.
#include <store/Store.h>

#include <core/Log.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sched.h>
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

// Watches what SQLite does to the files it writes, through a thin VFS in front of the default
// one: which files hold writes not yet synced, and which deletions left their folder unsynced.
// After a write returns, a power cut may lose anything in either list.
class SyncWatch {
public:
    SyncWatch() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "store-test-sync-watch";
        vfs_.pNext = nullptr;
        vfs_.xOpen = openFile;
        vfs_.xDelete = deleteFile;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SyncWatch() {
        sqlite3_vfs_unregister(&vfs_);
        files_.clear();
    }
    static int syncs() { return syncs_; }
    // What a power cut right now could lose; empty when everything written is synced.
    static std::vector<std::string> unsynced() {
        std::vector<std::string> found = unsyncedDeletes_;
        for (const auto& [file, state] : files_)
            if (state.dirty) found.push_back("writes to " + state.name);
        return found;
    }
    static void forgetDeletes() { unsyncedDeletes_.clear(); }

private:
    struct FileState {
        std::string name;
        const sqlite3_io_methods* base;
        bool dirty = false;
    };
    // One wrapped method table for each table the default VFS hands out (the database file
    // and the journals use different ones).
    static const sqlite3_io_methods* wrap(const sqlite3_io_methods* original) {
        for (auto& [from, to] : tables_)
            if (from == original) return &to;
        tables_.emplace_back(original, *original);
        sqlite3_io_methods& t = tables_.back().second;
        t.xWrite = [](sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
            FileState& state = files_.at(f);
            state.dirty = true;
            return state.base->xWrite(f, data, n, at);
        };
        t.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            FileState& state = files_.at(f);
            state.dirty = true;
            return state.base->xTruncate(f, size);
        };
        t.xSync = [](sqlite3_file* f, int flags) {
            FileState& state = files_.at(f);
            ++syncs_;
            const int rc = state.base->xSync(f, flags);
            if (rc == SQLITE_OK) state.dirty = false;
            return rc;
        };
        t.xClose = [](sqlite3_file* f) {
            const sqlite3_io_methods* base = files_.at(f).base;
            files_.erase(f);
            return base->xClose(f);
        };
        return &t;
    }
    static int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        const int rc = base_->xOpen(base_, name, file, flags, outFlags);
        if (rc == SQLITE_OK && file->pMethods) {
            files_[file] = FileState{name ? name : "(temporary)", file->pMethods};
            file->pMethods = wrap(file->pMethods);
        }
        return rc;
    }
    static int deleteFile(sqlite3_vfs*, const char* name, int syncDir) {
        if (!syncDir) unsyncedDeletes_.push_back(std::string("deletion of ") + name + " (its folder is not synced)");
        return base_->xDelete(base_, name, syncDir);
    }

    static inline sqlite3_vfs* base_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline std::list<std::pair<const sqlite3_io_methods*, sqlite3_io_methods>> tables_;
    static inline std::map<sqlite3_file*, FileState> files_;
    static inline std::vector<std::string> unsyncedDeletes_;
    static inline int syncs_ = 0;
};

// Surviving a kill only needs the commit to have happened; surviving a power cut needs what
// the commit wrote synced too, and no commit that is a deletion whose folder is not synced.
TEST_F(StoreTest, EveryWriteIsSyncedBeforeItReturns) {
    SyncWatch watch;
    Store store(path);
    ASSERT_TRUE(store.isOpen());
    const std::pair<const char*, std::function<bool()>> writes[] = {
        {"setInt", [&] { return store.setInt("a", 1); }},
        {"setFloat", [&] { return store.setFloat("a", 2.0f); }},
        {"setString", [&] { return store.setString("b", "text"); }},
        {"remove", [&] { return store.remove("a"); }},
        {"another setInt", [&] { return store.setInt("c", 3); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        SyncWatch::forgetDeletes();
        const int before = SyncWatch::syncs();
        EXPECT_TRUE(write());
        EXPECT_GE(SyncWatch::syncs() - before, 1);
        EXPECT_EQ(SyncWatch::unsynced(), std::vector<std::string>{});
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
        bool keepsAll = false;  // every row can still be read, and is kept in the fresh store
    };
    // Changes the schema rows in place, as a flipped bit on the disk would.
    auto editSchema = [](const std::string& p, const char* sql) {
        makeRealStore(p);
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    const Damage damages[] = {
        {"random bytes", [](const std::string& p) { writeFile(p, randomBytes(8192, 1)); }, "file is not a database"},
        {"garbled header",
         [](const std::string& p) {
             makeRealStore(p);
             std::string bytes = readFile(p);
             bytes.replace(0, 16, randomBytes(16, 2));
             writeFile(p, bytes);
         },
         "file is not a database"},
        {"truncated",
         [](const std::string& p) {
             makeRealStore(p);
             fs::resize_file(p, 4096 * 3 + 100);
         },
         "malformed"},
        {"garbled pages",
         [](const std::string& p) {
             makeRealStore(p);
             std::string bytes = readFile(p);
             bytes.replace(4096, bytes.size() - 8192, randomBytes(bytes.size() - 8192, 3));
             writeFile(p, bytes);
         },
         "malformed"},
        // Readable pages whose cell pointers are wrong: only the check finds it.
        {"garbled cell pointers",
         [](const std::string& p) {
             makeRealStore(p);
             std::string bytes = readFile(p);
             bytes.replace(2 * 4096 + 8, 32, randomBytes(32, 4));
             writeFile(p, bytes);
         },
         "quick_check: "},
        {"foreign table",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE kv (a, b); INSERT INTO kv VALUES (1, 2)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "unexpected schema"},
        // One bit of the schema row's type: "table" reads as "Table". It passes the integrity
        // check; the table is not found by its type, and every save used to crash on it.
        {"schema type flipped to Table",
         [](const std::string& p) {
             makeRealStore(p);
             std::string bytes = readFile(p);
             const size_t at = bytes.find("table");
             ASSERT_LT(at, 4096u);
             bytes[at] ^= 0x20;
             writeFile(p, bytes);
         },
         "unexpected schema", true},
        {"schema type read as a blob",
         [](const std::string&) {}, "unexpected schema", true},
        {"schema name changed",
         [](const std::string&) {}, "malformed database schema"},
    };

    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        TempDir caseDir;
        const std::string file = (caseDir.path() / "store.db").string();
        damage.make(file);
        if (damage.name == "schema type read as a blob"s)
            editSchema(file, "UPDATE sqlite_master SET type = CAST('table' AS BLOB) WHERE name = 'kv'");
        if (damage.name == "schema name changed"s)
            editSchema(file, "UPDATE sqlite_master SET name = 'sqlite_autoindex_kv_2' WHERE type = 'index'");
        const std::string original = readFile(file);
        ASSERT_FALSE(original.empty());
        capture->clear();

        {
            Store store(file);
            EXPECT_TRUE(store.isOpen());
            const auto moved = movedAside(caseDir.path());
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_TRUE(std::regex_match(moved[0].filename().string(), std::regex(R"(store\.db\.damaged-\d{8}-\d{6})")));
            EXPECT_EQ(readFile(moved[0]), original);

            const auto lines = linesMentioning("is not a sound database");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("store: \"" + file + "\" is not a sound database ("), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(damage.reason), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("); moved aside to \"" + moved[0].string() + "\", starting a fresh store"),
                      std::string::npos)
                << lines[0];

            // What can still be read is kept, each value as it was; nothing else is made up.
            int kept = 0;
            for (int i = 0; i < 120; ++i)
                if (const auto v = store.get("key " + std::to_string(i))) {
                    ++kept;
                    EXPECT_TRUE(sameValue(*v, std::string(200, static_cast<char>('a' + i % 26)))) << i;
                }
            if (damage.keepsAll) {
                EXPECT_EQ(kept, 120);
            }
            EXPECT_EQ(linesMentioning("are kept in the fresh store").size(), kept > 0 ? 1u : 0u);
            EXPECT_TRUE(store.setInt("fresh", 3));
        }
        Store reopened(file);
        EXPECT_TRUE(reopened.isOpen());
        EXPECT_EQ(reopened.getInt("fresh"), 3);
        if (damage.keepsAll) {
            EXPECT_EQ(reopened.getString("key 7"), std::string(200, 'h'));
        }
        EXPECT_EQ(movedAside(caseDir.path()).size(), 1u);
        EXPECT_EQ(linesMentioning("is not a sound database").size(), 1u);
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

// Runs `body` in a child process; its exit code (or 128 + the signal that ended it).
int inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two copies of the game started at once on a machine where no store exists yet.
TEST_F(StoreTest, TwoCopiesMakingTheStoreAtOnceBothKeepTheirWrites) {
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        TempDir caseDir;
        const std::string file = (caseDir.path() / "store.db").string();
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t copies[2];
        for (int copy = 0; copy < 2; ++copy) {
            copies[copy] = fork();
            ASSERT_NE(copies[copy], -1);
            if (copies[copy] == 0) {
                close(gate[1]);
                char c;
                (void)!read(gate[0], &c, 1);  // returns when the parent closes the gate
                Store store(file);
                const bool ok = store.isOpen() && store.setInt("copy " + std::to_string(copy), copy) &&
                                linesMentioning("store:").empty();
                _exit(ok ? 0 : 1);
            }
        }
        close(gate[0]);
        close(gate[1]);
        for (const pid_t copy : copies) {
            int status = 0;
            waitpid(copy, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        Store store(file);
        EXPECT_EQ(store.getInt("copy 0", -1), 0);
        EXPECT_EQ(store.getInt("copy 1", -1), 1);
    }
}

// Makes `folder` read-only for this process: a read-only bind mount in a mount namespace of its
// own where that is allowed, else permissions (which do not hold for root). "" when neither can.
std::string makeReadOnly(const fs::path& folder, const fs::path& file) {
    const char* f = folder.c_str();
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount(f, f, nullptr, MS_BIND, nullptr) == 0 && mount(nullptr, f, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        return "mount";
    if (geteuid() != 0 && chmod(file.c_str(), 0444) == 0 && chmod(f, 0555) == 0) return "permissions";
    return "";
}

void makeWritable(const fs::path& folder, const fs::path& file, const std::string& how) {
    if (how == "mount") umount2(folder.c_str(), MNT_DETACH);
    if (how == "permissions") {
        chmod(folder.c_str(), 0755);
        chmod(file.c_str(), 0644);
    }
}

// A store on a read-only file system: the saved values are read, a write is reported as not
// saved and kept, and written as soon as the file can be written again.
TEST_F(StoreTest, ReadOnlyStoreReadsSavedValuesAndWritesWhenItCanAgain) {
    {
        Store store(path);
        ASSERT_TRUE(store.setString("saved", "progress"));
    }
    const fs::path folder = fs::path(path).parent_path();
    const int code = inChild([&] {
        const std::string how = makeReadOnly(folder, path);
        if (how.empty()) return 77;
        Store store(path);
        if (store.isOpen()) return 10;
        if (store.getString("saved") != "progress") return 11;
        if (store.setInt("while read-only", 5)) return 12;
        if (store.getInt("while read-only") != 5 || store.unsavedWrites() != 1) return 13;
        if (linesMentioning("store:").size() != 1 || linesMentioning("read-only").size() != 1) return 14;
        makeWritable(folder, path, how);
        if (!store.setString("after", "yes") || store.unsavedWrites() != 0 || !store.isOpen()) return 15;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "no way to make a folder read-only here";
    EXPECT_EQ(code, 0);
    Store store(path);
    EXPECT_EQ(store.getString("saved"), "progress");
    EXPECT_EQ(store.getInt("while read-only"), 5);
    EXPECT_EQ(store.getString("after"), "yes");
}

// Another copy of the game holds the file for longer than a write waits. What can be read is
// read, writes are reported as not saved and kept, and all of them land once the lock is gone.
TEST_F(StoreTest, StoreLockedAtStartReadsWhatItCanAndWritesOnceTheLockIsGone) {
    struct Holder {
        const char* name;
        const char* journalMode;
        const char* lock;
        bool savedReadable;
    };
    const Holder holders[] = {
        {"a writer in the log", "wal", "BEGIN IMMEDIATE; INSERT INTO kv VALUES ('holder', 0, 1)", true},
        {"an exclusive lock on a rollback-journal file", "delete",
         "BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('holder', 0, 1)", false},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.name);
        TempDir caseDir;
        const std::string file = (caseDir.path() / "store.db").string();
        {
            Store store(file);
            ASSERT_TRUE(store.setString("saved", "progress"));
        }
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, ("PRAGMA journal_mode=" + std::string(h.journalMode)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, h.lock, nullptr, nullptr, nullptr), SQLITE_OK);
        capture->clear();
        {
            Store store(file);
            EXPECT_EQ(store.getString("saved"), h.savedReadable ? "progress" : "");
            EXPECT_FALSE(store.setInt("while locked", 1));
            EXPECT_EQ(store.getInt("while locked"), 1);
            EXPECT_EQ(store.unsavedWrites(), 1u);

            ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
            EXPECT_TRUE(store.flush());
            EXPECT_EQ(store.getString("saved"), "progress");
            EXPECT_TRUE(store.setInt("after", 2));
            EXPECT_EQ(linesMentioning("store:").size(), 2u);
            EXPECT_EQ(linesMentioning("locked").size(), 1u);
            EXPECT_EQ(linesMentioning("is written again; 1 unsaved write saved").size(), 1u);
        }
        sqlite3_close(other);
        Store reopened(file);
        EXPECT_EQ(reopened.getString("saved"), "progress");
        EXPECT_EQ(reopened.getInt("while locked"), 1);
        EXPECT_EQ(reopened.getInt("after"), 2);
        EXPECT_FALSE(reopened.has("holder"));
    }
}

// A write the disk has no room for (here the file may not grow, as on a full disk) is
// reported and kept, and written with every write after it once there is room again; the
// store goes on using the file and leaves it sound.
TEST_F(StoreTest, WriteOnAFullDiskIsReportedKeptAndWrittenWhenThereIsRoomAgain) {
    const std::string big(64 * 1024, 'x');
    const int code = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        Store store(path);
        if (!store.setString("early", "kept")) return 10;
        const auto size = std::max(fs::file_size(path), fs::file_size(path + "-wal"));
        const rlimit full{static_cast<rlim_t>(size), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &full);
        if (store.setString("big", big) || store.setInt("later", 2)) return 11;
        if (!store.isOpen() || store.unsavedWrites() != 2) return 12;
        if (store.getString("big") != big || store.getInt("later") != 2 || store.getString("early") != "kept") return 13;
        if (linesMentioning("store: cannot write to \"" + path + "\"").size() != 1) return 14;
        const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &room);
        if (!store.setInt("after", 3) || store.unsavedWrites() != 0) return 15;
        if (linesMentioning("is written again; 3 unsaved writes saved").size() != 1) return 16;
        return 0;
    });
    EXPECT_EQ(code, 0);

    Store store(path);
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(store.getString("early"), "kept");
    EXPECT_EQ(store.getString("big"), big);
    EXPECT_EQ(store.getInt("later"), 2);
    EXPECT_EQ(store.getInt("after"), 3);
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

namespace {

// A store path that is a symlink: followed only to a file beside it; any other link is refused,
// and nothing is read, made or written through it.
TEST_F(StoreTest, SymlinkIsFollowedOnlyToAFileInTheSameFolder) {
    struct Case {
        const char* name;
        const char* target;  // as the link says it
        bool followed;
    };
    const Case cases[] = {
        {"a file beside it", "saves.db", true},
        {"a missing file beside it", "new.db", true},
        {"an empty file elsewhere", "../elsewhere/empty.db", false},
        {"a missing file elsewhere", "../elsewhere/missing.db", false},
        {"an absolute path", "/dev/null", false},
        {"a link to a link", "link2.db", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const fs::path folder = caseDir.path() / "hehua", elsewhere = caseDir.path() / "elsewhere";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        writeFile(elsewhere / "empty.db", "");
        fs::create_symlink("../elsewhere/empty.db", folder / "link2.db");
        { Store beside((folder / "saves.db").string()); ASSERT_TRUE(beside.setString("saved", "progress")); }
        const fs::path link = folder / "store.db";
        fs::create_symlink(c.target, link);
        capture->clear();
        {
            Store store(link.string());
            EXPECT_EQ(store.isOpen(), c.followed);
            EXPECT_EQ(store.setInt("new", 1), c.followed);
            if (std::string(c.target) == "saves.db") {
                EXPECT_EQ(store.getString("saved"), "progress");
            }
            if (!c.followed) {
                EXPECT_FALSE(store.lookup("saved").known);
                EXPECT_EQ(linesMentioning("symlink").size(), 1u);
            }
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(readFile(elsewhere / "empty.db"), "");
        EXPECT_FALSE(fs::exists(elsewhere / "missing.db"));
        std::vector<std::string> there;
        for (const auto& e : fs::directory_iterator(elsewhere)) there.push_back(e.path().filename().string());
        EXPECT_EQ(there, std::vector<std::string>{"empty.db"});
        if (c.followed) {
            Store again(link.string());
            EXPECT_EQ(again.getInt("new"), 1);
        }
    }
}

}  // namespace
