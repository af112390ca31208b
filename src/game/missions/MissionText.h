// Number texts of the mission screens: fixed decimals, as the HUD and the dialogs print them.
#pragma once

#include <cstdio>
#include <string>

namespace rc {

// value with exactly `decimals` decimals, rounded to the nearest.
inline std::string FixedText(float value, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    return buf;
}

// The same into a caller's buffer, for texts rebuilt every frame.
inline void AppendFixed(std::string& out, float value, int decimals) {
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    if (n > 0) out.append(buf, static_cast<size_t>(n));
}

}  // namespace rc
