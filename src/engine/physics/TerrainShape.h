// The terrain's collision shape: the library's height field, with a quick answer for boxes that
// no triangle of the field reaches. Only the physics module's own sources (and its tests) include this.
#pragma once

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace rc::physics_detail {

// A body resting on a road above the ground has the terrain under its box at every step, and the
// library reads every height sample under that box (through a virtual call each) to find no
// triangle within its height range. This shape reads the same samples straight from the field
// first and answers such a box itself. It only ever skips where the library would call back for
// no triangle at all, so contacts are the library's to the bit.
class TerrainShape final : public btHeightfieldTerrainShape {
public:
    // A res x res field of float heights from 0 to `top`, y up, as the library's own constructor takes it.
    TerrainShape(int res, const float* heights, float top);

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override;
    // The library's bounds, kept for the last pose asked: a contact pass asks them twice for each
    // box near the terrain, always at the terrain's one pose. The bounds depend on nothing else
    // but the scaling and margin, whose setters forget them.
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    void setLocalScaling(const btVector3& scaling) override;
    void setMargin(btScalar margin) override;

    // Whether no triangle of the field can reach the box's height range over the box's ground area
    // (the box in the shape's frame, as processAllTriangles takes it). False when it cannot tell.
    bool Misses(const btVector3& aabbMin, const btVector3& aabbMax) const;

private:
    static constexpr int kMaxSamples = 1024;  // past that, the library's own walk
    int res_;
    const float* heights_;  // res x res, the library's own field data
    mutable bool boundsKnown_ = false;
    mutable btTransform boundsPose_;
    mutable btVector3 boundsMin_, boundsMax_;
};

}  // namespace rc::physics_detail
