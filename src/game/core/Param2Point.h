// Bearing, elevation and horizontal distance from one point to another; one per user, reused every frame.
#pragma once

#include <cmath>

#include "engine/core/Math.h"

namespace rc {

class Param2Point {
public:
    Param2Point() = default;

    // Degrees to turn from the heading to face the target, in (-180, 180]: negative is left.
    float angleXZ = 0;
    // Degrees of elevation; positive when the target is below.
    float angleXY = 0;
    float distanceXZ = 0;
    // Target height minus origin height.
    float distanceY = 0;
    Vector3 vDiff{0, 0, 0};

    // From origin p1 to target p2, with the origin's yaw in degrees as the heading.
    void calculParam(const Vector3& p1, const Vector3& p2, float initAngle);
    float maxDistance() const { return std::fmax(distanceXZ, std::fabs(distanceY)); }
};

}  // namespace rc
