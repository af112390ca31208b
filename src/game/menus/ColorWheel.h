// The garage's colour wheel: hue around the circle, saturation outwards, full brightness.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"

namespace rc {

struct ColorWheel {
    // Side of the picture the garage samples; a pick maps onto 0..kSize-1 on each axis.
    static constexpr int kSize = 281;

    // Opaque inside the circle, transparent outside; red at the right, hue growing anticlockwise.
    static TexturePtr Make(int size = kSize);
    static Color HsvToRgb(float h, float s, float v);
};

}  // namespace rc
