#pragma once
// The durable key-value store: integer, float and string values by key, on one SQLite file.
//
// A write that returns true is committed and synced, so it is there on the next start even if
// the process is killed or the power fails right after. A write the file cannot take now (a
// full disk, a read-only file system, another copy of the game holding the lock) returns false
// and is kept in memory: reads see it, and it is written by the next write that succeeds, by
// flush() or at close; the store logs one line when the trouble starts and one when it ends.
// Saved values are read wherever the file can be read, even when it cannot be written.
// Keys and values only ever travel as bound parameters of prepared statements; nothing a
// caller passes can change what SQL runs. A file that is not a sound database is moved aside
// (renamed, with a log line naming both paths) and a fresh store is made; an existing file is
// never silently overwritten. The rows of a file moved aside that can still be read are copied
// into the fresh store.
// A store path that is a symlink is followed only to a file in the same folder; any other is
// refused (its target is neither read nor written).
//
//     eng::Store store(eng::Store::defaultPath());
//     const eng::StoreLookup coins = store.lookup("jb");
//     if (!coins.known) { /* the file cannot be read now: keep the default, write nothing over it */ }
//     eng::StoreWrites save;
//     save.setInt("jb", 500).setString("P_Name", "小莲");
//     store.write(save);  // both are in the file after a kill, or neither
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/World.h"

namespace eng {

class Console;

/// A stored value as read back: which type it was written with, and the value.
using StoredValue = std::variant<std::int32_t, float, std::string>;

/// What a read found. `known` is false when the saved values cannot be read now (another
/// program holds the file locked against readers, or it cannot be opened at all): `value` is
/// then empty and says nothing of what is saved, so a caller must not write a default over it.
struct StoreLookup {
    std::optional<StoredValue> value;
    bool known = true;
};

/// Writes that go to the file as one transaction: after a crash or a kill, all of them are
/// there or none. Later writes to the same key replace earlier ones.
class StoreWrites {
public:
    StoreWrites& setInt(const std::string& key, std::int32_t value);
    StoreWrites& setFloat(const std::string& key, float value);
    StoreWrites& setString(const std::string& key, const std::string& value);
    StoreWrites& remove(const std::string& key);
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    /// Key and value (nothing: removed), in the order they were added.
    const std::vector<std::pair<std::string, std::optional<StoredValue>>>& items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::optional<StoredValue>>> items_;
};

/// A store takes part in a world as a module with no frame hooks, so that components reach it
/// as world().module<Store>(); the runtime adds it (Runtime::useStore) and it outlives the world.
class Store : public FrameModule {
public:
    /// Opens (or creates) the store at `path`; the folder is created when missing.
    explicit Store(const std::string& path);
    ~Store() override;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    /// True when the file is open for writing. False when it could not be made, is read-only
    /// or was locked (the store keeps unsaved writes in memory and tries again).
    bool isOpen() const;
    /// Writes made that are not yet in the file.
    size_t unsavedWrites() const;
    /// Tries now (waiting up to two seconds for a lock) to write what is unsaved; true when
    /// nothing is left unsaved.
    bool flush();
    /// Tries again, without waiting on a lock and at most once a second, to open the file for
    /// writing and to write what is unsaved; true when it is open for writing and nothing is
    /// left unsaved. Cheap enough to call every frame.
    bool tryAgain();
    const std::string& path() const { return path_; }

    /// Reads a value; a missing key or a value of another type gives `fallback`.
    std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    /// The stored value with its type, or nothing for a missing key.
    std::optional<StoredValue> get(const std::string& key) const;
    bool has(const std::string& key) const;
    /// The stored value, and whether the read could see the saved values at all.
    StoreLookup lookup(const std::string& key) const;

    /// Writes a value, replacing whatever the key held (of any type). True when it (and every
    /// earlier unsaved write) is durable on return; false when it is kept in memory for now.
    bool setInt(const std::string& key, std::int32_t value);
    bool setFloat(const std::string& key, float value);
    bool setString(const std::string& key, const std::string& value);
    bool remove(const std::string& key);
    /// Writes all of `writes` in one transaction; true when they are durable on return.
    bool write(const StoreWrites& writes);

    /// The store's default place: $XDG_DATA_HOME/hehua/store.db, else ~/.local/share/hehua/store.db.
    static std::string defaultPath();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

/// The store's console extension: `store get KEY`, `store set KEY int|float|string VALUE`,
/// `store del KEY` and `expect store KEY OP VALUE`, on the store of the console's world.
void installStoreConsole(Console& console);

}  // namespace eng
