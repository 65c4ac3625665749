#pragma once
// What the fuzz targets share: a quiet log and a scratch folder for the run.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/Log.h"

namespace fuzz {

// The log says nothing (a fuzzer runs millions of inputs; faults show as crashes), unless
// FUZZ_LOG is set in the environment, to see what an input does.
inline void quietLog() {
    static const bool done = [] {
        if (!std::getenv("FUZZ_LOG")) eng::log().setConsoleEnabled(false);
        return true;
    }();
    (void)done;
}

// A folder of this process's own, removed at exit.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hehua-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return std::filesystem::path(tmpl);
    }();
    return path;
}

inline std::string text(const std::uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace fuzz
