#pragma once
// A seedable random source. The world owns one; a run seeded the same way repeats itself.
#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    explicit Random(std::uint32_t seed = 12345u) : engine_(seed) {}
    void seed(std::uint32_t s) { engine_.seed(s); }
    /// Uniform in [0, 1).
    float value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine_); }
    /// Uniform in [lo, hi] for floats.
    float range(float lo, float hi) { return lo + (hi - lo) * value(); }
    /// Uniform in [lo, hi) for integers; lo when the range is empty.
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        return std::uniform_int_distribution<int>(lo, hi - 1)(engine_);
    }

private:
    std::mt19937 engine_;
};

}  // namespace eng
