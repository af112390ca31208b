#include "engine/physics/MeshTree.h"

#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rc::physics_detail {

namespace {

// The library's leaf for each triangle: its box, widened where it is flat, quantized.
struct LeafMaker final : btInternalTriangleIndexCallback {
    LeafMaker(QuantizedNodeArray& nodes, const btQuantizedBvh& tree) : nodes_(nodes), tree_(tree) {}
    void internalProcessTriangleIndex(btVector3* triangle, int partId, int triangleIndex) override {
        btQuantizedBvhNode node;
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
        tree_.quantize(&node.m_quantizedAabbMin[0], aabbMin, 0);
        tree_.quantize(&node.m_quantizedAabbMax[0], aabbMax, 1);
        node.m_escapeIndexOrTriangleIndex = (partId << (31 - MAX_NUM_PARTS_IN_BITS)) | triangleIndex;
        nodes_.push_back(node);
    }
    QuantizedNodeArray& nodes_;
    const btQuantizedBvh& tree_;
};

}  // namespace

bool MeshTree::Build(btStridingMeshInterface* mesh, const btVector3& aabbMin, const btVector3& aabbMax) {
    m_useQuantization = true;
    setQuantizationValues(aabbMin, aabbMax);
    LeafMaker maker(m_quantizedLeafNodes, *this);
    mesh->InternalProcessAllTriangles(&maker, m_bvhAabbMin, m_bvhAabbMax);
    const int count = m_quantizedLeafNodes.size();
    if (count == 0) return false;
    m_quantizedContiguousNodes.resize(2 * count);
    leaves_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        LeafCentre& l = leaves_[static_cast<size_t>(i)];
        const btVector3 lo = getAabbMin(i), hi = getAabbMax(i);
        l.centre = btScalar(0.5) * (hi + lo);
        quantize(l.qmin, lo, 0);
        quantize(l.qmax, hi, 1);
    }
    m_curNodeIndex = 0;
    BuildRange(0, count);
    // A tree smaller than a subtree has one header for the whole of it.
    if (!m_SubtreeHeaders.size()) {
        btBvhSubtreeInfo& subtree = m_SubtreeHeaders.expand();
        subtree.setAabbFromQuantizeNode(m_quantizedContiguousNodes[0]);
        subtree.m_rootNodeIndex = 0;
        subtree.m_subtreeSize = m_quantizedContiguousNodes[0].isLeafNode() ? 1 : m_quantizedContiguousNodes[0].getEscapeIndex();
    }
    m_subtreeHeaderCount = m_SubtreeHeaders.size();
    m_quantizedLeafNodes.clear();
    m_leafNodes.clear();
    leaves_.clear();
    leaves_.shrink_to_fit();
    return true;
}

void MeshTree::BuildRange(int start, int end) {
    const int count = end - start;
    const int curIndex = m_curNodeIndex;
    if (count == 1) {
        assignInternalNodeFromLeafNode(m_curNodeIndex, start);
        ++m_curNodeIndex;
        return;
    }
    // The splitting axis: that of the centres' greatest variance.
    btVector3 means(btScalar(0.), btScalar(0.), btScalar(0.));
    for (int i = start; i < end; ++i) means += leaves_[static_cast<size_t>(i)].centre;
    means *= (btScalar(1.) / static_cast<btScalar>(count));
    btVector3 variance(btScalar(0.), btScalar(0.), btScalar(0.));
    for (int i = start; i < end; ++i) {
        btVector3 diff2 = leaves_[static_cast<size_t>(i)].centre - means;
        diff2 = diff2 * diff2;
        variance += diff2;
    }
    variance *= (btScalar(1.) / (static_cast<btScalar>(count) - 1));
    const int axis = variance.maxAxis();
    // Leaves past the mean first (the same means again), then the split, rebalanced if lopsided.
    const btScalar splitValue = means[axis];
    int split = start;
    for (int i = start; i < end; ++i)
        if (leaves_[static_cast<size_t>(i)].centre[axis] > splitValue) {
            std::swap(m_quantizedLeafNodes[i], m_quantizedLeafNodes[split]);
            std::swap(leaves_[static_cast<size_t>(i)], leaves_[static_cast<size_t>(split)]);
            ++split;
        }
    const int balanced = count / 3;
    if (split <= start + balanced || split >= end - 1 - balanced) split = start + (count >> 1);

    const int internal = m_curNodeIndex;
    setInternalNodeAabbMin(m_curNodeIndex, m_bvhAabbMax);
    setInternalNodeAabbMax(m_curNodeIndex, m_bvhAabbMin);
    btQuantizedBvhNode& node = m_quantizedContiguousNodes[m_curNodeIndex];
    // The leaves' boxes merged in (a least and a greatest: the order does not matter), held in
    // locals so that the compiler keeps them in registers.
    unsigned short lo0 = node.m_quantizedAabbMin[0], lo1 = node.m_quantizedAabbMin[1], lo2 = node.m_quantizedAabbMin[2];
    unsigned short hi0 = node.m_quantizedAabbMax[0], hi1 = node.m_quantizedAabbMax[1], hi2 = node.m_quantizedAabbMax[2];
    for (int i = start; i < end; ++i) {
        const LeafCentre& l = leaves_[static_cast<size_t>(i)];
        lo0 = std::min(lo0, l.qmin[0]);
        lo1 = std::min(lo1, l.qmin[1]);
        lo2 = std::min(lo2, l.qmin[2]);
        hi0 = std::max(hi0, l.qmax[0]);
        hi1 = std::max(hi1, l.qmax[1]);
        hi2 = std::max(hi2, l.qmax[2]);
    }
    node.m_quantizedAabbMin[0] = lo0;
    node.m_quantizedAabbMin[1] = lo1;
    node.m_quantizedAabbMin[2] = lo2;
    node.m_quantizedAabbMax[0] = hi0;
    node.m_quantizedAabbMax[1] = hi1;
    node.m_quantizedAabbMax[2] = hi2;
    ++m_curNodeIndex;
    const int left = m_curNodeIndex;
    BuildRange(start, split);
    const int right = m_curNodeIndex;
    BuildRange(split, end);
    const int escape = m_curNodeIndex - curIndex;
    if (escape * static_cast<int>(sizeof(btQuantizedBvhNode)) > MAX_SUBTREE_SIZE_IN_BYTES) updateSubtreeHeaders(left, right);
    setInternalNodeEscapeIndex(internal, escape);
}

