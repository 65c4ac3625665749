// The translation table: any text is read into rows or reported, never a crash; every kept row
// has its key in cell 1.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "gamestate/Language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::quietLog();
    Language table;
    table.addTable(fuzz::text(data, size), "fuzz.csv");
    for (const auto& [key, cells] : table.dicLan)
        if (cells.size() < 2 || cells[1] != key || table.Getstring(key, 1) != key) std::abort();
    return 0;
}
