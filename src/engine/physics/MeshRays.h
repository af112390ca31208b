// Ray tests of a triangle mesh through a ground grid of its tree's leaves, same results as the library's.
// Only the physics module's own sources (and its tests) include this.
#pragma once

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rc::physics_detail {

// The library walks a mesh's whole leaf tree for every ray, from the root down through every box
// the ray's box overlaps; a road piece of a few hundred triangles cost thousands of instructions
// per wheel and step that way. A leaf reaches the ray test exactly when its own box passes the
// walk's two tests (its parents' boxes hold it, and both tests only widen with the box), and the
// walk meets leaves in their array order. So this index files each leaf under the grid cells its
// quantized box covers across the ground, and a ray runs the walk's two tests on the leaves of
// the cells its own quantized box covers, in array order, then the library's triangle test: the
// same triangles reach the same callback in the same order, so hits are the library's to the bit.
class MeshRayIndex {
public:
    // Null when the mesh is not one this index reads (only float vertices with 16 or 32 bit indices).
    static std::unique_ptr<MeshRayIndex> Build(btBvhTriangleMeshShape& shape);

    // What the library's btCollisionWorld::rayTestSingle does for this mesh in `object`, for a ray
    // from `rayFrom` to `rayTo` in the world (the library's unturned ray poses there). False when
    // the ray's box covers too many cells to be worth it: the caller runs the library's own test.
    bool RayTest(const btVector3& rayFrom, const btVector3& rayTo, const btCollisionObject* object,
                 btCollisionWorld::RayResultCallback& result) const;

    // The library's walk over this mesh in its local frame, handing each leaf it reaches to the
    // triangle callback. False as for RayTest.
    bool Walk(const btVector3& from, const btVector3& to, btTriangleCallback& callback) const;

private:
    // Each leaf's triangle as the library's mesh shape hands it to a callback (scaled, vertices in
    // its order), read once at build: the mesh is not edited but with a version bump, which
    // builds a new index.
    struct Triangle {
        btVector3 v[3];
        // Its plane as the library's ray test makes it: the unnormalised normal, the plane's
        // distance along it and the edge tolerance.
        btVector3 normal;
        btScalar dist, edgeTolerance;
    };
    struct Leaf {
        unsigned short qmin[3], qmax[3];
        int part, triangle;
        // The leaf's box (min, max) as the walk unquantizes it for the ray test, made once.
        btVector3 box[2];
    };
    struct Part {
        const unsigned char* vertices;
        int vertexStride;
        const unsigned char* indices;
        int indexStride;
        PHY_ScalarType indexType;
    };
    // A ray in the mesh's frame as the library's triangle ray callback holds it.
    struct Ray {
        btVector3 from, to;
        unsigned flags;
        btScalar hitFraction;
    };
    // The triangle of `leaf` as the library's mesh shape reads it.
    Triangle Read(const Leaf& leaf, const btVector3& scaling) const;
    // The library's ray test of one triangle (btTriangleRaycastCallback::processTriangle), to the
    // bit: `report(normal, fraction)` stands for its reportHit and gives the new hit fraction.
    template <class Report>
    static void Hit(const Triangle& t, Ray& ray, Report report);
    template <class OnLeaf>
    bool WalkLeaves(const btVector3& from, const btVector3& to, OnLeaf onLeaf) const;
    const btQuantizedBvh* bvh_ = nullptr;
    const btStridingMeshInterface* mesh_ = nullptr;
    std::vector<Leaf> leaves_;         // in the tree's array order
    std::vector<Triangle> triangles_;  // per leaf, as Read gives it
    std::vector<Part> parts_;
    int shift_[2] = {16, 16};          // quantized x, z >> shift: the cell
    int cells_[2] = {1, 1};
    std::vector<uint32_t> cellStart_;  // per cell into cellLeaves_, one extra at the end
    std::vector<uint32_t> cellLeaves_;
    // The inverse of the pose the last ray met the mesh in, as pose.inverse() gives it: a static
    // mesh keeps its pose, and each ray would otherwise invert it again.
    mutable btTransform pose_, worldToObject_;
    mutable bool poseKnown_ = false;
    // Gathering scratch for rays over more than one cell.
    mutable std::vector<uint32_t> gathered_;
    mutable std::vector<uint32_t> stamp_;
    mutable uint32_t query_ = 0;
};

}  // namespace rc::physics_detail
