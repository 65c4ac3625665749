#include <store/Store.h>

#include <core/Log.h>
#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <type_traits>
#include <unordered_map>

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

struct Outcome {
    enum Kind { Ok, Damaged, Failed } kind = Ok;
    std::string reason;
};

// The file itself is bad (as opposed to a lock, a full disk or a permission).
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Outcome fromError(sqlite3* db, int rc) {
    return {isDamage(rc) ? Outcome::Damaged : Outcome::Failed, sqlite3_errmsg(db)};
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

}  // namespace

struct Store::Impl {
    std::mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* getStmt = nullptr;
    sqlite3_stmt* putStmt = nullptr;
    sqlite3_stmt* removeStmt = nullptr;
    sqlite3_stmt* allStmt = nullptr;
    // Holds the values when there is no file (db is null).
    std::unordered_map<std::string, StoredValue> memory;
    bool readFailureLogged = false;

    ~Impl() { close(); }

    void close() {
        for (sqlite3_stmt** s : {&getStmt, &putStmt, &removeStmt, &allStmt}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        sqlite3_close(db);
        db = nullptr;
    }

    Outcome open(const std::string& path);
    void fallBackToMemory(const std::string& why);
    std::optional<StoredValue> read(const std::string& path, const std::string& key);
    void write(const std::string& path, const std::string& key, const StoredValue* value);
};

Outcome Store::Impl::open(const std::string& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return {Outcome::Failed, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    // SQLite falls back to read-only without a word; a store that cannot keep writes is no store.
    if (sqlite3_db_readonly(db, "main") == 1) return {Outcome::Failed, "the file is read-only"};
    // Another copy of the game may hold the lock for a moment.
    sqlite3_busy_timeout(db, 2000);

    std::string check;
    if ((rc = run(db, "PRAGMA quick_check", &check)) != SQLITE_OK) return fromError(db, rc);
    if (check != "ok") return {Outcome::Damaged, "quick_check: " + oneLine(check)};
    // Journal mode DELETE rather than WAL: at rest the store is this one file, so moving a
    // damaged store aside is a single rename and no -wal file can be left behind to be replayed
    // into the fresh store. Writes are rare (settings, progress), so the extra syncs per commit
    // cost nothing that matters. synchronous=FULL syncs the journal and then the file itself
    // before a commit returns, so a write survives a power cut, not only a crash.
    if ((rc = run(db, "PRAGMA journal_mode=DELETE")) != SQLITE_OK) return fromError(db, rc);
    if ((rc = run(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fromError(db, rc);

    // An empty file is a new store; any other file must be ours, with our table as we made it.
    std::string schema;
    if ((rc = run(db, "SELECT group_concat(sql, '; ') FROM sqlite_master WHERE type = 'table'", &schema)) != SQLITE_OK)
        return fromError(db, rc);
    if (schema.empty()) {
        if ((rc = run(db, kSchema)) != SQLITE_OK) return fromError(db, rc);
    } else if (schema != kSchema) {
        return {Outcome::Damaged, "unexpected tables: " + oneLine(schema)};
    }

    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&getStmt, "SELECT type, value FROM kv WHERE key = ?1"},
        {&putStmt, "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&removeStmt, "DELETE FROM kv WHERE key = ?1"},
        {&allStmt, "SELECT key, type, value FROM kv"},
    };
    for (const auto& [stmt, sql] : statements)
        if ((rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr)) != SQLITE_OK)
            return fromError(db, rc);
    return {};
}

// Keeps what the file held, so the rest of the run sees the values it saw so far.
void Store::Impl::fallBackToMemory(const std::string& why) {
    memory.clear();
    while (sqlite3_step(allStmt) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(allStmt, 0));
        const auto keySize = static_cast<size_t>(sqlite3_column_bytes(allStmt, 0));
        if (auto value = decode(allStmt, 1)) memory.insert_or_assign(std::string(key ? key : "", keySize), *value);
    }
    close();
    log().error(why);
}

std::optional<StoredValue> Store::Impl::read(const std::string& path, const std::string& key) {
    std::lock_guard lock(mutex);
    if (!db) {
        const auto it = memory.find(key);
        return it == memory.end() ? std::nullopt : std::optional(it->second);
    }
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

void Store::Impl::write(const std::string& path, const std::string& key, const StoredValue* value) {
    std::lock_guard lock(mutex);
    if (db) {
        std::string error;
        {
            sqlite3_stmt* stmt = value ? putStmt : removeStmt;
            ResetOnExit reset{stmt};
            bindText(stmt, 1, key);
            if (value) {
                sqlite3_bind_int(stmt, 2, static_cast<int>(value->index()));
                if (const auto* i = std::get_if<std::int32_t>(value)) sqlite3_bind_int(stmt, 3, *i);
                if (const auto* f = std::get_if<float>(value)) sqlite3_bind_double(stmt, 3, *f);
                if (const auto* s = std::get_if<std::string>(value)) bindText(stmt, 3, *s);
            }
            // In autocommit mode the step is the whole transaction: committed and synced on DONE.
            if (sqlite3_step(stmt) == SQLITE_DONE) return;
            error = sqlite3_errmsg(db);
        }
        fallBackToMemory("store: cannot write to \"" + path + "\" (" + error +
                         "); keeping values in memory for this run");
    }
    if (value)
        memory.insert_or_assign(key, *value);
    else
        memory.erase(key);
}

Store::Store(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path) {
    auto fail = [&](const std::string& reason) {
        impl_->close();
        log().error("store: cannot open \"" + path + "\" (" + reason + "); keeping values in memory for this run");
    };
    std::error_code ec;
    if (const fs::path folder = fs::path(path).parent_path(); !folder.empty()) fs::create_directories(folder, ec);
    if (ec) {
        fail("cannot create its folder: " + ec.message());
        return;
    }

    Outcome outcome = impl_->open(path);
    if (outcome.kind == Outcome::Damaged) {
        impl_->close();
        std::string moved, error;
        if (!moveAside(path, moved, error)) {
            log().error("store: \"" + path + "\" is not a sound database (" + outcome.reason +
                        ") and could not be moved aside (" + error + "); keeping values in memory for this run");
            return;
        }
        log().error("store: \"" + path + "\" is not a sound database (" + outcome.reason + "); moved aside to \"" +
                    moved + "\", starting a fresh store");
        outcome = impl_->open(path);
    }
    if (outcome.kind != Outcome::Ok) fail(outcome.reason);
}

Store::~Store() = default;

bool Store::isOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->db != nullptr;
}

std::optional<StoredValue> Store::get(const std::string& key) const { return impl_->read(path_, key); }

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

void Store::setInt(const std::string& key, std::int32_t value) {
    const StoredValue v(std::in_place_type<std::int32_t>, value);
    impl_->write(path_, key, &v);
}

void Store::setFloat(const std::string& key, float value) {
    const StoredValue v(value);
    impl_->write(path_, key, &v);
}

void Store::setString(const std::string& key, const std::string& value) {
    const StoredValue v(value);
    impl_->write(path_, key, &v);
}

void Store::remove(const std::string& key) { impl_->write(path_, key, nullptr); }

std::string Store::defaultPath() {
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/hehua/store.db";
    if (const char* home = std::getenv("HOME"); home && home[0]) return std::string(home) + "/.local/share/hehua/store.db";
    return "hehua-store.db";
}

}  // namespace eng
