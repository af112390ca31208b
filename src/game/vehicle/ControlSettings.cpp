/*
 * Evaluates piecewise-linear response curves and builds the two default steering curves, one
 * sampled from a formula and one from explicit keys.
 */
#include "game/vehicle/ControlSettings.h"

#include <cmath>

#include "engine/core/Math.h"

namespace rc {

float ResponseCurve::Evaluate(float in) const {
    if (keys_.empty()) return in;
    if (in <= keys_.front().in) return keys_.front().out;
    if (in >= keys_.back().in) return keys_.back().out;
    // Finds the first key at or above the input and interpolates from the key before it, which is
    // why the keys must be sorted.
    for (size_t i = 1; i < keys_.size(); ++i) {
        const Key& b = keys_[i];
        if (in > b.in) continue;
        const Key& a = keys_[i - 1];
        const float span = b.in - a.in;
        return span > 0 ? a.out + (b.out - a.out) * (in - a.in) / span : b.out;
    }
    return keys_.back().out;
}

ResponseCurve ControlSettings::DefaultWheelCurve() {
    // Half input gives 0.25 + 0.125 = 0.375.
    return ResponseCurve::Sampled([](float x) { return 0.5f * x + 0.5f * x * x; }, 16);
}

ResponseCurve ControlSettings::DefaultTiltCurve() {
    constexpr float dead = 0.06f;
    constexpr int n = 20;
    // This key and the loop's first one, at 0.06, both output 0, which makes the flat dead zone.
    std::vector<ResponseCurve::Key> keys{{0, 0}};
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / n;
        keys.push_back({dead + (1 - dead) * t, std::pow(t, 1.6f)});
    }
    return ResponseCurve(std::move(keys));
}

}  // namespace rc
