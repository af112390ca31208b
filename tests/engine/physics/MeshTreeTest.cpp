#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/physics/MeshTree.h"

using rc::physics_detail::MeshTree;

namespace {

struct MeshTreeCase {
    const char* name;
    int triangles;
    float flatness;  // 0: a height field of a road; 1: a soup of triangles in a box
    btVector3 scaling;
};

class MeshTreeTest : public ::testing::TestWithParam<MeshTreeCase> {};

bool SameNode(const btQuantizedBvhNode& a, const btQuantizedBvhNode& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A header's fields (its padding is left unset by the library).
bool SameHeader(const btBvhSubtreeInfo& a, const btBvhSubtreeInfo& b) {
    return std::memcmp(a.m_quantizedAabbMin, b.m_quantizedAabbMin, sizeof a.m_quantizedAabbMin) == 0 &&
           std::memcmp(a.m_quantizedAabbMax, b.m_quantizedAabbMax, sizeof a.m_quantizedAabbMax) == 0 &&
           a.m_rootNodeIndex == b.m_rootNodeIndex && a.m_subtreeSize == b.m_subtreeSize;
}

// A road-like sheet or a soup of triangles, with flat ones and slivers, deterministic per case.
struct TestMesh {
    std::vector<float> vertices;
    std::vector<int> indices;
};

TestMesh MakeMesh(const MeshTreeCase& c) {
    TestMesh m;
    std::mt19937 rng(static_cast<unsigned>(c.triangles));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int t = 0; t < c.triangles; ++t) {
        const float x = unit(rng) * 200.0f, z = unit(rng) * 40.0f;
        for (int k = 0; k < 3; ++k) {
            const float dx = unit(rng) * 4.0f, dz = unit(rng) * 4.0f;
            const float y = c.flatness * unit(rng) * 20.0f + (1.0f - c.flatness) * 0.3f * std::sin(0.1f * (x + dx));
            m.vertices.insert(m.vertices.end(), {x + dx, t % 17 == 0 ? 1.0f : y, z + dz});
            m.indices.push_back(static_cast<int>(m.vertices.size() / 3 - 1));
        }
        if (t % 23 == 0) m.vertices[m.vertices.size() - 3] = m.vertices[m.vertices.size() - 6];  // a sliver
    }
    return m;
}

// Builds the library's tree for `data` at `scaling` and ours, and checks they are the same node
// for node and header for header; the number of subtree headers.
int ExpectLibrarysTree(btStridingMeshInterface& data, const btVector3& scaling) {
    btBvhTriangleMeshShape shape(&data, true, true);
    shape.setLocalScaling(scaling);
    auto& theirs = *shape.getOptimizedBvh();
    MeshTree ours;
    EXPECT_TRUE(ours.Build(&data, shape.getLocalAabbMin(), shape.getLocalAabbMax()));
    EXPECT_EQ(ours.getQuantizedNodeArray().size(), theirs.getQuantizedNodeArray().size());
    if (ours.getQuantizedNodeArray().size() != theirs.getQuantizedNodeArray().size()) return 0;
    for (int n = 0; n < theirs.getQuantizedNodeArray().size(); ++n)
        if (!SameNode(ours.getQuantizedNodeArray()[n], theirs.getQuantizedNodeArray()[n])) {
            ADD_FAILURE() << "node " << n;
            return 0;
        }
    EXPECT_EQ(ours.getSubtreeInfoArray().size(), theirs.getSubtreeInfoArray().size());
    if (ours.getSubtreeInfoArray().size() != theirs.getSubtreeInfoArray().size()) return 0;
    for (int h = 0; h < theirs.getSubtreeInfoArray().size(); ++h)
        if (!SameHeader(ours.getSubtreeInfoArray()[h], theirs.getSubtreeInfoArray()[h])) {
            ADD_FAILURE() << "header " << h;
            return 0;
        }
    return theirs.getSubtreeInfoArray().size();
}

// The tree our build makes is the library's own, node for node and header for header: road-like
// sheets, soups, flat and sliver triangles, meshes small and large enough for many subtrees.
TEST_P(MeshTreeTest, BuildsTheLibrarysTree) {
    const MeshTreeCase& c = GetParam();
    TestMesh m = MakeMesh(c);
    btTriangleIndexVertexArray data(c.triangles, m.indices.data(), 3 * sizeof(int),
                                    static_cast<int>(m.vertices.size() / 3), m.vertices.data(), 3 * sizeof(float));
    const int headers = ExpectLibrarysTree(data, c.scaling);
    if (c.triangles > 200) {
        EXPECT_GT(headers, 4);
    }
}

// The same for a mesh in two parts, one with 16-bit indices and padded vertices (the leaves'
// part numbers and the reads of each kind), and for a mesh interface of another kind, whose
// triangles the build leaves to the library's own walk.
TEST(MeshTree, BuildsTheLibrarysTreeOfPartsAndOtherMeshes) {
    const TestMesh a = MakeMesh({"A", 700, 0.3f, {1, 1, 1}}), b = MakeMesh({"B", 500, 0.0f, {1, 1, 1}});
    std::vector<float> padded;  // b's vertices four floats apart, shifted along x
    for (size_t v = 0; v < b.vertices.size(); v += 3)
        padded.insert(padded.end(), {b.vertices[v] + 150.0f, b.vertices[v + 1], b.vertices[v + 2], -1.0f});
    const std::vector<unsigned short> shortIndices(b.indices.begin(), b.indices.end());
    for (const btVector3 scaling : {btVector3(1, 1, 1), btVector3(0.5f, 3.0f, 1.5f)}) {
        btTriangleIndexVertexArray parts(700, const_cast<int*>(a.indices.data()), 3 * sizeof(int),
                                         static_cast<int>(a.vertices.size() / 3), const_cast<float*>(a.vertices.data()),
                                         3 * sizeof(float));
        btIndexedMesh second;
        second.m_numTriangles = 500;
        second.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(shortIndices.data());
        second.m_triangleIndexStride = 3 * sizeof(unsigned short);
        second.m_numVertices = static_cast<int>(padded.size() / 4);
        second.m_vertexBase = reinterpret_cast<const unsigned char*>(padded.data());
        second.m_vertexStride = 4 * sizeof(float);
        parts.addIndexedMesh(second, PHY_SHORT);
        EXPECT_GT(ExpectLibrarysTree(parts, scaling), 4);

        struct OtherMesh final : btTriangleIndexVertexArray {
            using btTriangleIndexVertexArray::btTriangleIndexVertexArray;
        };
        OtherMesh other(700, const_cast<int*>(a.indices.data()), 3 * sizeof(int),
                        static_cast<int>(a.vertices.size() / 3), const_cast<float*>(a.vertices.data()),
                        3 * sizeof(float));
        EXPECT_GT(ExpectLibrarysTree(other, scaling), 1);
    }
}

// The one-pass box is the box the shape's constructor finds with its six scans, to the bit.
TEST_P(MeshTreeTest, FindsTheShapesBox) {
    TestMesh m = MakeMesh(GetParam());
    btTriangleIndexVertexArray data(static_cast<int>(m.indices.size() / 3), m.indices.data(), 3 * sizeof(int),
                                    static_cast<int>(m.vertices.size() / 3), m.vertices.data(), 3 * sizeof(float));
    const btBvhTriangleMeshShape library(&data, true, false);
    btVector3 lo, hi;
    ASSERT_TRUE(rc::physics_detail::UnitMeshBounds(data, lo, hi));
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(std::memcmp(&lo[a], &library.getLocalAabbMin()[a], sizeof(float)), 0) << "min " << a;
        EXPECT_EQ(std::memcmp(&hi[a], &library.getLocalAabbMax()[a], sizeof(float)), 0) << "max " << a;
    }
}

