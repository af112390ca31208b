#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/TerrainShape.h"

using rc::physics_detail::TerrainShape;

namespace {

struct Count final : btTriangleCallback {
    int triangles = 0;
    void processTriangle(btVector3*, int, int) override { ++triangles; }
};

struct TerrainShapeCase {
    const char* name;
    btVector3 scale;
};

class TerrainShapeTest : public ::testing::TestWithParam<TerrainShapeCase> {};

// Boxes over, under, across and off a hilly field: wherever the shape answers a box itself, the
// library's own walk of the field calls back for no triangle; and the shape answers most boxes
// that sit clear of the ground.
TEST_P(TerrainShapeTest, SkipsOnlyBoxesNoTriangleReaches) {
    constexpr int kRes = 65;
    constexpr float kTop = 30.0f;
    std::vector<float> heights(kRes * kRes);
    for (int z = 0; z < kRes; ++z)
        for (int x = 0; x < kRes; ++x)
            heights[static_cast<size_t>(z * kRes + x)] =
                kTop * (0.5f + 0.3f * std::sin(static_cast<float>(x) * 0.21f) * std::cos(static_cast<float>(z) * 0.17f));
    heights[static_cast<size_t>(40 * kRes + 12)] = kTop;  // a lone spike
    heights[static_cast<size_t>(0)] = 0.0f;               // and a pit at the corner
    TerrainShape shape(kRes, heights.data(), kTop);
    shape.setLocalScaling(GetParam().scale);
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int answered = 0, clear = 0;
    for (int i = 0; i < 4000; ++i) {
        // Centres over the field and up to a fifth beyond its edges; heights from under to above it.
        const btVector3 centre(lo.x() + (hi.x() - lo.x()) * (unit(rng) * 1.4f - 0.2f), lo.y() - 5 + (hi.y() - lo.y() + 10) * unit(rng),
                               lo.z() + (hi.z() - lo.z()) * (unit(rng) * 1.4f - 0.2f));
        const btVector3 half(0.2f + unit(rng) * 3, 0.1f + unit(rng) * 1.5f, 0.2f + unit(rng) * 3);
        const btVector3 boxMin = centre - half, boxMax = centre + half;
        Count library, ours;
        shape.btHeightfieldTerrainShape::processAllTriangles(&library, boxMin, boxMax);
        shape.processAllTriangles(&ours, boxMin, boxMax);
        const bool misses = shape.Misses(boxMin, boxMax);
        if (misses) {
            ASSERT_EQ(library.triangles, 0) << "box " << i;
            ++answered;
        }
        ASSERT_EQ(ours.triangles, library.triangles) << "box " << i;
        clear += library.triangles == 0 ? 1 : 0;
    }
    EXPECT_GT(answered, clear * 95 / 100);
    // NaN and inverted boxes go to the library.
    const float nan = std::nanf("");
    EXPECT_FALSE(shape.Misses(btVector3(nan, 0, 0), btVector3(1, 1, 1)));
    EXPECT_FALSE(shape.Misses(btVector3(2, 40, 2), btVector3(1, 41, 1)));
}

bool SameBits(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

// The bounds the shape keeps are the library's for whatever pose is asked, asked again or in
// turn, and follow the shape's scaling and margin when they change.
TEST(TerrainShapeBoundsTest, AreTheLibrarysForEachPoseScaleAndMargin) {
    constexpr int kRes = 17;
    std::vector<float> heights(kRes * kRes);
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<float>(i % 7);
    TerrainShape shape(kRes, heights.data(), 6.0f);
    const btTransform poses[] = {btTransform::getIdentity(), btTransform(btQuaternion::getIdentity(), btVector3(50, -2, 80)),
                                 btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(50, -2, 80))};
    // Each pose asked twice running, starting with the one the last round ended on.
    auto expectLibrarys = [&](const char* when) {
        for (int k : {2, 2, 0, 0, 1, 1, 2, 2}) {
            btVector3 lo, hi, libLo, libHi;
            shape.getAabb(poses[k], lo, hi);
            shape.btHeightfieldTerrainShape::getAabb(poses[k], libLo, libHi);
            EXPECT_TRUE(SameBits(lo, libLo) && SameBits(hi, libHi)) << when << ", pose " << k;
        }
    };
    expectLibrarys("as made");
    shape.setLocalScaling(btVector3(7.8125f, 1, 3));
    expectLibrarys("scaled");
    shape.setMargin(0.3f);
    expectLibrarys("with a wider margin");
}

INSTANTIATE_TEST_SUITE_P(Scales, TerrainShapeTest,
                         ::testing::Values(TerrainShapeCase{"Unit", {1, 1, 1}}, TerrainShapeCase{"Wide", {7.8125f, 1, 7.8125f}},
                                           TerrainShapeCase{"Uneven", {0.5f, 1, 3.25f}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
