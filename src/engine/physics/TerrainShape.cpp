#include "engine/physics/TerrainShape.h"

#include <algorithm>
#include <cmath>

namespace rc::physics_detail {

TerrainShape::TerrainShape(int res, const float* heights, float top)
    : btHeightfieldTerrainShape(res, res, heights, 0.0f, top, 1, false), res_(res), blocks_((res + kBlock - 1) / kBlock) {
    const size_t count = static_cast<size_t>(blocks_) * static_cast<size_t>(blocks_);
    blockLow_.assign(count, BT_LARGE_FLOAT);
    blockHigh_.assign(count, -BT_LARGE_FLOAT);
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x) {
            const float h = heights[static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x)];
            const size_t b = static_cast<size_t>(z / kBlock) * static_cast<size_t>(blocks_) + static_cast<size_t>(x / kBlock);
            blockLow_[b] = std::min(blockLow_[b], h);
            blockHigh_[b] = std::max(blockHigh_[b], h);
        }
}

bool TerrainShape::Misses(const btVector3& aabbMin, const btVector3& aabbMax) const {
    // The samples the library reads for this box: it clamps the box's corners to the field, rounds
    // them to samples and widens that by one each way. Two each way covers that whatever its rounding.
    const btVector3& scale = getLocalScaling();
    if (!(scale.x() > 0.0f) || !(scale.z() > 0.0f) || !(scale.y() > 0.0f)) return false;
    const float loX = aabbMin.x() / scale.x() + m_localOrigin.x(), hiX = aabbMax.x() / scale.x() + m_localOrigin.x();
    const float loZ = aabbMin.z() / scale.z() + m_localOrigin.z(), hiZ = aabbMax.z() / scale.z() + m_localOrigin.z();
    if (!(loX <= hiX) || !(loZ <= hiZ) || !(aabbMin.y() <= aabbMax.y())) return false;  // NaN or empty: let the library see
    const float last = static_cast<float>(res_ - 1);
    auto firstSample = [&](float v) { return std::max(static_cast<int>(std::floor(std::clamp(v, 0.0f, last))) - 2, 0); };
    auto lastSample = [&](float v) { return std::min(static_cast<int>(std::ceil(std::clamp(v, 0.0f, last))) + 2, res_ - 1); };
    const int x0 = firstSample(loX), x1 = lastSample(hiX), z0 = firstSample(loZ), z1 = lastSample(hiZ);
    float low = BT_LARGE_FLOAT, high = -BT_LARGE_FLOAT;
    for (int bz = z0 / kBlock; bz <= z1 / kBlock; ++bz)
        for (int bx = x0 / kBlock; bx <= x1 / kBlock; ++bx) {
            const size_t b = static_cast<size_t>(bz) * static_cast<size_t>(blocks_) + static_cast<size_t>(bx);
            low = std::min(low, blockLow_[b]);
            high = std::max(high, blockHigh_[b]);
        }
    // A vertex's height in the shape's frame is (sample - origin) * scale: rising with the sample,
    // so the blocks' extremes bound every triangle's. The slack covers however that is rounded.
    constexpr float kSlack = 1e-3f;
    const float top = (high - m_localOrigin.y()) * scale.y(), bottom = (low - m_localOrigin.y()) * scale.y();
    return top < aabbMin.y() - kSlack || bottom > aabbMax.y() + kSlack;
}

void TerrainShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const {
    if (Misses(aabbMin, aabbMax)) return;
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
}

}  // namespace rc::physics_detail
