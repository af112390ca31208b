#include "engine/physics/MeshTree.h"

#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <utility>

namespace rc::physics_detail {

namespace {

// One part of a mesh, its arrays as the mesh hands them out.
struct MeshPart {
    MeshPart(const btStridingMeshInterface& mesh, int part) {
        mesh.getLockedReadOnlyVertexIndexBase(&vertices, numVertices, vertexType, vertexStride, &indices, indexStride,
                                              numFaces, indexType, part);
        mesh.unLockReadOnlyVertexBase(part);
    }
    // Float vertices with 32- or 16-bit indices: what these readers take.
    bool Plain() const { return vertexType == PHY_FLOAT && (indexType == PHY_INTEGER || indexType == PHY_SHORT); }
    // Corner k of triangle t, as x, y, z.
    const float* Corner(int t, int k) const {
        const unsigned char* tri = indices + static_cast<size_t>(t) * static_cast<size_t>(indexStride);
        const unsigned int v = indexType == PHY_INTEGER ? reinterpret_cast<const unsigned int*>(tri)[k]
                                                        : reinterpret_cast<const unsigned short*>(tri)[k];
        return reinterpret_cast<const float*>(vertices + static_cast<size_t>(v) * static_cast<size_t>(vertexStride));
    }
    const unsigned char* vertices = nullptr;
    const unsigned char* indices = nullptr;
    int numVertices = 0, vertexStride = 0, indexStride = 0, numFaces = 0;
    PHY_ScalarType vertexType = PHY_FLOAT, indexType = PHY_INTEGER;
};

// The library's triangle walk, for meshes ReadLeaves does not read.
struct LeafMaker final : btInternalTriangleIndexCallback {
    explicit LeafMaker(std::function<void(const btVector3*, int, int)> add) : add_(std::move(add)) {}
    void internalProcessTriangleIndex(btVector3* triangle, int partId, int triangleIndex) override {
        add_(triangle, partId, triangleIndex);
    }
    std::function<void(const btVector3*, int, int)> add_;
};

}  // namespace

// A leaf's centre in the lanes of a vector (the fourth lane is the vector's spare one).
MeshTree::Lanes MeshTree::Centre(const Leaf& leaf) {
    Lanes v;
    std::memcpy(&v, &leaf.centre, sizeof v);
    return v;
}

void MeshTree::AddLeaf(const btVector3* triangle, int partId, int triangleIndex) {
    // The library's leaf for a triangle: its box, widened where it is flat, quantized.
    Leaf& leaf = leaves_.emplace_back();
    btVector3 aabbMin(btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT));
    btVector3 aabbMax(btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT));
    for (int k = 0; k < 3; ++k) {
        aabbMin.setMin(triangle[k]);
        aabbMax.setMax(triangle[k]);
    }
    const btScalar kMinDimension = btScalar(0.002), kMinHalfDimension = btScalar(0.001);
    if (aabbMax.x() - aabbMin.x() < kMinDimension) {
        aabbMax.setX(aabbMax.x() + kMinHalfDimension);
        aabbMin.setX(aabbMin.x() - kMinHalfDimension);
    }
    if (aabbMax.y() - aabbMin.y() < kMinDimension) {
        aabbMax.setY(aabbMax.y() + kMinHalfDimension);
        aabbMin.setY(aabbMin.y() - kMinHalfDimension);
    }
    if (aabbMax.z() - aabbMin.z() < kMinDimension) {
        aabbMax.setZ(aabbMax.z() + kMinHalfDimension);
        aabbMin.setZ(aabbMin.z() - kMinHalfDimension);
    }
    btQuantizedBvhNode& node = leaf.node;
    quantize(&node.m_quantizedAabbMin[0], aabbMin, 0);
    quantize(&node.m_quantizedAabbMax[0], aabbMax, 1);
    node.m_escapeIndexOrTriangleIndex = (partId << (31 - MAX_NUM_PARTS_IN_BITS)) | triangleIndex;
    // What the build reads back from the quantized leaf, once.
    const btVector3 lo = unQuantize(node.m_quantizedAabbMin), hi = unQuantize(node.m_quantizedAabbMax);
    leaf.centre = btScalar(0.5) * (hi + lo);
    quantize(leaf.box.lo, lo, 0);
    quantize(leaf.box.hi, hi, 1);
}

