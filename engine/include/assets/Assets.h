#pragma once
// Resources by path, confined to the asset folder.
//
// Paths are relative to the asset folder ("templates/Bullet.json"). An absolute path, a ".."
// that climbs out of the folder, or a link that leads outside it is refused with an error
// naming the path; nothing outside the folder is ever read.
#include <optional>
#include <string>

namespace eng {

namespace assets {
/// The asset folder every path is read from (set by the application at start).
void setRoot(const std::string& folder);
const std::string& root();
/// The full path of `relative` inside the asset folder, or nothing with `error` set.
std::optional<std::string> resolve(const std::string& relative, std::string& error);
/// The whole text of an asset, or nothing with `error` set.
std::optional<std::string> readText(const std::string& relative, std::string& error);
}  // namespace assets

}  // namespace eng
