/*
 * Sends each log line to the console and to the added sinks while holding one lock. The console
 * switch and level filter the console alone; added sinks receive lines of all levels. CaptureSink
 * has its own lock as well, so its lines can be read while others are being written. Since sinks
 * run under the log's lock, a sink must not write to the log itself.
 */
#include "core/Log.h"

#include <algorithm>

namespace eng {

void ConsoleSink::write(LogLevel level, std::string_view line) {
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

// A failed open leaves file_ null, and write then drops its lines silently. Append mode keeps what
// the file already held.
FileSink::FileSink(const std::string& path) { file_ = std::fopen(path.c_str(), "a"); }

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::write(LogLevel level, std::string_view line) {
    if (!file_) return;
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(file_, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    std::fflush(file_);
}

CaptureSink::CaptureSink(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

void CaptureSink::write(LogLevel, std::string_view line) {
    std::lock_guard lock(mutex_);
    // When full, the oldest line goes and first_ moves up, so the rest keep their position
    // numbers: with capacity 3, after five writes first_ is 2 and positions 2 to 4 are held.
    if (lines_.size() == capacity_) {
        lines_.pop_front();
        ++first_;
    }
    lines_.emplace_back(line);
}

std::vector<std::string> CaptureSink::lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

std::vector<std::string> CaptureSink::linesSince(size_t from, size_t& next) const {
    std::lock_guard lock(mutex_);
    next = first_ + lines_.size();
    // With positions 2 to 4 held, from = 3 skips one line and next is 5; from = 0 starts at the
    // oldest held, and from = 9 gives nothing.
    const size_t skip = from > first_ ? std::min(from - first_, lines_.size()) : 0;
    return {lines_.begin() + static_cast<long>(skip), lines_.end()};
}

size_t CaptureSink::size() const {
    std::lock_guard lock(mutex_);
    return first_ + lines_.size();
}

size_t CaptureSink::dropped() const {
    std::lock_guard lock(mutex_);
    return first_;
}

bool CaptureSink::containsSince(size_t from, std::string_view text) const {
    std::lock_guard lock(mutex_);
    const size_t skip = from > first_ ? std::min(from - first_, lines_.size()) : 0;
    for (size_t i = skip; i < lines_.size(); ++i)
        if (lines_[i].find(text) != std::string::npos) return true;
    return false;
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    // Numbering starts over, so positions taken before a clear no longer match.
    first_ = 0;
}

Log::Log() : console_(std::make_shared<ConsoleSink>()) {}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(mutex_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void Log::setConsoleEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    consoleEnabled_ = enabled;
}

void Log::setConsoleLevel(LogLevel lowest) {
    std::lock_guard lock(mutex_);
    consoleLevel_ = lowest;
}

void Log::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    if (consoleEnabled_ && level >= consoleLevel_) console_->write(level, line);
    for (auto& s : sinks_) s->write(level, line);
}

void Log::once(LogLevel level, std::string_view line) {
    {
        // The lock ends before write, which takes the same mutex. Only the text is the key, so a
        // repeat at another level is dropped too.
        std::lock_guard lock(mutex_);
        if (!said_.emplace(line).second) return;
    }
    write(level, line);
}

void Log::forgetOnce() {
    std::lock_guard lock(mutex_);
    said_.clear();
}

Log& log() {
    static Log instance;
    return instance;
}

}  // namespace eng
