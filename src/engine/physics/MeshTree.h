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
// means, the same splits, the same swaps), so the nodes come out the same, byte for byte. An inner
// node's box, the least and greatest of its leaves' (which the library merges leaf by leaf at
// each level), is put together from its two children's on the way back up: least and greatest
// do not depend on the order they are taken in.
class MeshTree final : public btOptimizedBvh {
public:
    // As btOptimizedBvh::build(mesh, true, aabbMin, aabbMax) leaves the tree. False (and an empty
    // tree) for a mesh without triangles.
    bool Build(btStridingMeshInterface* mesh, const btVector3& aabbMin, const btVector3& aabbMax);

private:
    struct Box {
        unsigned short lo[3], hi[3];
    };
    struct Leaf {
        btQuantizedBvhNode node;  // the library's leaf node for the triangle
        btVector3 centre;         // 0.5 * (box max + box min), as the build computes it
        Box box;                  // the box as merged into a parent: re-quantized
    };
    // The leaf nodes, read straight from a mesh of float vertices with int or short indices (as
    // the base class's triangle walk reads them); false for any other mesh.
    bool ReadLeaves(const btStridingMeshInterface& mesh);
    void AddLeaf(const btVector3* triangle, int partId, int triangleIndex);
    // Four floats added, taken and multiplied lane by lane, each as one float alone would be.
    using Lanes = float __attribute__((vector_size(16)));
    static Lanes Centre(const Leaf& leaf);
    // Builds the nodes of leaves [start, end) and gives back the box of the range's root.
    void BuildRange(int start, int end, Box& box);
    std::vector<Leaf> leaves_;
    Box empty_{};  // an inner node's box before any leaf is merged in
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
