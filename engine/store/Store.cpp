// The store on SQLite (Store.h has the contract).
// Sections: statements and outcomes (busy, damage, binding and decoding values); paths (moving a
// damaged file aside, symlinks, URIs); the open file (Impl: opening, salvaging a damaged file,
// unsaved writes and their retries, reads and writes); Store; StoreWrites; the default path.
#include <store/Store.h>

#include <core/Log.h>
#include <sqlite3.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

namespace eng {
namespace fs = std::filesystem;

namespace {

// The numbers in the `type` column are part of the file format: never renumber them.
enum Tag : int { TagInt = 0, TagFloat = 1, TagString = 2 };
// Writes store the variant's index as the tag.
static_assert(std::is_same_v<std::variant_alternative_t<TagInt, StoredValue>, std::int32_t> &&
              std::is_same_v<std::variant_alternative_t<TagFloat, StoredValue>, float> &&
              std::is_same_v<std::variant_alternative_t<TagString, StoredValue>, std::string>);

constexpr const char* kSchema = "CREATE TABLE kv (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)";
// Every row of sqlite_master in a store the game made, as schemaRows() lists them: the table
// and the index of its primary key. A file with anything else (a flipped bit in a type or a
// name passes the integrity check) is not one the game can use.
constexpr const char* kSchemaRows =
    "'table','kv','kv','CREATE TABLE kv (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)'; "
    "'index','sqlite_autoindex_kv_1','kv',NULL";
// Two copies of the game may make the file at the same instant: the second finds the table made.
constexpr const char* kCreate = "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)";

using Clock = std::chrono::steady_clock;
// How long an open or a write waits for another copy of the game to release the file.
constexpr int kLockWaitMs = 2000;
// A store that cannot be used (locked, read-only, full) is tried again at most this often by
// reads; every write tries at once.
constexpr auto kRetryEvery = std::chrono::seconds(1);

struct Outcome {
    enum Kind { Ok, Damaged, Busy, Failed } kind = Ok;
    std::string reason;
};

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The file itself is bad (as opposed to a lock, a full disk or a permission).
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Outcome fromError(sqlite3* db, int rc) {
    return {isDamage(rc) ? Outcome::Damaged : isBusy(rc) ? Outcome::Busy : Outcome::Failed, sqlite3_errmsg(db)};
}

// Runs `sql` to its end; `firstText` gets column 0 of the first row, if any.
int run(sqlite3* db, const char* sql, std::string* firstText = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    bool first = true;
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (first && firstText) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            *firstText = text ? text : "";
        }
        first = false;
        rc = SQLITE_OK;
    }
    // finalize would repeat the step's error code; keep the one we saw.
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Leaves a reused statement ready for the next call and releases its read lock.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        if (!stmt) return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// Every row of sqlite_master, each as type, name, table and SQL quoted, in name order; compared
// with kSchemaRows ("" for a new file).
constexpr const char* kSchemaRowsSql =
    "SELECT group_concat(row, '; ') FROM (SELECT quote(type) || ',' || quote(name) || ',' || quote(tbl_name) || "
    "',' || quote(sql) AS row FROM sqlite_master ORDER BY name)";

// SQLITE_STATIC: the caller's string outlives the step, so SQLite need not copy it.
void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// A row whose value does not match its tag (an edited or foreign file) reads as missing.
std::optional<StoredValue> decode(sqlite3_stmt* stmt, int tagColumn) {
    const int col = tagColumn + 1;
    const int storage = sqlite3_column_type(stmt, col);
    switch (sqlite3_column_int(stmt, tagColumn)) {
    case TagInt: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, col);
        if (storage != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return StoredValue(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(v));
    }
    case TagFloat: {
        // SQLite turns a bound NaN into NULL.
        if (storage == SQLITE_NULL) return StoredValue(std::numeric_limits<float>::quiet_NaN());
        const double v = sqlite3_column_double(stmt, col);
        if (storage != SQLITE_FLOAT || (std::isfinite(v) && std::fabs(v) > FLT_MAX)) return std::nullopt;
        return StoredValue(static_cast<float>(v));
    }
    case TagString: {
        if (storage != SQLITE_TEXT) return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return StoredValue(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))));
    }
    default:
        return std::nullopt;
    }
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Renames the file (and any journal beside it, which belongs to it and must not be rolled
// into the fresh store) to "<path>.damaged-<UTC stamp>[-N]", never over an existing file.
bool moveAside(const std::string& path, std::string& moved, std::string& error) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path + ".damaged-" + stamp;
    moved = base;
    for (int n = 2; present(moved) || present(moved + "-journal"); ++n) moved = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path, moved, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (!ec && present(path + suffix)) fs::rename(path + suffix, moved + suffix, ec);
    if (ec) error = ec.message();
    return !ec;
}

