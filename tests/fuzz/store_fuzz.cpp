// The store's file: whatever bytes are found where the store lives, opening, reading and
// writing never crash, and a write that reports success reads back.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "FuzzSupport.h"
#include "store/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    namespace fs = std::filesystem;
    const fs::path folder = fuzz::scratch() / "store";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    std::ofstream(folder / "store.db", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        eng::Store store((folder / "store.db").string());
        for (const char* key : {"jb", "P_Name", "Scene_kf_timezk", "Language", ""}) (void)store.get(key);
        const bool saved = store.setString("fuzz", "value");
        if (store.getString("fuzz") != "value") std::abort();
        (void)saved;
        store.remove("jb");
    }
    return 0;
}
