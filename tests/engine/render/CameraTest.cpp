/*
 * Checks the camera's conversions between world and screen space, which camera counts as the main
 * one, and how far a layer is drawn. The tests use the fixture's camera on its 1280 x 720 screen;
 * the expected pixel values depend on that size.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"

using namespace rc;
using rc::test::RenderFixture;

namespace {

class CameraTest : public RenderFixture {};

void ExpectNear(const Vector3& a, const Vector3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, WorldToScreenAndBackRoundTrips) {
    cam->transform()->setPosition({3, 2, -10});
    cam->transform()->setRotation(Quaternion::Euler(10, 25, 0));
    const Vector3 points[] = {{0, 0, 0}, {5, 1, 8}, {-4, 3, 20}, {3, 2, 400}};
    for (const Vector3& p : points) {
        const Vector3 s = cam->WorldToScreenPoint(p);
        // The tolerance grows with depth, s.z, because float errors do: 0.01 at depth 9, about
        // 0.37 at depth 366.
        ExpectNear(cam->ScreenToWorldPoint(s), p, 1e-3f * (1 + s.z));
        // The ray through the screen point passes through the world point.
        const Ray r = cam->ScreenPointToRay(s);
        // For a unit direction this is the distance along the ray to the point nearest p, so
        // GetPoint(along) meets p only if the ray passes through it.
        const float along = Vector3::Dot(p - r.origin, r.direction);
        ExpectNear(r.GetPoint(along), p, 1e-3f * (1 + s.z));
    }
}

TEST_F(CameraTest, ScreenSpaceHasItsOriginBottomLeftAndDepthInFront) {
    const Vector3 centre = cam->WorldToScreenPoint({0, 0, 10});
    // Half of 1280 x 720, with z kept as the distance in world units.
    ExpectNear(centre, {640, 360, 10}, 1e-3f);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 10}).y, 360);  // up on screen is +y
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 10}).x, 640);
    // The top edge of the view at the vertical field of view.
    const float half = std::tan(30.0f * Mathf::Deg2Rad) * 10;
    // Half of a 60 degree view is 30 degrees: at depth 10 the edge lies tan(30) * 10, about 5.77,
    // above the axis and lands on the top row, 720.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, half, 10}).y, 720, 1e-2f);
    // A negative z is how a caller can tell that a point lies behind the camera.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0);
}

TEST_F(CameraTest, MainIsTheTaggedCameraElseTheFirstEnabled) {
    GameObject* other = rt.CreateObject("Other");
    Camera* second = other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->gameObject()->setTag("Untagged");
    // Without the tag, cam still wins as the first enabled camera.
    EXPECT_EQ(Camera::main(), cam);
    cam->setEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject()->SetActive(false);
    // An inactive object's camera does not count as enabled, so none is left and callers must
    // expect null.
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, LayerCullDistanceIsCappedByTheFarPlane) {
    cam->farClipPlane = 500;
    cam->layerCullDistances[4] = 80;
    cam->layerCullDistances[5] = 900;
    EXPECT_FLOAT_EQ(cam->CullDistance(0), 500);
    EXPECT_FLOAT_EQ(cam->CullDistance(4), 80);
    // The smaller value wins: min(900, 500) is 500. Layers without a distance of their own use the
    // far plane.
    EXPECT_FLOAT_EQ(cam->CullDistance(5), 500);
    EXPECT_FLOAT_EQ(cam->CullDistance(40), 500);
}

}  // namespace
