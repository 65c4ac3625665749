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
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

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

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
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

    Outcome openOnce(int waitMs);
    Outcome open(int waitMs);
    Outcome openOrMoveAside(int waitMs);
    bool attempt(bool forced, int waitMs);
    bool flushPending(int waitMs);
    void noteTrouble(const std::string& what, bool busy);
    std::optional<StoredValue> read(const std::string& key);
    bool write(const std::string& key, std::optional<StoredValue> value);
};

Outcome Store::Impl::openOnce(int waitMs) {
    close();
    std::error_code ec;
    if (const fs::path folder = fs::path(path).parent_path(); !folder.empty()) fs::create_directories(folder, ec);
    if (ec) return {Outcome::Failed, "cannot create its folder: " + ec.message()};

    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    writable = rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 0;
    std::string readOnlyWhy;
    if (!writable) {
        readOnlyWhy = rc != SQLITE_OK ? (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) : "the file is read-only";
        close();
    }

    // Read what can be read: the saved values, even where no write can be made. A file in
    // write-ahead-log mode on a read-only file system can be read only as unchanging.
    std::string check;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        if (!writable) {
            close();
            if (!present(path)) return {Outcome::Failed, readOnlyWhy};
            rc = sqlite3_open_v2(fileUri(path, query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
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
    const char* const schemaSql = "SELECT group_concat(sql, '; ') FROM sqlite_master WHERE type = 'table'";
    std::string schema;
    if ((rc = run(db, schemaSql, &schema)) != SQLITE_OK) return fromError(db, rc);
    if (!schema.empty() && schema != kSchema) return {Outcome::Damaged, "unexpected tables: " + oneLine(schema)};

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
        if ((rc = run(db, schemaSql, &schema)) != SQLITE_OK) return fromError(db, rc);
    }
    if (schema.empty()) return {};  // read-only and never written: nothing saved yet
    if (schema != kSchema) return {Outcome::Damaged, "unexpected tables: " + oneLine(schema)};
    hasTable = true;

    std::vector<std::pair<sqlite3_stmt**, const char*>> statements = {
        {&getStmt, "SELECT type, value FROM kv WHERE key = ?1"}};
    if (writable) {
        statements.push_back({&putStmt, "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                                        "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"});
        statements.push_back({&removeStmt, "DELETE FROM kv WHERE key = ?1"});
    }
    for (const auto& [stmt, sql] : statements)
        if ((rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr)) != SQLITE_OK)
            return fromError(db, rc);
    return {};
}

// Some lock waits end at once with SQLITE_BUSY without calling the busy handler (a second
// copy switching the journal mode, for one): those are tried again until the wait is over.
Outcome Store::Impl::open(int waitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        Outcome outcome = openOnce(static_cast<int>(std::max<long long>(left, 0)));
        if (outcome.kind != Outcome::Busy || Clock::now() >= deadline) {
            if (outcome.kind != Outcome::Ok) close();
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Outcome Store::Impl::openOrMoveAside(int waitMs) {
    Outcome outcome = open(waitMs);
    if (outcome.kind != Outcome::Damaged) return outcome;
    std::string moved, error;
    if (!moveAside(path, moved, error))
        return {Outcome::Failed, "not a sound database (" + outcome.reason + ") and it could not be moved aside (" +
                                     error + ")"};
    log().error("store: \"" + path + "\" is not a sound database (" + outcome.reason + "); moved aside to \"" +
                moved + "\", starting a fresh store");
    return open(waitMs);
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
            noteTrouble("cannot open \"" + path + "\" (" + outcome.reason + ")", outcome.kind == Outcome::Busy);
            return false;
        }
        if (!writable) {
            noteTrouble("cannot write to \"" + path + "\" (it opens read-only)", false);
            return false;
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

std::optional<StoredValue> Store::Impl::read(const std::string& key) {
    std::lock_guard lock(mutex);
    if (const auto it = pending.find(key); it != pending.end()) return it->second;
    // A file not in full use is tried again now and then, without waiting on a lock.
    if (!db || !writable || !pending.empty()) attempt(false, 0);
    if (!db || !hasTable) return std::nullopt;
    ResetOnExit reset{getStmt};
    bindText(getStmt, 1, key);
    const int rc = sqlite3_step(getStmt);
    if (rc == SQLITE_ROW) return decode(getStmt, 0);
    if (rc != SQLITE_DONE && !readFailureLogged) {
        readFailureLogged = true;
        log().warning("store: cannot read from \"" + path + "\" (" + sqlite3_errmsg(db) + ")");
    }
    return std::nullopt;
}

bool Store::Impl::write(const std::string& key, std::optional<StoredValue> value) {
    std::lock_guard lock(mutex);
    pending.insert_or_assign(key, std::move(value));
    // After a lock that did not go away, later writes do not wait for it again (flush() and
    // closing do).
    return attempt(true, lastWasBusy ? 0 : kLockWaitMs);
}

Store::Store(const std::string& path) : impl_(std::make_unique<Impl>(path)), path_(path) {
    const Outcome outcome = impl_->openOrMoveAside(kLockWaitMs);
    if (outcome.kind != Outcome::Ok)
        impl_->noteTrouble("cannot open \"" + path + "\" (" + outcome.reason + ")", outcome.kind == Outcome::Busy);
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

std::optional<StoredValue> Store::get(const std::string& key) const { return impl_->read(key); }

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

bool Store::setInt(const std::string& key, std::int32_t value) {
    return impl_->write(key, StoredValue(std::in_place_type<std::int32_t>, value));
}

bool Store::setFloat(const std::string& key, float value) { return impl_->write(key, StoredValue(value)); }

bool Store::setString(const std::string& key, const std::string& value) { return impl_->write(key, StoredValue(value)); }

bool Store::remove(const std::string& key) { return impl_->write(key, std::nullopt); }

std::string Store::defaultPath() {
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/hehua/store.db";
    if (const char* home = std::getenv("HOME"); home && home[0]) return std::string(home) + "/.local/share/hehua/store.db";
    return "hehua-store.db";
}

}  // namespace eng
