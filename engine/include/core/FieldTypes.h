#pragma once
// Field types of their own that classes bind like any other (Bind.h converts them):
//
//   Colour8 tint;                        // scene file [255, 128, 0] or [255, 128, 0, 64]
//   Curve fade;                          // scene file [[0, 1, 0, 0], [2, 0, -1, 0]]
//   AssetRef<Texture2D> picture;         // scene file "textures/coin.png"
//   Quat turn;                           // scene file [0, 90, 0] (Euler degrees) or {"quaternion": [x, y, z, w]}
//
// docs/scene-format.md lists how each is written and what the console shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Math.h"

namespace eng {

/// The rotation of a quaternion written (x, y, z, w), normalised; nothing when its length is
/// zero or not finite.
std::optional<Quat> quaternionOf(const Vec4& xyzw);

/// A colour of four 8-bit channels. The console shows it as (r, g, b, a) in 0..255.
struct Colour8 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Colour8&) const = default;
    Vec4 toVec4() const { return Vec4(r, g, b, a) / 255.0f; }
};

/// One key of a curve: at `time` the curve passes `value` with slope `in` from the left and
/// `out` to the right.
struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float in = 0.0f;
    float out = 0.0f;
    bool operator==(const CurveKey&) const = default;
};

/// A curve of cubic Hermite segments between keys in increasing time. Before the first key it
/// holds the first value, after the last the last value. A curve read from a file or set from
/// the console has at least one key, and its times rise strictly.
struct Curve {
    std::vector<CurveKey> keys;
    float evaluate(float time) const;
    /// "" when the keys make a curve, else what is wrong with them ("no keys", "key 2 at 0.5
    /// comes after 1.0: keys are in increasing time").
    static std::string problemWith(const std::vector<CurveKey>& keys);
    bool operator==(const Curve&) const = default;
};

/// How an asset kind is read by path: `T::load(path, error)`, unless the kind's module gives
/// its own cache (render/Texture.h does for textures).
template <class T>
struct AssetLoader {
    static std::shared_ptr<T> load(const std::string& path, std::string& error) { return T::load(path, error); }
};

/// An asset named by its path inside the asset folder, resolved through its kind's loader when
/// it is first used. An empty path is no asset.
template <class T>
struct AssetRef {
    std::string path;
    AssetRef() = default;
    explicit AssetRef(std::string p) : path(std::move(p)) {}
    std::shared_ptr<T> get(std::string& error) const {
        if (path.empty()) return nullptr;
        if (!cached_ || cachedPath_ != path) {
            cached_ = AssetLoader<T>::load(path, error);
            cachedPath_ = path;
        }
        return cached_;
    }
    bool operator==(const AssetRef& o) const { return path == o.path; }

private:
    mutable std::shared_ptr<T> cached_;
    mutable std::string cachedPath_;
};

}  // namespace eng
