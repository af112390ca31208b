// View-frustum planes and the box tests the renderer culls with.
#pragma once

#include <array>

#include "engine/core/Math.h"

namespace rc {

// World-space box of local bounds [min, max] under `model`, as centre and half-extents.
void TransformBounds(const Matrix4x4& model, const Vector3& min, const Vector3& max, Vector3& center,
                     Vector3& extents);

class Frustum {
public:
    // From a GL-style view-projection matrix (clip z in -w..w).
    explicit Frustum(const Matrix4x4& viewProjection);
    // False only when the box lies wholly outside one plane (may keep a few boxes just outside corners).
    bool Intersects(const Vector3& center, const Vector3& extents) const;

private:
    struct Plane {
        Vector3 n;
        float d;
    };
    std::array<Plane, 6> planes_;
};

}  // namespace rc