// A text for a log line: one line, and not more than a few hundred bytes of it (cut on a
// character boundary).
std::string oneLine(std::string text) {
    constexpr size_t kMax = 300;
    if (text.size() > kMax) {
        size_t cut = kMax;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
    }
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The file a store path names: the path itself, or the target of a symlink when that is a plain
// name in the same folder. A symlink anywhere else (another folder, a chain of links, a dangling
// link) is refused with `why`: the store would write through it to a file it does not own.
std::string resolveStorePath(const std::string& path, std::string& why) {
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::symlink) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) {
        why = "it is a symlink that cannot be read (" + ec.message() + ")";
        return "";
    }
    if (target.has_parent_path() || target.filename() != target || target.empty() || target == "." || target == "..") {
        why = "it is a symlink to \"" + oneLine(target.string()) + "\", outside the store's folder; the store follows a "
              "symlink only to a file beside it";
        return "";
    }
    const fs::path resolved = fs::path(path).parent_path() / target;
    if (fs::symlink_status(resolved, ec).type() == fs::file_type::symlink) {
        why = "it is a symlink to \"" + oneLine(target.string()) + "\", itself a symlink; the store follows one link only";
        return "";
    }
    return resolved.string();
}

// A URI naming `path`, so that it can be opened with `query` (SQLite's URI parameters).
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?" + query;
}

}  // namespace

// The store is the file when it can be; what it cannot put in the file yet it keeps in
// `pending` and tries again:
//   - read-write: reads and writes go to the file; a failed write (full disk, a lock held
//     too long, an I/O error) stays pending, is reported to the caller and retried by every
//     later write, by reads at most once a second, by flush() and at close;
//   - read-only (a read-only file system or file): the saved values are read from the file,
//     writes stay pending and the file is opened for writing again on each retry;
//   - no file (locked from the start, or no file can be made): writes stay pending and each
//     retry opens the file again.
// Reads see pending writes first, so the run always sees what it wrote.
struct Store::Impl {
    explicit Impl(std::string p) : path(std::move(p)) {}
    ~Impl();

    std::mutex mutex;
    const std::string path;
    std::string file;       // what the path names (see resolveStorePath); "" while refused
    sqlite3* db = nullptr;
    bool writable = false;  // db is open read-write
    bool hasTable = false;  // a read-only file may not have the table yet
    sqlite3_stmt* getStmt = nullptr;
    sqlite3_stmt* putStmt = nullptr;
    sqlite3_stmt* removeStmt = nullptr;
    // Writes not yet in the file, the latest per key (nothing: removed).
    std::map<std::string, std::optional<StoredValue>> pending;
    Clock::time_point nextRetry{};
    bool reopen = false;        // the connection failed in a way only a new one may mend
    bool lastWasBusy = false;   // the last attempt met a lock: later writes do not wait again
    std::string trouble;        // why the file is not in full use now (logged when it starts)
    bool readFailureLogged = false;

