// The store's file: whatever bytes are found where the store lives, opening, reading and
// writing never crash, and a write that reports success reads back (also after reopening).
//
// Two kinds of input:
//   - bytes taken as the whole file;
//   - "FLIP" followed by flips over a real store file (one the store wrote, with values of
//     every type): each flip is three bytes, a 16-bit little-endian offset (taken modulo the
//     file's size) and a mask XORed into the byte there. A damaged store is mostly a sound
//     one with a few bits wrong, which random bytes almost never are.
// FUZZ_DUMP_BASE=PATH writes the real store file to PATH (to make corpus inputs by hand).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"
#include "store/Store.h"

namespace {
namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A real store file, made once: the game's keys, values of every type, a few pages of rows.
const std::string& baseStore() {
    static const std::string bytes = [] {
        const fs::path folder = fuzz::scratch() / "base";
        fs::create_directories(folder);
        const std::string file = (folder / "store.db").string();
        {
            eng::Store store(file);
            eng::StoreWrites w;
            w.setString("P_Name", "小莲").setInt("jb", 500).setInt("Scene_kf_Cs", 9).setFloat("Scene_kf_timezk", 30.0f);
            w.setInt("Scene_kf_Fuhuocs", 2).setInt("Language", 3);
            for (int i = 0; i < 40; ++i) w.setString("row " + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
            store.write(w);
            store.remove("row 3");
        }
        std::string b = readAll(file);
        if (const char* dump = std::getenv("FUZZ_DUMP_BASE")) std::ofstream(dump, std::ios::binary) << b;
        return b;
    }();
    return bytes;
}

std::string fileFor(const std::uint8_t* data, size_t size) {
    if (size < 4 || std::memcmp(data, "FLIP", 4) != 0) return fuzz::text(data, size);
    std::string bytes = baseStore();
    for (size_t at = 4; at + 3 <= size; at += 3) {
        const size_t offset = (static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8) % bytes.size();
        bytes[offset] = static_cast<char>(bytes[offset] ^ static_cast<char>(data[at + 2]));
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string bytes = fileFor(data, size);
    const fs::path folder = fuzz::scratch() / "store";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const std::string file = (folder / "store.db").string();
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bool saved = false;
    {
        eng::Store store(file);
        for (const char* key : {"jb", "P_Name", "Scene_kf_timezk", "Language", "row 7", ""}) (void)store.lookup(key);
        eng::StoreWrites w;
        w.setString("fuzz", "value").setInt("jb", 501).setFloat("Scene_kf_timezk", 29.5f);
        saved = store.write(w);
        if (store.getString("fuzz") != "value" || store.getInt("jb") != 501) std::abort();
        store.remove("P_Name");
    }
    if (saved) {
        eng::Store reopened(file);
        if (reopened.getString("fuzz") != "value" || reopened.getInt("jb") != 501) std::abort();
    }
    return 0;
}
