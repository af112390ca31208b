#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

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

// The tree our build makes is the library's own, node for node and header for header: road-like
// sheets, soups, flat and sliver triangles, meshes small and large enough for many subtrees.
TEST_P(MeshTreeTest, BuildsTheLibrarysTree) {
    const MeshTreeCase& c = GetParam();
    std::mt19937 rng(static_cast<unsigned>(c.triangles));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> vertices;
    std::vector<int> indices;
    for (int t = 0; t < c.triangles; ++t) {
        const float x = unit(rng) * 200.0f, z = unit(rng) * 40.0f;
        for (int k = 0; k < 3; ++k) {
            const float dx = unit(rng) * 4.0f, dz = unit(rng) * 4.0f;
            const float y = c.flatness * unit(rng) * 20.0f + (1.0f - c.flatness) * 0.3f * std::sin(0.1f * (x + dx));
            vertices.insert(vertices.end(), {x + dx, t % 17 == 0 ? 1.0f : y, z + dz});
            indices.push_back(static_cast<int>(vertices.size() / 3 - 1));
        }
        if (t % 23 == 0) vertices[vertices.size() - 3] = vertices[vertices.size() - 6];  // a sliver
    }
    btTriangleIndexVertexArray data(c.triangles, indices.data(), 3 * sizeof(int), static_cast<int>(vertices.size() / 3),
                                    vertices.data(), 3 * sizeof(float));
    btBvhTriangleMeshShape shape(&data, true, true);
    shape.setLocalScaling(c.scaling);
    const btOptimizedBvh& library = *shape.getOptimizedBvh();

    MeshTree ours;
    ASSERT_TRUE(ours.Build(&data, shape.getLocalAabbMin(), shape.getLocalAabbMax()));
    auto& theirs = const_cast<btOptimizedBvh&>(library);
    ASSERT_EQ(ours.getQuantizedNodeArray().size(), theirs.getQuantizedNodeArray().size());
    for (int n = 0; n < theirs.getQuantizedNodeArray().size(); ++n)
        ASSERT_TRUE(SameNode(ours.getQuantizedNodeArray()[n], theirs.getQuantizedNodeArray()[n])) << "node " << n;
    ASSERT_EQ(ours.getSubtreeInfoArray().size(), theirs.getSubtreeInfoArray().size());
    for (int h = 0; h < theirs.getSubtreeInfoArray().size(); ++h)
        ASSERT_TRUE(SameHeader(ours.getSubtreeInfoArray()[h], theirs.getSubtreeInfoArray()[h])) << "header " << h;
    if (c.triangles > 200) {
        EXPECT_GT(theirs.getSubtreeInfoArray().size(), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, MeshTreeTest,
                         ::testing::Values(MeshTreeCase{"One", 1, 0.0f, {1, 1, 1}}, MeshTreeCase{"Few", 5, 1.0f, {1, 1, 1}},
                                           MeshTreeCase{"Road", 2000, 0.0f, {1, 1, 1}}, MeshTreeCase{"Soup", 3000, 1.0f, {1, 1, 1}},
                                           MeshTreeCase{"ScaledRoad", 1500, 0.1f, {2.0f, 0.5f, 1.25f}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
