// The terrain's collision shape: the library's height field, with a quick answer for boxes that
// no triangle of the field reaches. Only the physics module's own sources (and its tests) include this.
#pragma once

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <vector>

namespace rc::physics_detail {

// A body resting on a road above the ground has the terrain under its box at every step, and the
// library reads every height sample under that box to find no triangle within its height range.
// This shape keeps the lowest and highest sample of each block of samples and answers such a box
// from those first. It only ever skips where the library would call back for no triangle at all,
// so contacts are the library's to the bit.
class TerrainShape final : public btHeightfieldTerrainShape {
public:
    // A res x res field of float heights from 0 to `top`, y up, as the library's own constructor takes it.
    TerrainShape(int res, const float* heights, float top);

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override;

    // Whether no triangle of the field can reach the box's height range over the box's ground area
    // (the box in the shape's frame, as processAllTriangles takes it). False when it cannot tell.
    bool Misses(const btVector3& aabbMin, const btVector3& aabbMax) const;

private:
    static constexpr int kBlock = 8;  // samples a side
    int res_;
    int blocks_;                      // a side
    std::vector<float> blockLow_, blockHigh_;
};

}  // namespace rc::physics_detail
