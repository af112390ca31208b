/*
 * Turns local bounds into a world box and tests such boxes against six planes taken from a
 * view-projection matrix. Plane normals point inward, so a negative distance means outside.
 */
#include "engine/render/Frustum.h"

#include <cmath>

namespace rc {

void TransformBounds(const Matrix4x4& m, const Vector3& min, const Vector3& max, Vector3& center, Vector3& extents) {
    const Vector3 c = (min + max) * 0.5f, e = (max - min) * 0.5f;
    center = m.MultiplyPoint3x4(c);
    // Absolute values add up each axis's reach, so the box still encloses the rotated one.
    for (int row = 0; row < 3; ++row)
        extents[row] = std::fabs(m.at(row, 0)) * e.x + std::fabs(m.at(row, 1)) * e.y + std::fabs(m.at(row, 2)) * e.z;
}

Frustum::Frustum(const Matrix4x4& m) {
    // Gribb & Hartmann: each plane is row 3 plus or minus one of rows 0..2 of the clip matrix.
    auto row = [&](int r) { return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    const auto r3 = row(3);
    for (int i = 0; i < 6; ++i) {
        const auto r = row(i / 2);
        // Even i adds the row and odd i subtracts it, giving left, right, bottom, top, near, far.
        const float s = (i % 2 == 0) ? 1.0f : -1.0f;
        Plane p{{r3[0] + s * r[0], r3[1] + s * r[1], r3[2] + s * r[2]}, r3[3] + s * r[3]};
        const float len = p.n.magnitude();
        if (len > 0) {
            p.n = p.n / len;
            p.d /= len;
        }
        planes_[static_cast<size_t>(i)] = p;
    }
}

bool Frustum::Intersects(const Vector3& c, const Vector3& e) const {
    for (const Plane& p : planes_) {
        const float dist = Vector3::Dot(p.n, c) + p.d;
        // The box's reach along the normal: its most inward corner decides.
        const float radius = std::fabs(p.n.x) * e.x + std::fabs(p.n.y) * e.y + std::fabs(p.n.z) * e.z;
        if (dist + radius < 0) return false;
    }
    return true;
}

}  // namespace rc
