/*
 * Make fills a square picture by turning each pixel's angle into a hue and its distance from the
 * centre into a saturation for HsvToRgb.
 */
#include "game/menus/ColorWheel.h"

#include <cmath>

namespace rc {

Color ColorWheel::HsvToRgb(float h, float s, float v) {
    // Wraps any hue into one turn, so -0.25 becomes 0.75. A tiny negative hue can round to exactly
    // 1, which the remainder below brings back to sector 0, red.
    h = h - std::floor(h);
    const float x = h * 6.0f;
    const int sector = static_cast<int>(x) % 6;
    const float f = x - std::floor(x);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

TexturePtr ColorWheel::Make(int size) {
    auto tex = std::make_shared<Texture2D>(size, size, "ColorWheel");
    // Size must be at least 2, as this is a divisor. For 281 it is 140, a whole pixel, so the
    // exact centre is white.
    const float c = static_cast<float>(size - 1) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) - c) / c;
            const float dy = (c - static_cast<float>(y)) / c;  // rows run downwards
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 1.0f) {
                tex->SetPixel(x, y, Color::clear());
                continue;
            }
            const float hue = std::atan2(dy, dx) / (2.0f * Mathf::PI);
            tex->SetPixel(x, y, HsvToRgb(hue, r, 1.0f));
        }
    }
    return tex;
}

}  // namespace rc
