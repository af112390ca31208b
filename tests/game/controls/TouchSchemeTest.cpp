/*
 * Drives the controls with simulated fingers and tilt and checks what reaches the car. A test
 * brings the scene into the waiting or driving state, feeds samples with Tap, Move, Lift or Touch,
 * and then reads the widget's own state next to the values and call counts in carCalls(). The
 * second argument of Ready and Driving selects the steering: 0 for tilt, 1 for the button pad, 2
 * for the wheel. Touch only adds a sample and needs a frame run after it, while the other three
 * are followed directly by checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicle/player/PlayerScene.h"

namespace rc::test {
namespace {

class TouchScheme : public PlayerScene {};

// 800 x 480, right-handed: P 198, B 96, M 32.
constexpr Rect kThrottle{40, 32, 102.666664f, 237.6f};  // reverse below y = 115.16
constexpr Rect kBrake{174.666664f, 32, 96, 96};
constexpr Rect kSteerPad{490.8f, 40, 277.2f, 102.666664f};
constexpr Rect kWheel{550.2f, 32, 217.8f, 217.8f};

TEST_F(TouchScheme, ThrottlePadIsAForwardReverseSwitchUntilLifted) {
    Driving(true);
    const float x = kThrottle.x + 50;
    Tap(1, {x, 200});
    EXPECT_EQ(carCalls().motor, 1) << "upper part: full throttle at once";
    EXPECT_EQ(carCalls().inertie, 0);
    Move(1, {x, 60});
    EXPECT_EQ(carCalls().motor, -1) << "lower 35 %: full reverse";
    Move(1, {400, 60});
    EXPECT_EQ(carCalls().motor, -1) << "a finger that leaves the pad sideways keeps its value";
    Lift(1, {400, 60});
    EXPECT_EQ(carCalls().motor, 0) << "lifting sends one zero";
    EXPECT_EQ(carCalls().inertie, 1) << "coasting drag";
    EXPECT_EQ(throttle->status, 0);
    // The count is taken after the release. An idle pad that kept repeating its zero would leave
    // the motor value unchanged and could be noticed only by this count.
    const int calls = carCalls().motorCalls;
    Frames(5);
    EXPECT_EQ(carCalls().motorCalls, calls) << "an idle pad sends nothing";

    // The point (400, 300) lies in the look-around band, so this finger has not begun on the
    // throttle and gains no hold on it by moving there.
    Tap(2, {400, 300});
    Move(2, {x, 200});
    EXPECT_EQ(carCalls().motorCalls, calls) << "a touch that slides in from outside is ignored";
}

TEST_F(TouchScheme, ThrottleBoundaryBetweenTheZones) {
    Driving(true);
    // The boundary is 32 + 0.35 * 237.6 = 115.16 and itself belongs to the forward zone; half a
    // unit lower is already reverse. The last two cases sit one unit inside the pad's lower and
    // upper edges.
    const float y0 = kThrottle.y + 0.35f * kThrottle.height;
    struct Case {
        float y;
        float motor;
    } cases[] = {{y0, 1}, {y0 - 0.5f, -1}, {kThrottle.y + 1, -1}, {kThrottle.y + kThrottle.height - 1, 1}};
    int id = 1;
    for (const Case& c : cases) {
        // Each case uses a new finger id and lifts it again, so no press inherits the value of the
        // one before.
        Tap(id, {kThrottle.x + 10, c.y});
        EXPECT_EQ(carCalls().motor, c.motor) << "y " << c.y;
        Lift(id++, {kThrottle.x + 10, c.y});
    }
}

TEST_F(TouchScheme, SteeringPadRampsIn22PerSecondAndReturnsAt8) {
    Driving(true, 1);
    const Vector2 right{kSteerPad.x + kSteerPad.width - 20, kSteerPad.y + 40};
    Tap(1, right, 5);  // 6 samples
    // After n samples the ramp stands at n * 2.2 * kFrame, and the car receives 0.7 times that
    // position.
    EXPECT_NEAR(steerPad->position_x, 6 * 2.2f * kFrame, 1e-4f);
    EXPECT_NEAR(carCalls().steer, 0.7f * steerPad->position_x, 1e-5f) << "buttons steer at most 0.7";
    for (int i = 0; i < 20; ++i) {
        Touch(1, TouchPhase::Stationary, right);
        Frames(1);
    }
    EXPECT_EQ(steerPad->position_x, 1) << "never passes full lock";
    Lift(1, right);
    // The release frame reads the ramp value, the decay starts in the widget's own update.
    const float afterLift = steerPad->position_x;
    Frames(2);
    EXPECT_NEAR(steerPad->position_x, afterLift - 2 * 8 * kFrame, 1e-4f);
    // After five frames in all the decay has used up the whole position. The exact comparison
    // shows that it stops at zero and does not swing over to the other side.
    Frames(3);
    EXPECT_EQ(steerPad->position_x, 0) << "snaps to zero";
    EXPECT_EQ(carCalls().steer, 0);

    // This x is 490.8 + 138.6 = 629.4, exactly the middle, so the tie goes to the right half.
    Tap(2, {kSteerPad.x + kSteerPad.width * 0.5f, kSteerPad.y + 40});
    EXPECT_GT(steerPad->position_x, 0) << "the centre line steers right";
    // The finger is lifted far outside the pad and still ends its press. The five frames then
    // bring the position back to zero, so the sign seen after the next tap comes from the left
    // half alone.
    Lift(2, {0, 0});
    Frames(5);
    Tap(3, {kSteerPad.x + 10, kSteerPad.y + 40});
    EXPECT_LT(carCalls().steer, 0) << "left half";
}

// Starts each test already driving with the wheel variant. The zone's centre is (659.1, 140.9),
// and the tests place fingers around it by angle.
class Wheel : public PlayerScene {
protected:
    void SetUp() override {
        PlayerScene::SetUp();
        Driving(true, 2);
        c = Center(kWheel);
    }
    // A point on a circle of radius r around the centre at `deg` clockwise from the top.
    Vector2 At(float deg, float r = 80) const {
        // With degrees counted clockwise from the top, x takes the sine and y the cosine: At(90)
        // is 80 to the right of the centre. The default radius lies inside the zone's half width
        // of 108.9 and well outside the 21.8 in which angles are ignored.
        return {c.x + r * std::sin(deg * Mathf::Deg2Rad), c.y + r * std::cos(deg * Mathf::Deg2Rad)};
    }
    Vector2 c;
};

TEST_F(Wheel, TurnsWithTheFingerAndStopsAt200Degrees) {
    // Samples stay off the vertical axis: a step across the bottom or the top gives no turn,
    // since the finger's angle is measured unsigned from the top.
    Tap(1, At(5));
    // The tap only sets the reference angle. Nine moves of 10 degrees then give 90, which is 0.45
    // of the 200 degree lock.
    for (float a = 15; a <= 95; a += 10) Move(1, At(a));
    EXPECT_NEAR(wheel->wheelAngle, 90, 0.01f);
    EXPECT_NEAR(wheel->position, 90.0f / 200, 1e-4f);
    // On clockwise, one and a half turns more.
    for (float a = 105; a <= 535; a += 10) Move(1, At(a));
    // Two of the 44 steps cross the vertical axis and add nothing. The other 42 bring 420 degrees
    // on top of the 90, which the stop cuts to 200.
    EXPECT_EQ(wheel->wheelAngle, 200);
    EXPECT_EQ(wheel->position, 1);
    // Eight steps back take 80 off. This works only because the turn beyond the stop was dropped:
    // had it been kept, 510 - 80 = 430 would still read as 200.
    for (float a = 525; a >= 455; a -= 10) Move(1, At(a));
    EXPECT_NEAR(wheel->wheelAngle, 200 - 80, 0.01f) << "turning back acts at once";
    // Of these 61 steps back, three cross the axis, so 580 degrees come off 120 and run into the
    // stop on the other side.
    for (float a = 445; a >= -155; a -= 10) Move(1, At(a));
    EXPECT_EQ(wheel->wheelAngle, -200);
}

TEST_F(Wheel, StillFingerNearTheCentreDoesNotTurnIt) {
    // The wheel is turned by 40 degrees first, so the value compared later is more than an
    // untouched zero.
    Tap(1, At(40));
    Move(1, At(80));
    const float before = wheel->wheelAngle;
    // Within 10 % of the zone's width (21.8 px) the angle is meaningless.
    Move(1, At(170, 15));
    Move(1, At(260, 15));
    EXPECT_EQ(wheel->wheelAngle, before);
}

TEST_F(Wheel, ReleaseGivesZeroAtOnceWhileTheDrawnWheelReturnsAt800PerSecond) {
    // No step from 0 to 150 crosses the axis, so the fifteen moves add up in full.
    Tap(1, At(0));
    for (float a = 10; a <= 150; a += 10) Move(1, At(a));
    ASSERT_NEAR(wheel->wheelAngle, 150, 0.01f);
    Lift(1, At(150));
    EXPECT_EQ(wheel->position, 0);
    EXPECT_EQ(carCalls().steer, 0) << "the car straightens at once";
    EXPECT_EQ(wheel->status, 0);
    EXPECT_EQ(wheel->lastFingerId, -1);
    // The lift clears position but leaves wheelAngle alone. One frame later exactly one return
    // step is missing from the 150.
    Frames(1);
    EXPECT_NEAR(wheel->wheelAngle, 150 - 800 * kFrame, 0.01f);
    // The return has to end at exactly 0, without overshooting to the other side.
    Frames(5);
    EXPECT_EQ(wheel->wheelAngle, 0);
}

TEST_F(Wheel, OtherFingers) {
    Touch(5, TouchPhase::Began, {100, 400});
    Frames(1);
    Move(5, At(0));
    Move(5, At(60));
    EXPECT_EQ(wheel->wheelAngle, 0) << "a touch that began outside never moves it";

    Tap(1, At(0));
    Move(1, At(30));
    // The second finger's first sample is added before the first finger's move, so the wheel meets
    // both in the same frame.
    Touch(2, TouchPhase::Began, {300, 300});
    Move(1, At(60));
    EXPECT_NEAR(wheel->wheelAngle, 60, 0.01f) << "a second finger outside does not disturb";
    // At(-90) is the left side of the wheel. The takeover makes it the new reference and keeps the
    // 60 degrees already turned, so going on to -60 adds 30.
    Tap(3, At(-90));
    EXPECT_EQ(wheel->lastFingerId, 3) << "one that begins inside takes the wheel over";
    Move(3, At(-60));
    EXPECT_NEAR(wheel->wheelAngle, 60 + 30, 0.01f);
    Move(1, At(120));
    EXPECT_NEAR(wheel->wheelAngle, 90, 0.01f) << "the first finger no longer turns it";
}

TEST_F(TouchScheme, WheelIsDrawnTurnedAroundItsCentre) {
    Driving(true, 2);
    // The angle is set by hand with no finger on the wheel, so it may already begin to return
    // during the frame. The corner therefore only has to move by more than 10, and no exact angle
    // is expected.
    wheel->wheelAngle = 45;
    Frames(1);
    const GUICommand* drawn = nullptr;
    for (const GUICommand& cmd : GUI::LastFrame().commands())
        if (cmd.texture == wheel->wheelTexture) drawn = &cmd;
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->color, wheel->colorAlpha);
    const Rect r = drawn->rect;
    // The centre stays put under the rotation; a corner moves.
    const Vector2 mid = GUIUtility::Transform(drawn->matrix, r.center());
    EXPECT_NEAR(mid.x, wheel->wheelCenter.x, 0.01f);
    EXPECT_NEAR(mid.y, wheel->wheelCenter.y, 0.01f);
    EXPECT_NEAR(r.center().y, 480 - Center(kWheel).y, 0.01f) << "GUI space is upside down";
    const Vector2 corner = GUIUtility::Transform(drawn->matrix, {r.x, r.y});
    EXPECT_GT(Vector2::Distance(corner, {r.x, r.y}), 10);
}

TEST_F(TouchScheme, BrakeHoldsFromPressToReleaseWhereverTheFingerGoes) {
    Driving(true);
    Tap(1, Center(kBrake));
    EXPECT_TRUE(move->isBreaking);
    EXPECT_EQ(carCalls().brake, 1);
    EXPECT_EQ(manageGui->guiBreak->texture, manageGui->Break1) << "pressed picture";
    Move(1, {400, 400});
    Move(1, {10, 10});
    EXPECT_TRUE(move->isBreaking) << "sliding off keeps the brake";
    // Later counts refer to this one. The release adds one call and the first Breaks(true) adds
    // another, which gives calls + 2 although Breaks(true) is called twice.
    const int calls = carCalls().brakeCalls;
    Lift(1, {10, 10});
    EXPECT_FALSE(move->isBreaking);
    EXPECT_EQ(carCalls().brake, 0);
    EXPECT_EQ(carCalls().brakeCalls, calls + 1);
    EXPECT_EQ(manageGui->guiBreak->texture, manageGui->Break0);
    EXPECT_EQ(brake->status, 0);
    EXPECT_EQ(brake->lastFingerId, -1);

    move->Breaks(true);
    move->Breaks(true);
    EXPECT_EQ(carCalls().brakeCalls, calls + 2) << "pressing twice changes nothing the second time";
}

TEST_F(TouchScheme, MapOpensOnATapAndClosesOnTheNextOne) {
    Driving(true);
    // Opening and closing use the same point on the map button. If the closing tap also reached
    // the button, it would open the map again at once.
    const Vector2 mapPoint = Center(mapRect->touchZone);
    Tap(1, mapPoint);
    EXPECT_TRUE(map->wholeMap);
    Lift(1, mapPoint);
    Frames(3);
    EXPECT_TRUE(map->wholeMap) << "stays open after the finger lifts";
    Tap(2, mapPoint);
    EXPECT_FALSE(map->wholeMap) << "the next tap closes it, even on the button";
    EXPECT_EQ(mapRect->status, 0) << "and is not a new press";
    Lift(2, mapPoint);
    Tap(3, {400, 300});
    EXPECT_FALSE(map->wholeMap);
    Lift(3, {400, 300});

    Tap(4, mapPoint);
    Lift(4, mapPoint);
    ASSERT_TRUE(map->wholeMap);
    // In GUI space this is (10, 10), over the pause button's corner, so even a tap there closes
    // the open map.
    Tap(5, {10, 470});
    EXPECT_FALSE(map->wholeMap) << "a tap anywhere closes it";
    Lift(5, {10, 470});

    Config::Step = Config::stepLoadingMission;
    // The map is shown by hand to give the press something to hide in this step.
    map->wholeMap = true;
    Tap(6, mapPoint);
    EXPECT_FALSE(map->wholeMap) << "outside steps 1 and 5 a press hides the map";
}

TEST_F(TouchScheme, LookAroundDragTurnsTheViewAndLetsItSwingBack) {
    Driving(true);
    const Vector2 start = Center(center->touchZone);
    Tap(1, start);
    EXPECT_FALSE(cameraMove->isRetourAngleNormal) << "the view holds while dragged";
    const Vector3 before = cameraMove->rotateView;
    Move(1, start + Vector2{100, -50});
    // Raw pixels: 100 px of drag is 20 degrees.
    EXPECT_NEAR(cameraMove->rotateView.y - before.y, 20, 0.6f);
    EXPECT_NEAR(cameraMove->rotateView.x - before.x, 10, 0.6f) << "dragging down tilts the view";
    Lift(1, start);
    EXPECT_TRUE(cameraMove->isRetourAngleNormal);
    EXPECT_EQ(center->status, 0);

    // A drag whose previous vertical position is exactly 0 does not rotate for that frame.
    tactil->previousY = 0;
    // The hold is written straight into the widget and UpdateMe is called once, so no touch sample
    // replaces previousY first. A previous value of 0 counts as no position yet: the update stores
    // 300 and leaves the view alone.
    center->status = WidgetStatus::held;
    center->position_x = 500;
    center->position_y = 300;
    const Vector3 r = cameraMove->rotateView;
    tactil->UpdateMe(*move);
    EXPECT_EQ(cameraMove->rotateView.x, r.x);
    EXPECT_EQ(cameraMove->rotateView.y, r.y);
    EXPECT_EQ(tactil->previousY, 300);
}

TEST_F(TouchScheme, TiltSteersThroughItsCurveAndIgnoresTheNeutralRoll) {
    Ready(true, 0);
    InputGyro* gyro = car->GetComponent<InputGyro>();
    // The roll is -90 times the y part, so -0.5 gives the 45 degrees expected below.
    Input::sink().Acceleration({0, -0.5f, -0.8f});
    Frames(1);
    EXPECT_NEAR(gyro->defaultRoll, 45, 1e-3f) << "captured while the car waits";
    Config::Step = Config::stepInGame;
    // The pitch is 90 degrees times the x part, divided by 35 and limited to -1 and 1. So 0.2
    // gives 18 / 35, about 0.51, and -0.5 gives -45 / 35, cut to -1. The smallest tilt has to stay
    // last, because the steer check after the loop reads its result.
    struct Case {
        Vector3 g;
        float pitch;
    } cases[] = {
        {{0, -0.5f, -0.8f}, 0},                // held flat across: straight, whatever the roll
        {{0.2f, 0, -1}, 18.0f / 35},           // within the range
        {{-0.5f, 0, -1}, -1},                  // past 35: full lock
        {{0.02f, 0, -1}, 1.8f / 35},           // inside the tilt curve's dead zone
    };
    const ResponseCurve& curve = camera->GetComponent<ControlSettings>()->TURN_CURVE_TILT;
    for (const Case& c : cases) {
        Input::sink().Acceleration(c.g);
        Frames(1);
        EXPECT_NEAR(gyro->pitch, c.pitch, 1e-4f);
        EXPECT_NEAR(carCalls().steer, curve.Evaluate(std::fabs(c.pitch)) * Mathf::Sign(c.pitch), 1e-5f);
    }
    EXPECT_EQ(carCalls().steer, 0) << "small tilts do not steer";
    EXPECT_NEAR(gyro->defaultRoll, 45, 1e-3f) << "kept once driving";
}

// While z is negative the roll is -90 times y, so 0.5 gives -45. Once z is positive the size is
// taken from 180 and the sign kept: 18 becomes 162 and -18 becomes -162.
TEST_F(TouchScheme, GyroFoldsTheRollWhenTheScreenFacesDown) {
    Ready(true, 0);
    InputGyro* gyro = car->GetComponent<InputGyro>();
    struct Case {
        Vector3 g;
        float rollReal;
    } cases[] = {{{0, 0.5f, -0.8f}, -45}, {{0, -0.2f, 0.9f}, 162}, {{0, 0.2f, 0.9f}, -162}};
    for (const Case& c : cases) {
        Input::sink().Acceleration(c.g);
        Frames(1);
        EXPECT_NEAR(gyro->rollReal, c.rollReal, 1e-3f);
    }
}

}  // namespace
}  // namespace rc::test
