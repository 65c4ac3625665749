#include "core/Log.h"

#include <algorithm>

namespace eng {

void ConsoleSink::write(LogLevel level, std::string_view line) {
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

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

void CaptureSink::write(LogLevel, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> CaptureSink::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

size_t CaptureSink::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

bool CaptureSink::containsSince(size_t from, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].find(text) != std::string::npos) return true;
    return false;
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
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

void Log::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    if (consoleEnabled_) console_->write(level, line);
    for (auto& s : sinks_) s->write(level, line);
}

void Log::once(LogLevel level, std::string_view line) {
    {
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