    void close() {
        for (sqlite3_stmt** s : {&getStmt, &putStmt, &removeStmt}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        sqlite3_close(db);
        db = nullptr;
        writable = hasTable = false;
    }

    Outcome openOnce(int waitMs, bool readOnly);
    Outcome openTrying(int waitMs, bool readOnly);
    Outcome open(int waitMs);
    void salvage(const std::string& from);
    Outcome openOrMoveAside(int waitMs);
    bool attempt(bool forced, int waitMs);
    bool flushPending(int waitMs);
    void noteTrouble(const std::string& what, bool busy);
    StoreLookup read(const std::string& key);
    bool write(const StoreWrites& writes);
};

// `readOnly` opens the file for reading only (the saved values, where no write can be made).
Outcome Store::Impl::openOnce(int waitMs, bool readOnly) {
    close();
    std::string why;
    file = resolveStorePath(path, why);
    if (file.empty()) return {Outcome::Failed, why};
    std::error_code ec;
    if (const fs::path folder = fs::path(file).parent_path(); !folder.empty() && !readOnly)
        fs::create_directories(folder, ec);
    if (ec) return {Outcome::Failed, "cannot create its folder: " + ec.message()};
    if (const auto type = fs::symlink_status(file, ec).type(); type != fs::file_type::regular && type != fs::file_type::not_found &&
                                                               type != fs::file_type::none)
        return {Outcome::Failed, "it is not a file"};

    // (NOFOLLOW: a symlink put there since the check above is refused by SQLite itself.)
    int rc = SQLITE_CANTOPEN;
    if (!readOnly) rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    writable = rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 0;
    std::string readOnlyWhy = readOnly ? "opened to read only" : "";
    if (!writable) {
        if (!readOnly) readOnlyWhy = rc != SQLITE_OK ? (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) : "the file is read-only";
        close();
    }

    // Read what can be read: the saved values, even where no write can be made. A file in
    // write-ahead-log mode on a read-only file system can be read only as unchanging.
    std::string check;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        if (!writable) {
            close();
            if (!present(file)) return {Outcome::Failed, readOnlyWhy};
            rc = sqlite3_open_v2(fileUri(file, query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
            if (rc != SQLITE_OK) continue;
        }
        sqlite3_busy_timeout(db, waitMs);
        rc = run(db, "PRAGMA quick_check", &check);
        if (rc == SQLITE_OK || writable || isBusy(rc) || isDamage(rc)) break;
    }
    if (!db) return {Outcome::Failed, readOnlyWhy};
    if (rc != SQLITE_OK) return fromError(db, rc);
    if (check != "ok") return {Outcome::Damaged, "quick_check: " + oneLine(check)};

    // An empty file is a new store; any other file must be ours, with our table as we made it.
    std::string schema;
    if ((rc = run(db, kSchemaRowsSql, &schema)) != SQLITE_OK) return fromError(db, rc);
    if (!schema.empty() && schema != kSchemaRows) return {Outcome::Damaged, "unexpected schema: " + oneLine(schema)};

    if (writable) {
        // Write-ahead log with synchronous=FULL: a commit is the log's frames, synced before
        // the write returns, so a write survives a power cut and not only a crash (the log
        // file's folder entry is synced when it is made). See docs/decisions.md.
        std::string mode;
        if ((rc = run(db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fromError(db, rc);
        if (mode != "wal") return {Outcome::Failed, "cannot use a write-ahead log (journal mode " + mode + ")"};
        if ((rc = run(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fromError(db, rc);
    }

    if (schema.empty() && writable) {
        // BEGIN IMMEDIATE takes the write lock first, so a second copy making the file at the
        // same time waits for it instead of failing half-way.
        if ((rc = run(db, "BEGIN IMMEDIATE")) != SQLITE_OK || (rc = run(db, kCreate)) != SQLITE_OK ||
            (rc = run(db, "COMMIT")) != SQLITE_OK) {
            const Outcome failed = fromError(db, rc);
            if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
            return failed;
        }
        if ((rc = run(db, kSchemaRowsSql, &schema)) != SQLITE_OK) return fromError(db, rc);
    }
    if (schema.empty() && !writable) return {};  // read-only and never written: nothing saved yet
    if (schema != kSchemaRows) return {Outcome::Damaged, "unexpected schema: " + oneLine(schema)};

    std::vector<std::pair<sqlite3_stmt**, const char*>> statements = {
        {&getStmt, "SELECT type, value FROM kv WHERE key = ?1"}};
    if (writable) {
        statements.push_back({&putStmt, "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                                        "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"});
        statements.push_back({&removeStmt, "DELETE FROM kv WHERE key = ?1"});
    }
    for (const auto& [stmt, sql] : statements)
        if ((rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr)) != SQLITE_OK || !*stmt)
            return rc == SQLITE_OK ? Outcome{Outcome::Damaged, "a statement prepares to nothing"} : fromError(db, rc);
    hasTable = true;
    return {};
}

// Some lock waits end at once with SQLITE_BUSY without calling the busy handler (a second
// copy switching the journal mode, for one): those are tried again until the wait is over.
Outcome Store::Impl::openTrying(int waitMs, bool readOnly) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        Outcome outcome = openOnce(static_cast<int>(std::max<long long>(left, 0)), readOnly);
        if (outcome.kind != Outcome::Busy || Clock::now() >= deadline) {
            if (outcome.kind != Outcome::Ok) close();
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Opens for writing; where that fails (a lock held too long, a full disk, a read-only folder)
// the file is opened to read only, so that the saved values are read all the same. The outcome
// is the one of opening for writing; `db` is then open read-only when the file could be read.
Outcome Store::Impl::open(int waitMs) {
    const Outcome forWriting = openTrying(waitMs, false);
    if (forWriting.kind == Outcome::Ok || forWriting.kind == Outcome::Damaged) return forWriting;
    const Outcome forReading = openTrying(std::min(waitMs, 200), true);
    if (forReading.kind == Outcome::Damaged) return forReading;
    return forWriting;
}

// Copies the rows of a file moved aside that can still be read (up to the first fault) into the
// fresh store, under what was written since.
void Store::Impl::salvage(const std::string& from) {
    sqlite3* old = nullptr;
    std::vector<std::pair<std::string, StoredValue>> rows;
    if (sqlite3_open_v2(fileUri(from, "immutable=1").c_str(), &old, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(old, "SELECT type, value, key FROM kv", -1, &stmt, nullptr) == SQLITE_OK && stmt) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
                if (sqlite3_column_type(stmt, 2) != SQLITE_TEXT || !key) continue;
                if (auto value = decode(stmt, 0))
                    rows.emplace_back(std::string(key, static_cast<size_t>(sqlite3_column_bytes(stmt, 2))), std::move(*value));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(old);
    size_t kept = 0;
    for (auto& [key, value] : rows)
        if (pending.emplace(key, std::move(value)).second) ++kept;
    if (!rows.empty())
        log().info("store: " + std::to_string(kept) + " value" + (kept == 1 ? "" : "s") + " read from \"" + from +
                   "\" are kept in the fresh store");
}

Outcome Store::Impl::openOrMoveAside(int waitMs) {
    Outcome outcome = open(waitMs);
    if (outcome.kind != Outcome::Damaged) return outcome;
    close();
    const std::string damaged = file;
    std::string moved, error;
    if (!moveAside(damaged, moved, error))
        return {Outcome::Failed, "not a sound database (" + outcome.reason + ") and it could not be moved aside (" +
                                     error + ")"};
    log().error("store: \"" + damaged + "\" is not a sound database (" + outcome.reason + "); moved aside to \"" +
                moved + "\", starting a fresh store");
    salvage(moved);
    outcome = open(waitMs);
    // What was read from the damaged file goes into the fresh one at once.
    if (outcome.kind == Outcome::Ok && writable && !pending.empty()) flushPending(waitMs);
    return outcome;
}

void Store::Impl::noteTrouble(const std::string& what, bool busy) {
    lastWasBusy = busy;
    nextRetry = Clock::now() + kRetryEvery;
    if (!trouble.empty()) return;
    trouble = what;
    log().error("store: " + what + "; keeping unsaved writes in memory and trying again");
}

// Writes every pending value in one transaction. False leaves them pending.
bool Store::Impl::flushPending(int waitMs) {
    if (pending.empty()) return true;
    if (!db || !writable || !putStmt || !removeStmt) {
        reopen = true;
        noteTrouble("cannot write to \"" + path + "\" (it is not open for writing)", false);
        return false;
    }
    sqlite3_busy_timeout(db, waitMs);
    int rc = run(db, "BEGIN IMMEDIATE");
    for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it) {
        const auto& [key, value] = *it;
        sqlite3_stmt* stmt = value ? putStmt : removeStmt;
        ResetOnExit reset{stmt};
        bindText(stmt, 1, key);
        if (value) {
            sqlite3_bind_int(stmt, 2, static_cast<int>(value->index()));
            if (const auto* i = std::get_if<std::int32_t>(&*value)) sqlite3_bind_int(stmt, 3, *i);
            if (const auto* f = std::get_if<float>(&*value)) sqlite3_bind_double(stmt, 3, *f);
            if (const auto* s = std::get_if<std::string>(&*value)) bindText(stmt, 3, *s);
        }
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // The commit syncs the log before it returns.
    if (rc == SQLITE_OK) rc = run(db, "COMMIT");
    sqlite3_busy_timeout(db, kLockWaitMs);
    if (rc == SQLITE_OK) {
        const size_t saved = pending.size();
        pending.clear();
        lastWasBusy = false;
        if (!trouble.empty()) {
            log().info("store: \"" + path + "\" is written again; " + std::to_string(saved) + " unsaved write" +
                       (saved == 1 ? "" : "s") + " saved");
            trouble.clear();
        }
        return true;
    }
    const std::string error = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
    // A full disk, a lock or a failed write pass on the same connection (a new one could not
    // even be made on a full disk); a file that became read-only or moved needs a new one.
    if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN) reopen = true;
    noteTrouble("cannot write to \"" + path + "\" (" + error + ")", isBusy(rc));
    return false;
}

// Tries to bring the file into full use and to write what is pending. `forced` attempts go
// ahead at once, the others only once the retry interval is over.
bool Store::Impl::attempt(bool forced, int waitMs) {
    if (!forced && Clock::now() < nextRetry) return pending.empty();
    if (!db || !writable || reopen) {
        reopen = false;
        const Outcome outcome = openOrMoveAside(waitMs);
        if (outcome.kind != Outcome::Ok) {
            noteTrouble("cannot open \"" + path + "\" (" + oneLine(outcome.reason) + ")", outcome.kind == Outcome::Busy);
            return false;
        }
        if (!writable) {
            noteTrouble("cannot write to \"" + path + "\" (it opens read-only)", false);
            return false;
        }
        if (pending.empty() && !trouble.empty()) {
            log().info("store: \"" + path + "\" can be written again");
            trouble.clear();
        }
    }
    return flushPending(waitMs);
}

Store::Impl::~Impl() {
    if (!pending.empty() && !attempt(true, kLockWaitMs))
        log().error("store: " + std::to_string(pending.size()) + " write" + (pending.size() == 1 ? "" : "s") +
                    " could not be saved to \"" + path + "\" before closing and are lost (" + trouble + ")");
    close();
}

StoreLookup Store::Impl::read(const std::string& key) {
    std::lock_guard lock(mutex);
    if (const auto it = pending.find(key); it != pending.end()) return {it->second, true};
    // A file not in full use is tried again now and then, without waiting on a lock.
    if (!db || !writable || !pending.empty()) attempt(false, 0);
    // No file at all: nothing is saved. A file that cannot be opened: what it holds is not known.
    if (!db) return {std::nullopt, !present(path)};
    if (!hasTable) return {};  // opened read-only and never written
    if (!getStmt) return {std::nullopt, false};
    ResetOnExit reset{getStmt};
    bindText(getStmt, 1, key);
    const int rc = sqlite3_step(getStmt);
    if (rc == SQLITE_ROW) return {decode(getStmt, 0), true};
    if (rc == SQLITE_DONE) return {};
    if (!readFailureLogged) {
        readFailureLogged = true;
        log().warning("store: cannot read from \"" + path + "\" (" + sqlite3_errmsg(db) + ")");
    }
    return {std::nullopt, false};
}

bool Store::Impl::write(const StoreWrites& writes) {
    std::lock_guard lock(mutex);
    for (const auto& [key, value] : writes.items()) pending.insert_or_assign(key, value);
    // After a lock that did not go away, later writes do not wait for it again (flush() and
    // closing do).
    return attempt(true, lastWasBusy ? 0 : kLockWaitMs);
}

Store::Store(const std::string& path) : impl_(std::make_unique<Impl>(path)), path_(path) {
    const Outcome outcome = impl_->openOrMoveAside(kLockWaitMs);
    if (outcome.kind != Outcome::Ok)
        impl_->noteTrouble("cannot open \"" + path + "\" for writing (" + oneLine(outcome.reason) + ")" +
                               (impl_->db ? "; saved values are read" : ""),
                           outcome.kind == Outcome::Busy);
    else if (!impl_->writable)
        impl_->noteTrouble("cannot write to \"" + path + "\" (it opens read-only; saved values are read)", false);
}

Store::~Store() = default;

bool Store::isOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->db && impl_->writable;
}

size_t Store::unsavedWrites() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pending.size();
}

bool Store::flush() {
    std::lock_guard lock(impl_->mutex);
    return impl_->attempt(true, kLockWaitMs);
}

bool Store::tryAgain() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->db && impl_->writable && impl_->pending.empty()) return true;
    return impl_->attempt(false, 0) && impl_->db && impl_->writable;
}

std::optional<StoredValue> Store::get(const std::string& key) const { return impl_->read(key).value; }

StoreLookup Store::lookup(const std::string& key) const { return impl_->read(key); }

bool Store::has(const std::string& key) const { return get(key).has_value(); }

std::int32_t Store::getInt(const std::string& key, std::int32_t fallback) const {
    const auto v = get(key);
    return v && std::holds_alternative<std::int32_t>(*v) ? std::get<std::int32_t>(*v) : fallback;
}

float Store::getFloat(const std::string& key, float fallback) const {
    const auto v = get(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : fallback;
}

std::string Store::getString(const std::string& key, const std::string& fallback) const {
    auto v = get(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(std::move(*v)) : fallback;
}

bool Store::setInt(const std::string& key, std::int32_t value) { return write(StoreWrites().setInt(key, value)); }

bool Store::setFloat(const std::string& key, float value) { return write(StoreWrites().setFloat(key, value)); }

bool Store::setString(const std::string& key, const std::string& value) { return write(StoreWrites().setString(key, value)); }

bool Store::remove(const std::string& key) { return write(StoreWrites().remove(key)); }

bool Store::write(const StoreWrites& writes) { return impl_->write(writes); }

StoreWrites& StoreWrites::setInt(const std::string& key, std::int32_t value) {
    items_.emplace_back(key, StoredValue(std::in_place_type<std::int32_t>, value));
    return *this;
}
StoreWrites& StoreWrites::setFloat(const std::string& key, float value) {
    items_.emplace_back(key, StoredValue(value));
    return *this;
}
StoreWrites& StoreWrites::setString(const std::string& key, const std::string& value) {
    items_.emplace_back(key, StoredValue(value));
    return *this;
}
StoreWrites& StoreWrites::remove(const std::string& key) {
    items_.emplace_back(key, std::nullopt);
    return *this;
}

std::string Store::defaultPath() {
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/hehua/store.db";
    if (const char* home = std::getenv("HOME"); home && home[0]) return std::string(home) + "/.local/share/hehua/store.db";
    return "hehua-store.db";
}

}  // namespace eng
