#include "scene/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng::resources {

namespace fs = std::filesystem;

namespace {
std::string& rootFolder() {
    static std::string r = "assets";
    return r;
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
    return full.string();
}

std::optional<std::string> readText(const std::string& relative, std::string& error) {
    auto full = resolve(relative, error);
    if (!full) return std::nullopt;
    std::error_code ec;
    if (fs::is_directory(*full, ec)) {
        error = "asset \"" + relative + "\" is a folder, not a file";
        return std::nullopt;
    }
    std::ifstream in(*full, std::ios::binary);
    if (!in) {
        error = "asset \"" + relative + "\" is missing";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace eng::resources
