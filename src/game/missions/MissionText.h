// Number texts of the mission screens: fixed decimals, as the HUD and the dialogs print them.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace rc {

// value with exactly `decimals` decimals, rounded to the nearest; a value that rounds to zero
// prints without a sign (a car creeping backwards shows "0 km/h", not "-0 km/h").
inline int PrintFixed(char (&buf)[48], float value, int decimals) {
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    if (n > 1 && buf[0] == '-') {
        bool zero = true;
        for (int i = 1; i < n; ++i) zero = zero && (buf[i] == '0' || buf[i] == '.');
        if (zero) {
            for (int i = 0; i < n; ++i) buf[i] = buf[i + 1];
            --n;
        }
    }
    return n;
}

inline std::string FixedText(float value, int decimals) {
    char buf[48];
    const int n = PrintFixed(buf, value, decimals);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The same into a caller's buffer, for texts rebuilt every frame.
inline void AppendFixed(std::string& out, float value, int decimals) {
    char buf[48];
    const int n = PrintFixed(buf, value, decimals);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
}

// A number label drawn every frame (the HUD's speed), printed again only when its text changes.
// The text at `decimals` decimals is a function of value x 10^decimals rounded to a whole number
// the way printf rounds (the current rounding mode, as nearbyint): with a float's 24 bits and
// 10^12 at most, that product is exact in a double, so equal keys mean equal texts (a zero of
// either sign prints as "0" all the same).
class FixedTextCache {
public:
    explicit FixedTextCache(std::string_view suffix = {}) : suffix_(suffix) {}

    // AppendFixed(value, decimals) followed by the suffix.
    const std::string& Text(float value, int decimals) {
        const bool keyed = decimals >= 0 && decimals <= kMaxDecimals;
        const double key = keyed ? std::nearbyint(static_cast<double>(value) * kScale[decimals]) : NAN;
        if (!(keyed && decimals == decimals_ && key == key_)) {
            text_.clear();
            AppendFixed(text_, value, decimals);
            text_ += suffix_;
            decimals_ = decimals;
            key_ = key;  // NaN (a NaN value, or too many decimals) never matches: printed every time
        }
        return text_;
    }

private:
    static constexpr int kMaxDecimals = 12;
    static constexpr double kScale[kMaxDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,
                                                        1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    std::string suffix_;
    std::string text_;
    int decimals_ = -1;
    double key_ = NAN;
};

}  // namespace rc
