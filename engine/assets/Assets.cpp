#include "assets/Assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace eng::assets {

namespace fs = std::filesystem;

namespace {
std::string& rootFolder() {
    static std::string r = "assets";
    return r;
}

// What a file that is neither a folder nor a regular file is, for a message; reading one (a
// named pipe, a device) could wait for ever or never end.
const char* specialKind(fs::file_type type) {
    switch (type) {
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::character:
    case fs::file_type::block: return "a device";
    default: return "not a regular file";
    }
}
fs::file_type typeOf(mode_t mode) {
    if (S_ISFIFO(mode)) return fs::file_type::fifo;
    if (S_ISSOCK(mode)) return fs::file_type::socket;
    if (S_ISCHR(mode)) return fs::file_type::character;
    if (S_ISBLK(mode)) return fs::file_type::block;
    return fs::file_type::unknown;
}
}  // namespace

void setRoot(const std::string& folder) { rootFolder() = folder; }
const std::string& root() { return rootFolder(); }

std::optional<std::string> resolve(const std::string& relative, std::string& error) {
    if (relative.empty()) {
        error = "empty asset path";
        return std::nullopt;
    }
    const fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name()) {
        error = "asset path \"" + relative + "\" must be relative to the asset folder";
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::path(root()), ec);
    if (ec) {
        error = "asset folder \"" + root() + "\" cannot be read: " + ec.message();
        return std::nullopt;
    }
    // weakly_canonical follows links only as far as the path exists and folds the rest
    // lexically, so "missing/../link" would keep a link to the outside unresolved. Folding ".."
    // first leaves no missing folder before an existing link; then every link is followed and
    // a path that leaves the folder in any way ends up outside `base`.
    const fs::path full = fs::weakly_canonical(base / rel.lexically_normal(), ec);
    if (ec) {
        error = "asset path \"" + relative + "\": " + ec.message();
        return std::nullopt;
    }
    auto b = base.begin(), f = full.begin();
    for (; b != base.end(); ++b, ++f)
        if (f == full.end() || *b != *f) {
            error = "asset path \"" + relative + "\" leads outside the asset folder";
            return std::nullopt;
        }
    if (const auto type = fs::status(full, ec).type();
        !ec && type != fs::file_type::regular && type != fs::file_type::directory && type != fs::file_type::not_found) {
        error = "asset \"" + relative + "\" is " + specialKind(type) + ", not a file";
        return std::nullopt;
    }
    return full.string();
}

std::optional<std::string> readText(const std::string& relative, std::string& error) {
    auto full = resolve(relative, error);
    if (!full) return std::nullopt;
    // Opened without waiting (a named pipe put there after the check would otherwise block the
    // open), then checked on the open file itself.
    const int fd = ::open(full->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? "asset \"" + relative + "\" is missing"
                                : "asset \"" + relative + "\" cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = "asset \"" + relative + "\" cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "asset \"" + relative + "\" is a folder, not a file";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "asset \"" + relative + "\" is " + specialKind(typeOf(st.st_mode)) + ", not a file";
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            return text;
        } else if (errno != EINTR) {
            error = "asset \"" + relative + "\" cannot be read: " + std::strerror(errno);
            return std::nullopt;
        }
    }
}

}  // namespace eng::assets
