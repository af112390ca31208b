/*
 * Checks how the start wait, the input scheme and the current step decide which commands reach the
 * car, reading the recorded calls instead of a moving vehicle. The scene tests set up through
 * Build, Ready or Driving, then send input, run frames or call the command methods directly.
 * Config::Step is the state they share: it lets a command through or holds it back, and many cases
 * assign it by hand. Input sent through the sink needs a frame before its effect is checked, while
 * direct calls on PlayerMove are checked at once. The response curve test needs no scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerScene.h"

namespace rc::test {
namespace {

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so this gives the tests
// their own.
class Player : public PlayerScene {};

TEST_F(Player, ControlsWaitOneSecondWithTheCarHeldByItsBrake) {
    Build(true);
    Frames(1);
    EXPECT_EQ(Config::MyPlayer.get(), manager);
    EXPECT_EQ(Config::Step, Config::stepRotation);
    EXPECT_FALSE(Config::AllControl->activeSelf());
    EXPECT_FALSE(Config::showGUI);
    EXPECT_TRUE(move->isBreaking);
    EXPECT_EQ(carCalls().brake, 1);
    EXPECT_EQ(manageGui->guiBreak->texture, manageGui->Break1) << "pressed picture";
    // With the first frame this makes 28 frames, 0.93 s, just short of the one-second wait. The 4
    // frames that follow bring it to 32, or 1.07 s, just past it.
    Frames(27);
    EXPECT_EQ(Config::Step, Config::stepRotation);
    Frames(4);
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(Config::LastStep, Config::stepInGameButNotReady);
    EXPECT_TRUE(Config::AllControl->activeSelf());
    EXPECT_TRUE(Config::showGUI);
}

TEST_F(Player, AMissionIntroHoldsTheWaitBack) {
    Build(true);
    Frames(10);
    // The step changes inside this call, so it can be checked before another frame runs.
    cameraMove->DecrocheAndGo({0, 10, -20}, {0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(Config::Step, Config::stepIntroCam);
    // Three seconds, far longer than the whole start wait, so a wait that kept counting during the
    // intro would show up here.
    Frames(90);
    EXPECT_EQ(Config::Step, Config::stepIntroCam);
    EXPECT_FALSE(Config::showGUI);
    cameraMove->StopDecroche(false);
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    // The step is already back at 5 while the wait is still on, so the step alone does not tell
    // whether the controls may be shown.
    EXPECT_TRUE(manager->mustWait);
    // The 10 frames before the intro count: 10 + 18 = 28 frames, 0.93 s, still waiting. Five more
    // make 33, or 1.1 s, and end it. A wait restarted by the intro would have had only 23 frames,
    // 0.77 s, by then.
    Frames(18);
    EXPECT_TRUE(manager->mustWait) << "the wait goes on from where the intro stopped it";
    Frames(5);
    EXPECT_FALSE(manager->mustWait);
    EXPECT_TRUE(Config::showGUI);
}

TEST_F(Player, PlatformPicksTheSchemeAndPadModeTheSteeringWidget) {
    // On the phone, mode 0 shows neither steering widget, 1 the pad and 2 the wheel. The last row
    // shows that the widget follows the pad mode on the desktop too.
    struct Case {
        bool touch;
        int padMode;
        bool steerPadShown, wheelShown;
    } cases[] = {{true, 0, false, false}, {true, 1, true, false}, {true, 2, false, true}, {false, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch " << c.touch << " pad " << c.padMode);
        Build(c.touch, c.padMode);
        Frames(1);
        // Exactly one of the two schemes is expected on the manager; the other pointer has to be
        // null.
        EXPECT_EQ(manager->inTactil.get() != nullptr, c.touch);
        EXPECT_EQ(manager->inClavier.get() != nullptr, !c.touch);
        EXPECT_EQ(steerPad->gameObject()->activeSelf(), c.steerPadShown);
        EXPECT_EQ(wheel->gameObject()->activeSelf(), c.wheelShown);
        // Removes this case's world so that the next Build does not add a second player and a
        // second set of controls beside it.
        rt.UnloadActiveScene();
    }
}

TEST_F(Player, BackKeyByStep) {
    bool menuLoaded = false;
    // The loader only raises a flag. It captures a local by reference, so it must not be called
    // once this test has returned.
    SceneManager::Register("Menu", [&] { menuLoaded = true; });
    Ready(true);
    AudioSource* click = GameObject::Find("ClicButton")->GetComponent<AudioSource>();
    struct Case {
        int step;
        int stepAfter;
        bool menu;
    } cases[] = {
        {2, 2, true},  {6, 6, true},  {10, 10, true},
        {7, 7, false},                                // nothing during an intro
        {8, 5, false},                                // the loading dialog aborts the mission
        {9, 5, false},                                // the win dialog continues
        {1, 3, false}, {5, 3, false}, {0, 3, false},  // pause
        {3, 1, false},                                // the pause dialog closes again
    };
    for (const Case& c : cases) {
        menuLoaded = false;
        // The clip lasts three frames and could still be sounding from an earlier case; stopping
        // it ties isPlaying to this key press.
        click->Stop();
        // Set to the same value for each case, so a step remembered from the previous one cannot
        // change the outcome.
        Config::LastStep = 1;
        Config::Step = c.step;
        Input::sink().KeyEvent(Key::Escape, true);
        Frames(1);
        // Released only after a frame has seen the press. The extra frame at the end of the loop
        // takes in the release, so the next case starts with a fresh press.
        Input::sink().KeyEvent(Key::Escape, false);
        EXPECT_EQ(Config::Step, c.stepAfter) << "step " << c.step;
        EXPECT_EQ(menuLoaded, c.menu) << "step " << c.step;
        EXPECT_EQ(click->isPlaying(), c.menu) << "step " << c.step;
        if (menuLoaded) {
            // The menu replaced the scene: build the world again for the next case.
            ResetGame();
            // ResetGame has just reset the SceneManager, so the loader is registered again. The
            // click source is looked up again as well, since the old pointer belongs to the world
            // that was replaced.
            SceneManager::Register("Menu", [&] { menuLoaded = true; });
            Ready(true);
            click = GameObject::Find("ClicButton")->GetComponent<AudioSource>();
        }
        Frames(1);
    }
}

TEST_F(Player, ApplicationPauseOpensThePauseDialogOnce) {
    Ready(true);
    Config::Step = Config::stepInGame;
    rt.ApplicationPause(true);
    EXPECT_EQ(Config::Step, Config::stepPause);
    EXPECT_TRUE(AudioListener::pause);
    rt.ApplicationPause(false);
    EXPECT_EQ(Config::Step, Config::stepPause) << "resuming keeps the dialog";
    EXPECT_TRUE(AudioListener::pause) << "and the sound paused";

    // The first half left the dialog open and the sound paused; both are undone by hand so that
    // the second half starts from driving.
    Config::Step = Config::stepInGame;
    AudioListener::pause = false;
    Config::PauseBecauseInterstitial = true;
    rt.ApplicationPause(true);
    EXPECT_EQ(Config::Step, Config::stepInGame) << "an advert's own pause opens no dialog";
    // The flag is used up by a single pause, so it does not excuse a later one.
    EXPECT_FALSE(Config::PauseBecauseInterstitial);
}

TEST_F(Player, ThrottleIsFullEitherWayAndNoiseCoasts) {
    Driving(true);
    // Only the sign of the force counts: 0.3 gives a motor of 1 and -0.01 gives -1. A force as
    // small as 0.000001 is taken as zero, which stops the motor and switches inertie to 1.
    struct Case {
        float force, motor;
        int inertie;
    } cases[] = {{0.3f, 1, 0}, {-0.01f, -1, 0}, {0.000001f, 0, 1}, {0, 0, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        move->Forward(c.force);
        EXPECT_EQ(carCalls().motor, c.motor) << c.force;
        EXPECT_EQ(carCalls().inertie, c.inertie) << c.force;
    }
}

TEST_F(Player, SteeringByScheme) {
    Driving(true);
    const ControlSettings* cs = camera->GetComponent<ControlSettings>();
    // Mode 1 scales the force by 0.7, so 0.5 gives 0.35 and -1 gives -0.7. Modes 2 and 0 go
    // through the wheel and tilt curves; for a left turn the curve is read at the positive value
    // and the result negated.
    struct Case {
        int padMode;
        float force, steer;
    } cases[] = {
        {1, 0.5f, 0.35f},
        {1, -1, -0.7f},
        {2, 0.5f, cs->TURN_CURVE_WHEEL.Evaluate(0.5f)},
        {2, -0.5f, -cs->TURN_CURVE_WHEEL.Evaluate(0.5f)},
        {2, 1, 1},
        {0, 0.04f, 0},  // inside the tilt dead zone
        {0, -1, -1},
        {0, 0.5f, cs->TURN_CURVE_TILT.Evaluate(0.5f)},
    };
    for (const Case& c : cases) {
        // Turn reads the mode at each call, so the cases can switch it without building the scene
        // again.
        Config::PadMode = c.padMode;
        move->Turn(c.force);
        EXPECT_NEAR(carCalls().steer, c.steer, 1e-6f) << "mode " << c.padMode << " force " << c.force;
    }
}

TEST_F(Player, CommandsActOnlyInTheirSteps) {
    Ready(true);
    const int steps[] = {0, 1, 3, 5, 6, 7, 8, 9, 10};
    for (int step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const bool drivingOrWaiting = step == 1 || step == 5;
        Config::Step = step;
        carCalls() = {};
        // From here to the map and view lines, each field starts at a value that the wrong
        // behaviour would leave visible. The map starts open, for example, because steps other
        // than 1 and 5 must close it even when asked to show it.
        move->isBreaking = false;
        map->wholeMap = true;
        cameraMove->rotateView = {};
        cameraMove->isRetourAngleNormal = false;

        // Turn has to come before Forward: in step 5 Forward moves on to step 1, where the
        // steering would get through.
        move->Turn(0.5f);
        EXPECT_EQ(carCalls().steerCalls, step == 1 ? 1 : 0);
        move->Forward(1);
        EXPECT_EQ(carCalls().motorCalls, step == 1 ? 1 : 0);
        EXPECT_EQ(Config::Step, step == 5 ? 1 : step) << "only step 5 starts the drive";
        // Undoes the move from 5 to 1 that Forward may have made, so the remaining commands are
        // tried in the step under test.
        Config::Step = step;
        move->Breaks(true);
        EXPECT_EQ(move->isBreaking, drivingOrWaiting);
        move->RotateView(3, 4);
        EXPECT_EQ(cameraMove->rotateView.y, drivingOrWaiting ? 4 : 0);
        move->ResetView(true);
        EXPECT_EQ(cameraMove->isRetourAngleNormal, drivingOrWaiting);
        move->ShowMap(true);
        EXPECT_EQ(map->wholeMap, drivingOrWaiting) << "any other step closes the map";
    }
}

TEST_F(Player, SteeringAloneNeitherStartsTheDriveNorSteers) {
    Ready(false);
    Input::sink().KeyEvent(Key::Right, true);
    Frames(10);
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    // Counted since SetUp, so this also shows that no steering command was sent during the start
    // wait.
    EXPECT_EQ(carCalls().steerCalls, 0);
    EXPECT_TRUE(move->isBreaking);
}

TEST_F(Player, ResetStopsTheCarWithTheBrakePictureReleased) {
    Driving(true);
    for (bool turn : {false, true}) {
        move->isBreaking = false;
        move->Reset(turn);
        EXPECT_EQ(carCalls().motor, 0);
        EXPECT_EQ(carCalls().brake, 1);
        // The absolute value accepts the small 0.05 steer to either side; without the turn the
        // wheels must be straight.
        EXPECT_NEAR(std::fabs(carCalls().steer), turn ? 0.05f : 0.0f, 1e-6f);
        EXPECT_EQ(manageGui->guiBreak->texture, manageGui->Break0);
        // The brake of 1 went to the physics layer alone, which is why the flag and the button
        // picture both still say released.
        EXPECT_FALSE(move->isBreaking) << "the command layer's own brake flag stays";
    }
}

// A plain TEST, since the default curves come from static functions and need neither scene nor
// reset.
TEST(ResponseCurves, ShapesOfTheWheelAndTiltCurves) {
    const ResponseCurve wheel = ControlSettings::DefaultWheelCurve();
    const ResponseCurve tilt = ControlSettings::DefaultTiltCurve();
    EXPECT_EQ(wheel.Evaluate(0), 0);
    EXPECT_EQ(wheel.Evaluate(1), 1);
    EXPECT_NEAR(wheel.Evaluate(0.5f), 0.375f, 1e-3f);
    EXPECT_EQ(tilt.Evaluate(0.06f), 0) << "dead zone";
    EXPECT_EQ(tilt.Evaluate(1), 1);
    EXPECT_LT(tilt.Evaluate(0.5f), 0.5f) << "progressive";
    // Samples 0 to 1 in steps of 0.01. Starting from 0 also rules out a negative first value, and
    // the greater-or-equal check leaves room for the flat dead zone.
    float lastWheel = 0, lastTilt = 0;
    for (int i = 0; i <= 100; ++i) {
        const float x = static_cast<float>(i) / 100;
        EXPECT_GE(wheel.Evaluate(x), lastWheel) << "never falls as the input grows, at " << x;
        EXPECT_GE(tilt.Evaluate(x), lastTilt) << "never falls as the input grows, at " << x;
        lastWheel = wheel.Evaluate(x);
        lastTilt = tilt.Evaluate(x);
    }
    EXPECT_EQ(ResponseCurve().Evaluate(0.3f), 0.3f) << "an empty curve passes the input through";
    // Input past the end is held at the last key's value, so 2 gives 1 and is not extrapolated.
    EXPECT_EQ(tilt.Evaluate(2), 1) << "flat beyond the last key";
}

}  // namespace
}  // namespace rc::test
