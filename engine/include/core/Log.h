#pragma once
// Log with pluggable sinks. Every line has a level and a text; sinks decide where it goes.
//
// The engine keeps one global log (eng::log()). The console sink is installed by default; the
// headless runner adds a capture sink so scripts can `expect log`, and a file sink can be added
// from a setting.
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

/// A destination for log lines. write() may be called from any thread but never concurrently:
/// the Log serialises calls.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view line) = 0;
};

/// Writes to stderr, prefixed by the level for warnings and errors.
class ConsoleSink : public LogSink {
public:
    void write(LogLevel level, std::string_view line) override;
};

/// Appends to a file; the file is opened once and flushed after every line.
class FileSink : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    bool ok() const { return file_ != nullptr; }
    void write(LogLevel level, std::string_view line) override;

private:
    std::FILE* file_ = nullptr;
};

/// Keeps every line in memory; tests and the scripting console read it back.
class CaptureSink : public LogSink {
public:
    void write(LogLevel level, std::string_view line) override;
    /// Lines captured since the beginning (index 0 is the oldest).
    std::vector<std::string> lines() const;
    size_t size() const;
    /// True when some line at or after index `from` contains `text`.
    bool containsSince(size_t from, std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class Log {
public:
    Log();
    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    /// Removes the default console sink (tests keep their output quiet this way).
    void setConsoleEnabled(bool enabled);

    void write(LogLevel level, std::string_view line);
    void info(std::string_view line) { write(LogLevel::Info, line); }
    void warning(std::string_view line) { write(LogLevel::Warning, line); }
    void error(std::string_view line) { write(LogLevel::Error, line); }

    /// Writes `line` the first time it is asked for in this run, and never again (faults that
    /// would repeat every frame). A new runtime starts a new run: forgetOnce() clears the memory.
    void once(LogLevel level, std::string_view line);
    void forgetOnce();

private:
    std::mutex mutex_;
    std::shared_ptr<LogSink> console_;
    bool consoleEnabled_ = true;
    std::vector<std::shared_ptr<LogSink>> sinks_;
    std::set<std::string, std::less<>> said_;
};

/// The engine's log.
Log& log();

}  // namespace eng
