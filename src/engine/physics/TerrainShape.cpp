#include "engine/physics/TerrainShape.h"

#include <algorithm>
#include <cstring>

namespace rc::physics_detail {

namespace {

// The library's rounding of a point in the field's frame to a sample index.
int Quantized(btScalar x) { return x < 0.0f ? static_cast<int>(x - 0.5f) : static_cast<int>(x + 0.5f); }

// Whether two poses hold the same bits (the padding of each row aside).
bool SamePose(const btTransform& a, const btTransform& b) {
    const btMatrix3x3 &ma = a.getBasis(), &mb = b.getBasis();
    return std::memcmp(&ma[0], &mb[0], 3 * sizeof(btScalar)) == 0 && std::memcmp(&ma[1], &mb[1], 3 * sizeof(btScalar)) == 0 &&
           std::memcmp(&ma[2], &mb[2], 3 * sizeof(btScalar)) == 0 &&
           std::memcmp(&a.getOrigin(), &b.getOrigin(), 3 * sizeof(btScalar)) == 0;
}

}  // namespace

void TerrainShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    if (!boundsKnown_ || !SamePose(t, boundsPose_)) {
        btHeightfieldTerrainShape::getAabb(t, boundsMin_, boundsMax_);
        boundsPose_ = t;
        boundsKnown_ = true;
    }
    aabbMin = boundsMin_;
    aabbMax = boundsMax_;
}

void TerrainShape::setLocalScaling(const btVector3& scaling) {
    boundsKnown_ = false;
    btHeightfieldTerrainShape::setLocalScaling(scaling);
}

void TerrainShape::setMargin(btScalar margin) {
    boundsKnown_ = false;
    btHeightfieldTerrainShape::setMargin(margin);
}

TerrainShape::TerrainShape(int res, const float* heights, float top)
    : btHeightfieldTerrainShape(res, res, heights, 0.0f, top, 1, false), res_(res), heights_(heights) {}

bool TerrainShape::Misses(const btVector3& aabbMin, const btVector3& aabbMax) const {
    // The samples the library reads for this box, found as it finds them: the box into the field's
    // frame, clamped to the field, rounded to samples and widened by one each way.
    const btVector3& scale = getLocalScaling();
    if (!(scale.x() > 0.0f) || !(scale.z() > 0.0f) || !(scale.y() > 0.0f)) return false;
    const btVector3 inverse(1.f / scale.x(), 1.f / scale.y(), 1.f / scale.z());
    btVector3 lo = aabbMin * inverse, hi = aabbMax * inverse;
    lo += m_localOrigin;
    hi += m_localOrigin;
    if (!(lo.x() <= hi.x()) || !(lo.z() <= hi.z()) || !(aabbMin.y() <= aabbMax.y())) return false;  // NaN or empty: let the library see
    lo.setMax(m_localAabbMin);
    lo.setMin(m_localAabbMax);
    hi.setMax(m_localAabbMin);
    hi.setMin(m_localAabbMax);
    const int x0 = std::max(Quantized(lo.x()) - 1, 0), x1 = std::min(Quantized(hi.x()) + 1, res_ - 1);
    const int z0 = std::max(Quantized(lo.z()) - 1, 0), z1 = std::min(Quantized(hi.z()) + 1, res_ - 1);
    if (x0 > x1 || z0 > z1) return false;
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxSamples) return false;
    float low = BT_LARGE_FLOAT, high = -BT_LARGE_FLOAT;
    for (int z = z0; z <= z1; ++z) {
        const float* row = heights_ + static_cast<size_t>(z) * static_cast<size_t>(res_);
        for (int x = x0; x <= x1; ++x) {
            low = std::min(low, row[x]);
            high = std::max(high, row[x]);
        }
    }
    // A vertex's height in the shape's frame is (sample - origin) * scale: rising with the sample,
    // so the extremes bound every triangle's. The slack covers however that is rounded.
    constexpr float kSlack = 1e-3f;
    const float top = (high - m_localOrigin.y()) * scale.y(), bottom = (low - m_localOrigin.y()) * scale.y();
    return top < aabbMin.y() - kSlack || bottom > aabbMax.y() + kSlack;
}

void TerrainShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const {
    if (Misses(aabbMin, aabbMax)) return;
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
}

}  // namespace rc::physics_detail