bool MeshTree::ReadLeaves(const btStridingMeshInterface& mesh) {
    // Only the plain vertex array is known to walk its triangles as the base class does.
    if (typeid(mesh) != typeid(btTriangleIndexVertexArray)) return false;
    size_t triangles = 0;
    for (int p = 0; p < mesh.getNumSubParts(); ++p) {
        const MeshPart part(mesh, p);
        if (!part.Plain()) return false;
        triangles += static_cast<size_t>(std::max(part.numFaces, 0));
    }
    leaves_.reserve(triangles);
    // The walk's reads: each corner scaled by the mesh's scaling, triangle by triangle, part by part.
    const btVector3 scaling = mesh.getScaling();
    btVector3 triangle[3];
    for (int p = 0; p < mesh.getNumSubParts(); ++p) {
        const MeshPart part(mesh, p);
        for (int t = 0; t < part.numFaces; ++t) {
            for (int k = 0; k < 3; ++k) {
                const float* xyz = part.Corner(t, k);
                triangle[k].setValue(xyz[0] * scaling.getX(), xyz[1] * scaling.getY(), xyz[2] * scaling.getZ());
            }
            AddLeaf(triangle, p, t);
        }
    }
    return true;
}

bool MeshTree::Build(btStridingMeshInterface* mesh, const btVector3& aabbMin, const btVector3& aabbMax) {
    m_useQuantization = true;
    setQuantizationValues(aabbMin, aabbMax);
    leaves_.clear();
    if (!ReadLeaves(*mesh)) {
        leaves_.clear();
        LeafMaker maker([this](const btVector3* triangle, int part, int index) { AddLeaf(triangle, part, index); });
        mesh->InternalProcessAllTriangles(&maker, m_bvhAabbMin, m_bvhAabbMax);
    }
    const int count = static_cast<int>(leaves_.size());
    if (count == 0) return false;
    m_quantizedContiguousNodes.resize(2 * count);
    // An inner node's box starts as the library resets it, from the far corners of the range.
    quantize(empty_.lo, m_bvhAabbMax, 0);
    quantize(empty_.hi, m_bvhAabbMin, 1);
    m_curNodeIndex = 0;
    Box root;
    BuildRange(0, count, root);
    // A tree smaller than a subtree has one header for the whole of it.
    if (!m_SubtreeHeaders.size()) {
        btBvhSubtreeInfo& subtree = m_SubtreeHeaders.expand();
        subtree.setAabbFromQuantizeNode(m_quantizedContiguousNodes[0]);
        subtree.m_rootNodeIndex = 0;
        subtree.m_subtreeSize =
            m_quantizedContiguousNodes[0].isLeafNode() ? 1 : m_quantizedContiguousNodes[0].getEscapeIndex();
    }
    m_subtreeHeaderCount = m_SubtreeHeaders.size();
    m_quantizedLeafNodes.clear();
    m_leafNodes.clear();
    leaves_.clear();
    leaves_.shrink_to_fit();
    return true;
}

