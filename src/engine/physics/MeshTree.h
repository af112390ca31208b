// A static mesh's quantized tree, built as the library builds it to the byte, in a fraction of its
// time. Only the physics module's own sources (and its tests) include this.
#pragma once

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>

#include <vector>

namespace rc::physics_detail {

// The library's build reads every leaf's box back from its quantized form (a division a corner) at
// every level of the tree, twice or three times: for a town's road meshes that was a fifth of the
// game's start-up. This build keeps each leaf's centre and re-quantized box beside it, made once
// by the same arithmetic, and otherwise takes the library's steps in the library's order (the same
// means, the same splits, the same swaps), so the nodes come out the same, byte for byte.
class MeshTree final : public btOptimizedBvh {
public:
    // As btOptimizedBvh::build(mesh, true, aabbMin, aabbMax) leaves the tree. False (and an empty
    // tree) for a mesh without triangles.
    bool Build(btStridingMeshInterface* mesh, const btVector3& aabbMin, const btVector3& aabbMax);

private:
    struct LeafCentre {
        btVector3 centre;                  // 0.5 * (box max + box min), as the build computes it
        unsigned short qmin[3], qmax[3];   // the box as merged into a parent: re-quantized
    };
    void BuildRange(int start, int end);
    std::vector<LeafCentre> leaves_;
};

// The local box btTriangleMeshShape's constructor finds for a mesh at unit scale, in one pass
// where the library makes six (a support-vertex scan over every triangle per side of each axis).
// Each side takes the first vertex, in triangle order, that lies furthest out, as the library's
// scans pick it, so even the sign of a zero bound is the library's. Hand it to the mesh with
// setPremadeAabb before the shape is made. False, and nothing set, for a mesh without triangles,
// with other than float vertices and int or short indices, or with a vertex that is not finite
// (the library's comparisons then rest on its dot products: such meshes are left to it).
bool UnitMeshBounds(const btStridingMeshInterface& mesh, btVector3& aabbMin, btVector3& aabbMax);

}  // namespace rc::physics_detail
