// Number texts of the mission screens: fixed decimals, as the HUD and the dialogs print them.
#pragma once

#include <cstdio>
#include <string>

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

}  // namespace rc
