/*
 * Sends key, mouse and stick events into the input sink and checks what they do to the car, the
 * map and the camera. Each helper sends one event and runs one frame, so a check right after it
 * sees exactly one frame of effect. Held keys and buttons stay down until the test releases them.
 */
#include <gtest/gtest.h>

#include "game/vehicle/player/PlayerScene.h"

namespace rc::test {
namespace {

class KeyboardScheme : public PlayerScene {
protected:
    void Key(rc::Key k, bool down) {
        Input::sink().KeyEvent(k, down);
        Frames(1);
    }
    void Mouse(bool down, Vector2 p) {
        Input::sink().MouseButton(0, down, p);
        Frames(1);
    }
    void MouseTo(Vector2 p) {
        Input::sink().MouseMove(p);
        Frames(1);
    }
};

TEST_F(KeyboardScheme, AxesDriveAndSteerTheSpaceBarBrakes) {
    // The drive has not begun yet, so the first press of Up is what starts it.
    Ready(false);
    Key(Key::Up, true);
    EXPECT_EQ(Config::Step, Config::stepInGame) << "the first throttle starts the drive";
    EXPECT_FALSE(move->isBreaking);
    EXPECT_EQ(handbrake(), 0);
    EXPECT_EQ(motor(), 0) << "but does not yet accelerate";
    Frames(1);
    EXPECT_EQ(motor(), 1) << "a part-pressed axis is full throttle";
    Key(Key::Right, true);
    EXPECT_GT(steer(), 0);
    EXPECT_LE(steer(), 0.7f) << "the keyboard steers like the buttons";
    // The steering builds up over several frames: already above zero after the first, and at its
    // limit of 0.7 after these.
    Frames(15);
    EXPECT_NEAR(steer(), 0.7f, 1e-5f);
    Key(Key::Space, true);
    EXPECT_TRUE(move->isBreaking);
    EXPECT_EQ(handbrake(), 1);
    Key(Key::Space, false);
    EXPECT_FALSE(move->isBreaking);
    // Up is released first so that the two opposing keys are not held together. The frames below
    // give the axis time to swing over to reverse.
    Key(Key::Up, false);
    Key(Key::Down, true);
    Frames(20);
    EXPECT_EQ(motor(), -1);
}

TEST_F(KeyboardScheme, DesktopShortcutsHoldTheMapAndLookAround) {
    Driving(false);
    Key(Key::M, true);
    EXPECT_TRUE(map->wholeMap) << "M holds the whole map open";
    Key(Key::M, false);
    EXPECT_FALSE(map->wholeMap);

    // Sets the pointer's starting place before C goes down, so the move that follows is exactly 50
    // pixels: 50 x 0.2 = 10 degrees.
    MouseTo({400, 240});
    Key(Key::C, true);
    EXPECT_FALSE(cameraMove->isRetourAngleNormal) << "looking around holds the view";
    const Vector3 before = cameraMove->rotateView;
    MouseTo({450, 240});
    EXPECT_NEAR(cameraMove->rotateView.y - before.y, 10, 1e-3f) << "0.2 degrees a pixel, no click needed";
    Key(Key::C, false);
    EXPECT_TRUE(cameraMove->isRetourAngleNormal) << "letting go swings the view back";

    Input::sink().SetVirtualAxis("LookX", 1);
    Frames(30);
    EXPECT_GT(cameraMove->rotateView.y - before.y, 10 + 100) << "the right stick turns the view about 120 degrees a second";
    Input::sink().SetVirtualAxis("LookX", 0);
    Frames(1);
    EXPECT_TRUE(cameraMove->isRetourAngleNormal);
}

TEST_F(KeyboardScheme, ClickInTheCentreDragsTheViewUntilReleasedAnywhere) {
    Driving(false);
    const Vector2 start = Center(center->touchZone);
    Mouse(true, start);
    EXPECT_TRUE(clavier->leftClick);
    EXPECT_FALSE(cameraMove->isRetourAngleNormal);
    const Vector3 before = cameraMove->rotateView;
    MouseTo(start + Vector2{-50, 0});
    EXPECT_NEAR(cameraMove->rotateView.y - before.y, -10, 1e-3f);
    // Far outside the centre zone: only the press has to land there, the release counts anywhere.
    MouseTo({5, 5});
    Mouse(false, {5, 5});
    EXPECT_FALSE(clavier->leftClick);
    EXPECT_TRUE(cameraMove->isRetourAngleNormal) << "the view returns";

    Mouse(true, {10, 10});
    EXPECT_FALSE(clavier->leftClick) << "a click outside the centre zone does not drag";
    Mouse(false, {10, 10});
}

TEST_F(KeyboardScheme, ClickOnTheMapButtonOpensItTheNextClickCloses) {
    Driving(false);
    const Vector2 p = Center(mapRect->touchZone);
    Mouse(true, p);
    EXPECT_TRUE(map->wholeMap);
    // The press does the opening, and the release must not close the map again.
    Mouse(false, p);
    EXPECT_TRUE(map->wholeMap);
    // In the drag test a press at this spot starts a drag. With the map open it is used up by
    // closing the map.
    Mouse(true, Center(center->touchZone));
    EXPECT_FALSE(map->wholeMap);
    EXPECT_FALSE(clavier->leftClick) << "the closing click starts no drag";
}

}  // namespace
}  // namespace rc::test
