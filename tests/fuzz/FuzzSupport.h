#pragma once
// What the fuzz targets share: a quiet log and a scratch folder for the run.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <cerrno>
#include <csignal>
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

// A folder of this process's own ("hehua-fuzz-PID-XXXXXX"), removed at exit. A fuzzer that ends
// on a crash, a timeout or a signal never gets there: the folders of processes that are gone
// are removed when the next one starts.
inline void removeScratchOfGoneProcesses() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("hehua-fuzz-", 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + 11, nullptr, 10);
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
}

inline const std::filesystem::path& scratch() {
    static const std::filesystem::path path = [] {
        removeScratchOfGoneProcesses();
        std::string tmpl = (std::filesystem::temp_directory_path() /
                            ("hehua-fuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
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