bool UnitMeshBounds(const btStridingMeshInterface& mesh, btVector3& aabbMin, btVector3& aabbMax) {
    // Per axis and side: how far out the best vertex lies along it (the library's dot product
    // with a unit axis, which for finite coordinates orders vertices as the coordinate does)
    // and its coordinate. The library starts each scan below -BT_LARGE_FLOAT.
    float reach[3][2], coordinate[3][2];
    for (auto& r : reach) r[0] = r[1] = -BT_LARGE_FLOAT;
    for (auto& c : coordinate) c[0] = c[1] = 0.0f;
    bool any = false;
    for (int p = 0; p < mesh.getNumSubParts(); ++p) {
        const unsigned char *vertexBase, *indexBase;
        int numVertices, vertexStride, indexStride, numFaces;
        PHY_ScalarType vertexType, indexType;
        mesh.getLockedReadOnlyVertexIndexBase(&vertexBase, numVertices, vertexType, vertexStride, &indexBase,
                                              indexStride, numFaces, indexType, p);
        mesh.unLockReadOnlyVertexBase(p);
        if (vertexType != PHY_FLOAT || (indexType != PHY_INTEGER && indexType != PHY_SHORT)) return false;
        for (int t = 0; t < numFaces; ++t) {
            const unsigned char* tri = indexBase + static_cast<size_t>(t) * static_cast<size_t>(indexStride);
            for (int k = 0; k < 3; ++k) {
                const unsigned int v = indexType == PHY_INTEGER ? reinterpret_cast<const unsigned int*>(tri)[k]
                                                                : reinterpret_cast<const unsigned short*>(tri)[k];
                const auto* xyz =
                    reinterpret_cast<const float*>(vertexBase + static_cast<size_t>(v) * static_cast<size_t>(vertexStride));
                for (int a = 0; a < 3; ++a) {
                    const float c = xyz[a];
                    if (!(std::fabs(c) < BT_LARGE_FLOAT)) return false;
                    if (c > reach[a][1]) {
                        reach[a][1] = c;
                        coordinate[a][1] = c;
                    }
                    if (-c > reach[a][0]) {
                        reach[a][0] = -c;
                        coordinate[a][0] = c;
                    }
                }
            }
            any = true;
        }
    }
    if (!any) return false;
    // The library adds and takes away the shape's margin, which is still zero then.
    constexpr float kMargin = 0.0f;
    aabbMin.setValue(coordinate[0][0] - kMargin, coordinate[1][0] - kMargin, coordinate[2][0] - kMargin);
    aabbMax.setValue(coordinate[0][1] + kMargin, coordinate[1][1] + kMargin, coordinate[2][1] + kMargin);
    return true;
}

}  // namespace rc::physics_detail