void MeshTree::BuildRange(int start, int end, Box& box) {
    const int count = end - start;
    const int curIndex = m_curNodeIndex;
    if (count == 1) {
        const Leaf& leaf = leaves_[static_cast<size_t>(start)];
        m_quantizedContiguousNodes[m_curNodeIndex] = leaf.node;
        box = leaf.box;
        ++m_curNodeIndex;
        return;
    }
    // The splitting axis: that of the centres' greatest variance. The sums run three lanes of a
    // vector at once (the fourth is spare), each lane adding as the vector's own += does.
    const Leaf* const leaves = leaves_.data();
    Lanes sum{};
    for (int i = start; i < end; ++i) sum += Centre(leaves[i]);
    btVector3 means(sum[0], sum[1], sum[2]);
    means *= (btScalar(1.) / static_cast<btScalar>(count));
    const Lanes mean{means.x(), means.y(), means.z(), 0.0f};
    Lanes squares{};
    for (int i = start; i < end; ++i) {
        const Lanes diff = Centre(leaves[i]) - mean;
        squares += diff * diff;
    }
    btVector3 variance(squares[0], squares[1], squares[2]);
    variance *= (btScalar(1.) / (static_cast<btScalar>(count) - 1));
    const int axis = variance.maxAxis();
    // Leaves past the mean first (the same means again), then the split, rebalanced if lopsided.
    const btScalar splitValue = means[axis];
    int split = start;
    for (int i = start; i < end; ++i)
        if (leaves_[static_cast<size_t>(i)].centre[axis] > splitValue) {
            if (i != split) std::swap(leaves_[static_cast<size_t>(i)], leaves_[static_cast<size_t>(split)]);
            ++split;
        }
    const int balanced = count / 3;
    if (split <= start + balanced || split >= end - 1 - balanced) split = start + (count >> 1);

    const int internal = m_curNodeIndex;
    ++m_curNodeIndex;
    const int left = m_curNodeIndex;
    Box leftBox, rightBox;
    BuildRange(start, split, leftBox);
    const int right = m_curNodeIndex;
    BuildRange(split, end, rightBox);
    // The leaves' boxes merged into the reset one: the least and the greatest of the two halves'.
    btQuantizedBvhNode& node = m_quantizedContiguousNodes[internal];
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = std::min({empty_.lo[k], leftBox.lo[k], rightBox.lo[k]});
        box.hi[k] = std::max({empty_.hi[k], leftBox.hi[k], rightBox.hi[k]});
        node.m_quantizedAabbMin[k] = box.lo[k];
        node.m_quantizedAabbMax[k] = box.hi[k];
    }
    const int escape = m_curNodeIndex - curIndex;
    if (escape * static_cast<int>(sizeof(btQuantizedBvhNode)) > MAX_SUBTREE_SIZE_IN_BYTES)
        updateSubtreeHeaders(left, right);
    setInternalNodeEscapeIndex(internal, escape);
}

bool UnitMeshBounds(const btStridingMeshInterface& mesh, btVector3& aabbMin, btVector3& aabbMax) {
    // Per axis and side: the coordinate of the best vertex so far, three axes in the lanes of a
    // vector. The library's scan takes a vertex that lies further out along the axis than the
    // best (its dot product with a unit axis, which for finite coordinates orders vertices as
    // the coordinate does), starting below -BT_LARGE_FLOAT: a greater coordinate for the upper
    // side, a lesser one for the lower (the negated coordinate greater), ties to the first.
    using Lanes = float __attribute__((vector_size(16)));
    using Mask = int32_t __attribute__((vector_size(16)));
    Lanes hi = Lanes{} - BT_LARGE_FLOAT, lo = Lanes{} + BT_LARGE_FLOAT;
    Mask finite = Mask{} - 1;
    bool any = false;
    for (int p = 0; p < mesh.getNumSubParts(); ++p) {
        const MeshPart part(mesh, p);
        if (!part.Plain()) return false;
        for (int t = 0; t < part.numFaces; ++t) {
            for (int k = 0; k < 3; ++k) {
                const float* xyz = part.Corner(t, k);
                const Lanes c{xyz[0], xyz[1], xyz[2], 0.0f};
                finite &= reinterpret_cast<Lanes>(reinterpret_cast<Mask>(c) & 0x7fffffff) < BT_LARGE_FLOAT;  // |c|
                hi = c > hi ? c : hi;
                lo = c < lo ? c : lo;
            }
            any = true;
        }
    }
    // A coordinate that is not finite: the library's comparisons rest on its dot products.
    if (!any || !(finite[0] && finite[1] && finite[2])) return false;
    // The library adds and takes away the shape's margin, which is still zero then.
    constexpr float kMargin = 0.0f;
    aabbMin.setValue(lo[0] - kMargin, lo[1] - kMargin, lo[2] - kMargin);
    aabbMax.setValue(hi[0] + kMargin, hi[1] + kMargin, hi[2] + kMargin);
    return true;
}

}  // namespace rc::physics_detail
