#pragma once
// Reaching parts of the game by class name through reflection (Player._Player, Bos._bos, a
// panel's component), so that a call into a part that is not there yet reports once and does
// nothing, and works as soon as that part registers its class.
#include <optional>
#include <string>
#include <vector>

#include "core/Value.h"

namespace eng {
class Component;
class SceneObject;
}  // namespace eng

namespace byname {

/// The component held in the static field `field` of the class `cls`, or nullptr.
eng::Component* instance(const std::string& cls, const std::string& field);
/// Reads `cls.field` then the fields of `path` below it (records and components alike).
std::optional<eng::Value> read(const std::string& cls, const std::string& field, const std::vector<std::string>& path);
/// Calls `method` on `target`. When the target is missing or the call cannot be made, logs one
/// line (once per distinct line) naming `who`, and returns nothing.
std::optional<eng::Value> call(eng::Component* target, const std::string& who, const std::string& method,
                               const eng::ValueList& args = {});
/// Calls `method` on the component of kind `kind` on `object` (a panel whose component comes later).
std::optional<eng::Value> callOn(eng::SceneObject* object, const std::string& kind, const std::string& who,
                                 const std::string& method, const eng::ValueList& args = {});
/// Logs `line` the first time it is seen.
void reportOnce(const std::string& line);

}  // namespace byname
