#include "game/autopilot/Driver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rc::autopilot {
namespace {

CarView At(Vector3 p, Vector3 fwd, float speed) {
    CarView c;
    c.position = p;
    c.forward = fwd.normalized();
    c.up = Vector3::up();
    c.velocity = c.forward * speed;
    c.speed = speed;
    return c;
}

TEST(Driver, SteersTowardThePathAndKeepsToTheSpeed) {
    Driver d;
    d.SetPath({{0, 0, 0}, {0, 0, 200}});
    DriveStyle style;
    style.maxSpeed = 20;
    style.keepEndSpeed = true;
    // Left of the path (path at x = 0, car at x = -5 heading +z): steer right (+), throttle on.
    DriveCommand c = d.Step(At({-5, 0, 10}, {0, 0, 1}, 5), style, 1.0f / 30);
    EXPECT_GT(c.steer, 0.1f);
    EXPECT_EQ(c.throttle, 1);
    // Right of it: steer left.
    c = d.Step(At({5, 0, 12}, {0, 0, 1}, 5), style, 1.0f / 30);
    EXPECT_LT(c.steer, -0.1f);
    // Too fast: brake.
    c = d.Step(At({0, 0, 14}, {0, 0, 1}, 30), style, 1.0f / 30);
    EXPECT_EQ(c.throttle, -1);
}

TEST(Driver, SlowsForCornersAndTheEnd) {
    DriveStyle style;
    style.maxSpeed = 40;
    // A right-angle turn 40 m ahead asks for less than a straight road does.
    const std::vector<Vector3> corner{{0, 0, 0}, {0, 0, 40}, {40, 0, 40}};
    const std::vector<Vector3> straight{{0, 0, 0}, {0, 0, 40}, {0, 0, 80}, {0, 0, 400}};
    style.keepEndSpeed = true;
    const float atCorner = Driver::SpeedFor(corner, 0, {0, 0, 0}, style);
    const float onStraight = Driver::SpeedFor(straight, 0, {0, 0, 0}, style);
    EXPECT_LT(atCorner, onStraight);
    EXPECT_FLOAT_EQ(onStraight, 40.0f);
    // Stopping at the end 10 m ahead allows about sqrt(2 a s).
    style.keepEndSpeed = false;
    style.endSpeed = 0;
    const float stop = Driver::SpeedFor({{0, 0, 0}, {0, 0, 10}}, 0, {0, 0, 0}, style);
    EXPECT_NEAR(stop, std::sqrt(2 * style.braking * 10), 1e-3f);
}

TEST(Driver, BacksOutWhenStuck) {
    Driver d;
    d.SetPath({{0, 0, 0}, {0, 0, 200}});
    DriveStyle style;
    style.keepEndSpeed = true;
    bool reversed = false;
    // Pressed against a wall: full throttle, no speed, for three seconds.
    for (int i = 0; i < 90 && !reversed; ++i) {
        const DriveCommand c = d.Step(At({0, 0, 5}, {0, 0, 1}, 0), style, 1.0f / 30);
        reversed = c.throttle < 0 && d.recovering();
    }
    EXPECT_TRUE(reversed);
    // The reversing ends, and the driver goes forward again.
    DriveCommand c;
    for (int i = 0; i < 90; ++i) c = d.Step(At({0, 0, 3}, {0, 0, 1}, -2), style, 1.0f / 30);
    EXPECT_FALSE(d.recovering());
}

TEST(Driver, PullsForwardRoundWhenBackingRoundIsBlocked) {
    // The way on lies behind and to the right; the car stands facing +z and cannot back up.
    Driver d;
    d.SetPath({{0, 0, 0}, {3, 0, -40}});
    DriveStyle style;
    style.keepEndSpeed = true;
    const float dt = 1.0f / 30;
    DriveCommand c = d.Step(At({0, 0, 0}, {0, 0, 1}, 0), style, dt);
    ASSERT_EQ(c.throttle, -1);  // backing round first
    const float backSteer = c.steer;
    int backing = 1;
    while (backing < 300 && (c = d.Step(At({0, 0, 0}, {0, 0, 1}, -0.2f), style, dt)).throttle < 0) ++backing;
    // Not for good: after a little over a second it pulls forward with the wheels the other way.
    EXPECT_LT(backing, 60);
    EXPECT_EQ(c.throttle, 1);
    EXPECT_FLOAT_EQ(c.steer, -backSteer);
    // Pulling forward while the car moves goes on; blocked again, it backs round again.
    for (int i = 0; i < 20; ++i) c = d.Step(At({0, 0, 0.1f * i}, {0, 0, 1}, 2.0f), style, dt);
    EXPECT_EQ(c.throttle, 1);
    bool backedAgain = false;
    for (int i = 0; i < 90 && !backedAgain; ++i)
        backedAgain = d.Step(At({0, 0, 2}, {0, 0, 1}, 0), style, dt).throttle < 0;
    EXPECT_TRUE(backedAgain);
}

}  // namespace
}  // namespace rc::autopilot
