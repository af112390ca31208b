/*
 * Pins down the conventions of the engine's maths, such as which way each axis turns, the range
 * and sign of angles and the bounds of random numbers, and then how textures store and paint their
 * pixels. Rotations are mostly judged by where they send a known vector. The texture tests hand
 * over a painter that is kept until the pixels are first needed, and check both when it runs and
 * what it leaves behind.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

using namespace rc;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerRoundTripsAndRotatesAxes) {
    // Yaw 90 turns forward (+z) to the right (+x); pitch 90 turns forward down.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    // Each pitch here is within 90 degrees of level (350 is -10), since a steeper one has a second
    // set of angles for the same rotation and could come back as that. The comparison does not
    // wrap, so angles are written as 0 to 360.
    const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 0}, {45, 135, 300}};
    for (const Vector3& e : cases) ExpectNear(Quaternion::Euler(e).eulerAngles(), e, 1e-2f);
}

TEST(Math, EulerAngleYIsTheEulerAnglesYBitForBit) {
    // Level and tilted headings either side of zero, rolled and pitched, upside down, nose
    // straight up and down (the poles' branch), and rotations that are not quite unit.
    const Quaternion cases[] = {
        Quaternion::identity(),          Quaternion::Euler(0, 37, 0),      Quaternion::Euler(0, -37, 0),
        Quaternion::Euler(0, 180, 0),    Quaternion::Euler(0, -179.99f, 0), Quaternion::Euler(12, 250, -8),
        Quaternion::Euler(-30, 95, 170), Quaternion::Euler(0, 63, 180),    Quaternion::Euler(90, 40, 0),
        Quaternion::Euler(-90, -140, 0), Quaternion::Euler(89.9f, 10, 5),  {0.1f, 0.7f, -0.05f, 0.72f},
        {-0.3f, -0.2f, 0.6f, -0.7f},
    };
    for (const Quaternion& q : cases) {
        const float want = q.eulerAngles().y, got = q.eulerAngleY();
        // Comparing bits is stricter than comparing floats: it tells 0 from -0, which == would let
        // pass.
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want)) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

TEST(Math, LookRotationFacesTheDirection) {
    const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, 0.5f, 2}};
    // Turning a unit vector keeps its length at 1, so the longer directions have to be normalized
    // before they can match.
    for (const Vector3& d : dirs) ExpectNear(Quaternion::LookRotation(d) * Vector3::forward(), d.normalized());
}

TEST(Math, DeltaAngleIsShortestSigned) {
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    // A half turn is equally short both ways, and the positive answer is the one expected.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, 180), 180);
}

TEST(Math, MatrixInverseUndoesTransform) {
    // Position, rotation and scale all differ from their defaults, so an inverse that dropped one
    // of them would not bring the point back.
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
    ExpectNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4({4, 5, 6})), {4, 5, 6});
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    Random::InitState(42);
    int first[8];
    for (int& v : first) v = Random::Range(0, 1000);
    Random::InitState(42);
    for (int v : first) EXPECT_EQ(Random::Range(0, 1000), v);
    for (int i = 0; i < 10000; ++i) {
        // The integer range leaves out its upper bound, so 3 must not come up, while the float
        // range may return 4.
        int r = Random::Range(-3, 3);
        ASSERT_GE(r, -3);
        ASSERT_LT(r, 3);
        float f = Random::Range(2.0f, 4.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 4.0f);
    }
    // Equal bounds leave no integer to draw, and the lower one is returned.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

#include <functional>

#include "engine/core/Texture2D.h"

TEST(Texture2D, PngRoundTripAndBadDataKeepsTexture) {
    Texture2D t(3, 2);
    t.SetPixel(1, 1, Color(1, 0, 0, 1));
    std::vector<uint8_t> png = t.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    Texture2D u;
    ASSERT_TRUE(u.LoadImage(png));
    EXPECT_EQ(u.width(), 3);
    EXPECT_EQ(u.GetPixel(1, 1), Color(1, 0, 0, 1));
    // These bytes begin as a PNG signature does, so looking at the first four alone would not
    // reject them. The failed load must leave the earlier picture in place, hence the width check
    // after it.
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(u.LoadImage(junk));
    EXPECT_EQ(u.width(), 3);
}

// A new texture is opaque white, however its pixels are first reached, and a later painting starts
// from what the texture holds: white when new, the pixels written before it otherwise.
TEST(Texture2D, NewTexturesAreWhiteAndPaintingStartsFromTheContents) {
    Texture2D fresh(3, 2);
    EXPECT_EQ(fresh.width(), 3);
    // Each pixel takes four bytes, all 255 for opaque white.
    EXPECT_EQ(fresh.pixels(), std::vector<uint8_t>(3 * 2 * 4, 255));
    EXPECT_EQ(Texture2D(2, 2).GetPixel(1, 1), Color(1, 1, 1, 1));

    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    Texture2D later(2, 1);
    // The painter captures locals by reference, so it has to run while they are alive. The first
    // GetPixel below sets it off.
    later.PaintLater([&](Texture2D& t) { t.SetPixel(0, 0, red); });
    EXPECT_EQ(later.GetPixel(0, 0), red);
    EXPECT_EQ(later.GetPixel(1, 0), Color(1, 1, 1, 1));

    Texture2D over(2, 1);
    over.SetPixel(1, 0, blue);
    over.PaintLater([&](Texture2D& t) { t.SetPixel(0, 0, red); });
    EXPECT_EQ(over.GetPixel(0, 0), red);
    EXPECT_EQ(over.GetPixel(1, 0), blue);
}

// A texture painted later paints once, on the first use of its pixels whatever that use is, and
// what is written after it stays.
TEST(Texture2D, PaintLaterPaintsOnceOnFirstUse) {
    struct Use {
        const char* what;
        std::function<void(Texture2D&)> use;
    };
    // Each entry is one way to reach the pixels, so a new accessor is covered only once it is
    // added here.
    const Use uses[] = {
        {"GetPixel", [](Texture2D& t) { (void)t.GetPixel(0, 0); }},
        {"pixels", [](Texture2D& t) { (void)t.pixels(); }},
        {"version", [](Texture2D& t) { (void)t.version(); }},
        {"SetPixel", [](Texture2D& t) { t.SetPixel(1, 0, Color(0, 0, 1, 1)); }},
        {"EncodeToPNG", [](Texture2D& t) { (void)t.EncodeToPNG(); }},
    };
    for (const Use& u : uses) {
        Texture2D t(2, 2);
        int paints = 0;
        t.PaintLater([&](Texture2D& self) {
            ++paints;
            self.Fill(Color(0, 1, 0, 1));
        });
        // Handing over the painter must not run it; only the use that follows may.
        EXPECT_EQ(paints, 0) << u.what;
        u.use(t);
        EXPECT_EQ(paints, 1) << u.what;
        // A second run of the painter would fill this red pixel with green again, so reading red
        // back shows that the painting was not repeated.
        t.SetPixel(0, 1, Color(1, 0, 0, 1));
        EXPECT_EQ(t.GetPixel(0, 1), Color(1, 0, 0, 1)) << u.what;
        EXPECT_EQ(t.GetPixel(0, 0), Color(0, 1, 0, 1)) << u.what;
        EXPECT_EQ(paints, 1) << u.what;
    }
}
