#include "game/core/Param2Point.h"

#include <algorithm>

namespace rc {

void Param2Point::calculParam(const Vector3& p1, const Vector3& p2, float initAngle) {
    vDiff = p2 - p1;
    distanceXZ = std::sqrt(vDiff.x * vDiff.x + vDiff.z * vDiff.z);
    distanceY = vDiff.y;
    if (distanceXZ == 0.0f) {
        angleXZ = 0;
        angleXY = 0;
        return;
    }
    // Compass bearing: 0 along +z, clockwise towards +x.
    float b;
    if (vDiff.x != 0.0f) {
        // Rounding can push the cosine a hair past 1 when x is tiny next to z.
        b = std::acos(std::clamp(vDiff.z / distanceXZ, -1.0f, 1.0f)) * 57.29578f;
    } else {
        b = vDiff.z <= 0.0f ? 180.0f : 0.0f;
    }
    if (vDiff.x < 0.0f) b = 360.0f - b;
    float d = b - initAngle;
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    angleXZ = d;
    angleXY = -std::atan(distanceY / distanceXZ) * 57.29578f;
}

}  // namespace rc
