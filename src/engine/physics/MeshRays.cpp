/*
 * Answers rays against a triangle mesh from a flat copy of its tree's leaves, filed by ground
 * cell. Build copies the leaves, reads their triangles and lays the cell table. WalkLeaves then
 * picks the leaves under a ray, and both queries run through it: Walk hands the triangles to a
 * callback, while RayTest first takes the ray into the mesh's frame and tests each one with Hit.
 * The queries are const yet share the pose cache and the gathering scratch, so one index serves
 * one ray at a time. The tree is used through a plain pointer and must outlive the index.
 */
#include "engine/physics/MeshRays.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cstring>

namespace rc::physics_detail {

namespace {

// Cells of about this size across the ground (metres in the mesh's frame), at most kMaxCells a side.
constexpr float kCellSize = 2.0f;
constexpr int kMaxCellsPerSide = 128;
// A ray whose box covers more cells than this goes to the library's walk.
constexpr int kMaxRayCells = 24;

// Whether two poses hold the same bits (the padding of each row aside).
bool SamePose(const btTransform& a, const btTransform& b) {
    const btMatrix3x3 &ma = a.getBasis(), &mb = b.getBasis();
    // Comparing bits is stricter than comparing values: 0.0 and -0.0 count as different. A
    // mismatch costs one more inversion, while a match means the kept inverse is exactly what
    // inverting again would give.
    return std::memcmp(&ma[0], &mb[0], 3 * sizeof(btScalar)) == 0 && std::memcmp(&ma[1], &mb[1], 3 * sizeof(btScalar)) == 0 &&
           std::memcmp(&ma[2], &mb[2], 3 * sizeof(btScalar)) == 0 &&
           std::memcmp(&a.getOrigin(), &b.getOrigin(), 3 * sizeof(btScalar)) == 0;
}

}  // namespace

std::unique_ptr<MeshRayIndex> MeshRayIndex::Build(btBvhTriangleMeshShape& shape) {
    btOptimizedBvh* bvh = shape.getOptimizedBvh();
    // The grid is cut from the tree's 16-bit quantized coordinates, so a tree without them cannot
    // be indexed.
    if (!bvh || !bvh->isQuantized()) return nullptr;
    const btStridingMeshInterface* mesh = shape.getMeshInterface();
    auto index = std::unique_ptr<MeshRayIndex>(new MeshRayIndex());
    index->bvh_ = bvh;
    index->mesh_ = mesh;
    for (int p = 0; p < mesh->getNumSubParts(); ++p) {
        const unsigned char *vertices, *indices;
        int numVertices, vertexStride, indexStride, numFaces;
        PHY_ScalarType vertexType, indexType;
        // The array pointers are kept past the unlock and Read follows them further down, so the
        // mesh's arrays must stay in place until Build returns.
        mesh->getLockedReadOnlyVertexIndexBase(&vertices, numVertices, vertexType, vertexStride, &indices, indexStride,
                                               numFaces, indexType, p);
        mesh->unLockReadOnlyVertexBase(p);
        // Read understands just these layouts; one part of another kind refuses the whole mesh,
        // since a partial index would miss hits.
        if (vertexType != PHY_FLOAT || (indexType != PHY_INTEGER && indexType != PHY_SHORT)) return nullptr;
        index->parts_.push_back({vertices, vertexStride, indices, indexStride, indexType});
    }
    // The tree fills [0, root's subtree size) of the node array; the rest is spare.
    const QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
    if (nodes.size() == 0) return index;
    // The root's escape index is the node count of the whole tree, but a leaf keeps its part and
    // triangle in that same field, hence the separate case. With 5 leaves there are 9 nodes, and 9
    // / 2 + 1 reserves 5.
    const int used = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    index->leaves_.reserve(static_cast<size_t>(used / 2 + 1));  // a binary tree: one leaf more than inner nodes
    for (int n = 0; n < used && n < nodes.size(); ++n) {
        const btQuantizedBvhNode& node = nodes[n];
        if (!node.isLeafNode()) continue;
        Leaf leaf;
        for (int k = 0; k < 3; ++k) {
            leaf.qmin[k] = node.m_quantizedAabbMin[k];
            leaf.qmax[k] = node.m_quantizedAabbMax[k];
        }
        leaf.box[0] = bvh->unQuantize(leaf.qmin);
        leaf.box[1] = bvh->unQuantize(leaf.qmax);
        leaf.part = node.getPartId();
        leaf.triangle = node.getTriangleIndex();
        // Read indexes parts_ with this number unchecked.
        if (leaf.part < 0 || leaf.part >= static_cast<int>(index->parts_.size())) return nullptr;
        index->leaves_.push_back(leaf);
    }
    index->triangles_.reserve(index->leaves_.size());
    // Kept parallel to leaves_: WalkLeaves finds a leaf's triangle by the leaf's position, so
    // neither list may be reordered alone.
    for (const Leaf& l : index->leaves_) index->triangles_.push_back(index->Read(l, mesh->getScaling()));
    // Cells over the whole quantized range of x and z, sized from the tree's bounds.
    btVector3 lo, hi;
    // These bounds only choose how many cells there are. Leaves and rays are both placed by
    // quantized coordinates, so a looser box would change the speed and not the hits.
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const float extent[2] = {hi.x() - lo.x(), hi.z() - lo.z()};
    for (int a = 0; a < 2; ++a) {
        // Doubling keeps the count a power of two, so that a shift alone finds the cell. An extent
        // of 50 m gives 32 cells and a shift of 11, and the greatest coordinate, 65535 >> 11,
        // lands in cell 31, the last. Beyond 256 m the count stays at 128 and the cells grow
        // instead.
        int cells = 1;
        while (cells < kMaxCellsPerSide && static_cast<float>(cells) * kCellSize < extent[a]) cells *= 2;
        int shift = 16;
        for (int c = cells; c > 1; c /= 2) --shift;
        index->shift_[a] = shift;
        index->cells_[a] = cells;
    }
    const auto cellCount = static_cast<size_t>(index->cells_[0]) * static_cast<size_t>(index->cells_[1]);
    index->cellStart_.assign(cellCount + 1, 0);
    const int shiftX = index->shift_[0], shiftZ = index->shift_[1];
    const auto rowCells = static_cast<size_t>(index->cells_[0]);
    // A leaf is filed under every cell it touches. The counting and the filling pass both go
    // through here, so their totals agree.
    auto forCells = [&](const Leaf& l, auto f) {
        const int i0 = l.qmin[0] >> shiftX, i1 = l.qmax[0] >> shiftX, j1 = l.qmax[2] >> shiftZ;
        for (int j = l.qmin[2] >> shiftZ; j <= j1; ++j) {
            const size_t row = static_cast<size_t>(j) * rowCells;
            for (int i = i0; i <= i1; ++i) f(row + static_cast<size_t>(i));
        }
    };
    uint32_t* const starts = index->cellStart_.data();
    // Counts go one slot up so that the running sum turns them into start offsets: cells holding
    // 2, 0 and 1 leaves give 0, 2, 0, 1 and then 0, 2, 2, 3, the empty cell being the range 2..2.
    for (const Leaf& l : index->leaves_) forCells(l, [starts](size_t c) { ++starts[c + 1]; });
    for (size_t c = 1; c < index->cellStart_.size(); ++c) starts[c] += starts[c - 1];
    index->cellLeaves_.assign(index->cellStart_.back(), 0);
    std::vector<uint32_t> fill(index->cellStart_.begin(), index->cellStart_.end() - 1);
    uint32_t* const next = fill.data();
    uint32_t* const cellLeaves = index->cellLeaves_.data();
    // Leaves are filed by ascending index, which leaves each cell's list sorted; the one-cell path
    // of WalkLeaves depends on that.
    for (size_t n = 0; n < index->leaves_.size(); ++n)
        forCells(index->leaves_[n], [&](size_t c) { cellLeaves[next[c]++] = static_cast<uint32_t>(n); });
    index->stamp_.assign(index->leaves_.size(), 0);
    index->gathered_.reserve(index->leaves_.size());  // so that no ray allocates
    return index;
}

template <class Report>
[[gnu::always_inline]] inline void MeshRayIndex::Hit(const Triangle& t, Ray& ray, Report report) {
    // The library's ray-triangle test step by step, with the triangle's plane made once at build.
    btScalar distA = t.normal.dot(ray.from);
    distA -= t.dist;
    btScalar distB = t.normal.dot(ray.to);
    distB -= t.dist;
    // An end exactly on the plane counts as a miss. So does a triangle without area, whose zero
    // normal makes both distances zero, and thus neither the division nor the normalising below
    // meets a zero.
    if (distA * distB >= btScalar(0.0)) return;  // both ends on one side
    if ((ray.flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && distA <= btScalar(0.0)) return;
    const btScalar projLength = distA - distB;
    // The normal's length cancels out here: distances of 3 and -1 give 3 / 4 = 0.75 of the way
    // along the ray.
    const btScalar distance = distA / projLength;
    // Written as a negated comparison so that a NaN is rejected too; the edge tests below do the
    // same.
    if (!(distance < ray.hitFraction)) return;
    // Inside the triangle, with a tolerance for a ray right on an edge scaled to its size.
    btVector3 point;
    point.setInterpolate3(ray.from, ray.to, distance);
    const btVector3 v0p = t.v[0] - point;
    const btVector3 v1p = t.v[1] - point;
    if (!(v0p.cross(v1p).dot(t.normal) >= t.edgeTolerance)) return;
    const btVector3 v2p = t.v[2] - point;
    if (!(v1p.cross(v2p).dot(t.normal) >= t.edgeTolerance)) return;
    if (!(v2p.cross(v0p).dot(t.normal) >= t.edgeTolerance)) return;
    btVector3 normal = t.normal;
    normal.normalize();
    const bool flip = (ray.flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && distA <= btScalar(0.0);
    // What the report returns becomes the limit for the triangles that follow, so the order of
    // visits can affect the result.
    ray.hitFraction = report(flip ? -normal : normal, distance);
}

MeshRayIndex::Triangle MeshRayIndex::Read(const Leaf& leaf, const btVector3& scaling) const {
    const Part& part = parts_[static_cast<size_t>(leaf.part)];
    const unsigned char* face = part.indices + static_cast<ptrdiff_t>(leaf.triangle) * part.indexStride;
    Triangle t;
    for (int j = 2; j >= 0; --j) {
        const int v = part.indexType == PHY_SHORT ? reinterpret_cast<const unsigned short*>(face)[j]
                                                  : static_cast<int>(reinterpret_cast<const unsigned int*>(face)[j]);
        const auto* p = reinterpret_cast<const float*>(part.vertices + static_cast<ptrdiff_t>(v) * part.vertexStride);
        t.v[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
    }
    const btVector3 v10 = t.v[1] - t.v[0];
    const btVector3 v20 = t.v[2] - t.v[0];
    t.normal = v10.cross(v20);
    t.dist = t.v[0].dot(t.normal);
    // The three edge values in Hit add up to this squared length, so the tolerance is a fixed
    // share of it: legs of 2 and 3 at a right angle give a normal of length 6, a square of 36 and
    // a tolerance of -0.0036.
    t.edgeTolerance = t.normal.length2();
    t.edgeTolerance *= btScalar(-0.0001);
    return t;
}

// Returns false before any leaf is visited, so a caller can fall back to another test without
// reporting a hit twice.
template <class OnLeaf>
bool MeshRayIndex::WalkLeaves(const btVector3& raySource, const btVector3& rayTarget, OnLeaf onLeaf) const {
    // Set up as the library's quantized walk against a ray does.
    btVector3 rayDirection = rayTarget - raySource;
    rayDirection.safeNormalize();
    // The ray's length, taken while the direction is still a unit vector; the loop below replaces
    // it with reciprocals. From (0, 5, 0) to (0, 2, 0) the length is 3 and the reciprocals are
    // large, -1, large, the large value standing in for a division by zero.
    const btScalar lambdaMax = rayDirection.dot(rayTarget - raySource);
    for (int k = 0; k < 3; ++k)
        rayDirection[k] = rayDirection[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDirection[k];
    const unsigned int sign[3] = {rayDirection[0] < 0.0f, rayDirection[1] < 0.0f, rayDirection[2] < 0.0f};
    btVector3 rayAabbMin = raySource, rayAabbMax = raySource;
    rayAabbMin.setMin(rayTarget);
    rayAabbMax.setMax(rayTarget);
    unsigned short qmin[3], qmax[3];
    // Clamping to the tree's range keeps the cell numbers inside the grid even for a ray that
    // leaves it.
    bvh_->quantizeWithClamp(qmin, rayAabbMin, 0);
    bvh_->quantizeWithClamp(qmax, rayAabbMax, 1);

    const int i0 = qmin[0] >> shift_[0], i1 = qmax[0] >> shift_[0];
    const int j0 = qmin[2] >> shift_[1], j1 = qmax[2] >> shift_[1];
    // Six columns by four rows make 24 cells and are still served; a seventh column makes 28 and
    // is refused.
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMaxRayCells) return false;

    // The walk's quantized overlap test, its six comparisons taken in turn: the same answer.
    const unsigned short x0 = qmin[0], y0 = qmin[1], z0 = qmin[2], x1 = qmax[0], y1 = qmax[1], z1 = qmax[2];
    auto visit = [&](const Leaf& l) {
        if (l.qmin[0] > x1 || l.qmax[0] < x0 || l.qmin[2] > z1 || l.qmax[2] < z0 || l.qmin[1] > y1 || l.qmax[1] < y0) return;
        btScalar param = 1.0f;
        if (!btRayAabb2(raySource, rayDirection, sign, l.box, param, 0.0f, lambdaMax)) return;
        // The index comes from the leaf's address, so visit must be given a reference into
        // leaves_, not a copy.
        onLeaf(l, triangles_[static_cast<size_t>(&l - leaves_.data())]);
    };
    if (i0 == i1 && j0 == j1) {
        // One cell: its leaves are already in array order.
        const size_t c = static_cast<size_t>(j0) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(i0);
        for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) visit(leaves_[cellLeaves_[k]]);
        return true;
    }
    // When the counter wraps to zero, old stamps could match new queries, so they are wiped and
    // counting restarts at 1, zero meaning not yet seen.
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    gathered_.clear();
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const size_t c = static_cast<size_t>(j) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(i);
            for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const uint32_t n = cellLeaves_[k];
                // A leaf lying over several of the ray's cells turns up once for each and is taken
                // the first time. This also bounds gathered_ by the leaf count, which is what
                // Build reserved.
                if (stamp_[n] == query_) continue;
                stamp_[n] = query_;
                gathered_.push_back(n);
            }
        }
    // Cells listing 2, 7 and 1, 7 gather 2, 7, 1, which must become 1, 2, 7. Hit accepts only a
    // strictly smaller fraction, so order can decide between triangles hit at equal distance.
    std::sort(gathered_.begin(), gathered_.end());
    for (uint32_t n : gathered_) visit(leaves_[n]);
    return true;
}

bool MeshRayIndex::Walk(const btVector3& raySource, const btVector3& rayTarget, btTriangleCallback& callback) const {
    return WalkLeaves(raySource, rayTarget, [&](const Leaf& l, const Triangle& t) {
        // The callback takes a writable array, so it gets a copy and the stored triangle stays as
        // built.
        btVector3 v[3] = {t.v[0], t.v[1], t.v[2]};
        callback.processTriangle(v, l.part, l.triangle);
    });
}

bool MeshRayIndex::RayTest(const btVector3& rayFrom, const btVector3& rayTo, const btCollisionObject* object,
                           btCollisionWorld::RayResultCallback& result) const {
    // As the library's ray test of a concave shape: the ray into the mesh's frame, then its walk,
    // handing hits on as its triangle callback does.
    const btTransform& pose = object->getWorldTransform();
    // The flag covers the first ray, before pose_ holds anything.
    if (!poseKnown_ || !SamePose(pose, pose_)) {
        pose_ = pose;
        worldToObject_ = pose.inverse();
        poseKnown_ = true;
    }
    // Starting from the result's present fraction drops triangles beyond a hit already found on
    // another object. Fractions are the same in both frames, so none needs converting back.
    Ray ray{worldToObject_ * rayFrom, worldToObject_ * rayTo, result.m_flags, result.m_closestHitFraction};
    return WalkLeaves(ray.from, ray.to, [&](const Leaf& l, const Triangle& t) {
        Hit(t, ray, [&](const btVector3& hitNormalLocal, btScalar hitFraction) {
            // Lives only for the duration of the call below; a callback that wants the part or
            // triangle later must copy them.
            btCollisionWorld::LocalShapeInfo shapeInfo;
            shapeInfo.m_shapePart = l.part;
            shapeInfo.m_triangleIndex = l.triangle;
            const btVector3 hitNormalWorld = pose.getBasis() * hitNormalLocal;
            btCollisionWorld::LocalRayResult rayResult(object, &shapeInfo, hitNormalWorld, hitFraction);
            return result.addSingleResult(rayResult, true);
        });
    });
}

}  // namespace rc::physics_detail