// Where the library's scans meet a tie or a zero, the first vertex along wins, down to the sign
// of a zero bound; vertices no triangle uses do not count; meshes it cannot read are left to it.
TEST(UnitMeshBounds, TiesZerosAndRefusals) {
    std::vector<float> vertices{-0.0f, 0.0f,  -0.0f, 0.0f,   -0.0f, 0.0f, -0.0f, 0.0f,
                                0.0f,  99.0f, 99.0f, -99.0f, 0.0f,  0.0f, -0.0f};
    for (const std::vector<int>& indices : {std::vector<int>{0, 1, 2}, std::vector<int>{1, 2, 0, 4, 4, 1}}) {
        btTriangleIndexVertexArray data(static_cast<int>(indices.size() / 3), const_cast<int*>(indices.data()),
                                        3 * sizeof(int), 5, vertices.data(), 3 * sizeof(float));
        const btBvhTriangleMeshShape library(&data, true, false);
        btVector3 lo, hi;
        ASSERT_TRUE(rc::physics_detail::UnitMeshBounds(data, lo, hi));
        EXPECT_EQ(std::memcmp(&lo, &library.getLocalAabbMin(), 3 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&hi, &library.getLocalAabbMax(), 3 * sizeof(float)), 0);
        EXPECT_LT(hi.x(), 1.0f);  // the unused far vertex is not in the box
    }
    std::vector<float> bad{0, 0, 0, 1, 0, 0, std::nanf(""), 0, 1};
    std::vector<int> tri{0, 1, 2};
    btTriangleIndexVertexArray data(1, tri.data(), 3 * sizeof(int), 3, bad.data(), 3 * sizeof(float));
    btVector3 lo, hi;
    EXPECT_FALSE(rc::physics_detail::UnitMeshBounds(data, lo, hi));
    btTriangleIndexVertexArray empty;
    EXPECT_FALSE(rc::physics_detail::UnitMeshBounds(empty, lo, hi));
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshTreeTest,
                         ::testing::Values(MeshTreeCase{"One", 1, 0.0f, {1, 1, 1}},
                                           MeshTreeCase{"Few", 5, 1.0f, {1, 1, 1}},
                                           MeshTreeCase{"Road", 2000, 0.0f, {1, 1, 1}},
                                           MeshTreeCase{"Soup", 3000, 1.0f, {1, 1, 1}},
                                           MeshTreeCase{"ScaledRoad", 1500, 0.1f, {2.0f, 0.5f, 1.25f}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
