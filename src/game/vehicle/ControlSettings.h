// The response curves of the controls, held on "Main Camera"; the car uses the wheel and tilt curves.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace rc {

// Maps an input magnitude 0..1 to a steering magnitude: straight lines between keys sorted by
// input, flat beyond the first and last key. An empty curve passes the input through.
class ResponseCurve {
public:
    struct Key {
        float in, out;
    };
    ResponseCurve() = default;
    explicit ResponseCurve(std::vector<Key> keys) : keys_(std::move(keys)) {}
    // Samples f at n + 1 even steps over 0..1.
    template <class F>
    static ResponseCurve Sampled(F&& f, int n) {
        std::vector<Key> keys;
        for (int i = 0; i <= n; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(n);
            keys.push_back({x, f(x)});
        }
        return ResponseCurve(std::move(keys));
    }

    float Evaluate(float in) const;
    const std::vector<Key>& keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

class ControlSettings : public Component {
public:
    // The wheel gives a precise centre and full lock at full turn: half linear, half square,
    // so that small corrections steer gently and a large turn builds quickly.
    static ResponseCurve DefaultWheelCurve();
    // Tilt is noisy and never held perfectly level: a dead zone of 6 % ignores a hand's tremor,
    // then a progressive rise (power 1.6) keeps the first degrees calm and the last ones sharp.
    static ResponseCurve DefaultTiltCurve();

    ResponseCurve FORWARD_CURVE;
    ResponseCurve TURN_CURVE;
    ResponseCurve STRAFE_CURVE;
    ResponseCurve THRUST_CURVE;
    ResponseCurve GYRO_CURVE;
    ResponseCurve TURN_CURVE_STICK;
    ResponseCurve TURN_CURVE_WHEEL = DefaultWheelCurve();
    ResponseCurve TURN_CURVE_TILT = DefaultTiltCurve();
};

}  // namespace rc
