#pragma once
// Log with pluggable sinks. Every line has a level and a text; sinks decide where it goes.
//
// The engine keeps one global log (eng::log()). The console sink is installed by default; the
// runner adds a capture sink only where a console script runs (so it can `expect log`), and a
// file sink can be added from a setting.
#include <cstdio>
#include <deque>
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

/// Keeps the newest lines in memory, a ring of `capacity` lines (older ones are dropped, so a
/// long run stays bounded); tests and the scripting console read them back. Lines are numbered
/// from 0 in the order they came, dropped ones included.
class CaptureSink : public LogSink {
public:
    static constexpr size_t kDefaultCapacity = 4096;
    explicit CaptureSink(size_t capacity = kDefaultCapacity);
    void write(LogLevel level, std::string_view line) override;
    /// The lines kept, oldest first.
    std::vector<std::string> lines() const;
    /// The kept lines numbered `from` or later; `next` is set to the number the next line gets.
    std::vector<std::string> linesSince(size_t from, size_t& next) const;
    /// How many lines came since the beginning (or the last clear), dropped ones included.
    size_t size() const;
    /// How many of them the ring dropped.
    size_t dropped() const;
    size_t capacity() const { return capacity_; }
    /// True when some kept line numbered `from` or later contains `text`.
    bool containsSince(size_t from, std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    size_t capacity_;
    size_t first_ = 0;  // the number of lines_.front()
    std::deque<std::string> lines_;
};

class Log {
public:
    Log();
    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    /// Removes the default console sink (tests keep their output quiet this way).
    void setConsoleEnabled(bool enabled);
    /// The console sink shows lines of this level and above (Info: every line, the default).
    void setConsoleLevel(LogLevel lowest);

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
    LogLevel consoleLevel_ = LogLevel::Info;
    std::vector<std::shared_ptr<LogSink>> sinks_;
    std::set<std::string, std::less<>> said_;
};

/// The engine's log.
Log& log();

}  // namespace eng
