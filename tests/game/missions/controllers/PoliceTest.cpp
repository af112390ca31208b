#include "ControllerScene.h"
#include "engine/core/Time.h"
#include "engine/render/Flare.h"
#include "game/missions/controllers/ArrestMain.h"
#include "game/missions/controllers/ShakeoffMain.h"

namespace rc::test {
namespace {

// The fleeing car under the arrest controller, with the intro camera points.
class Arrest : public ControllerScene {
protected:
    // The id selects the mission's rules: the star thresholds are checked on 8, while the contact
    // and time-out tests use 13, whose clock is shorter.
    void Build(int id = 8) {
        Content(id, [this](GameObject* mission) {
            main = mission->AddComponent<ArrestMain>();
            main->CameraFirstPos = GameObject::Create("CamPos", mission);
            main->CameraFirstLook = GameObject::Create("CamLook", mission);
            main->DecorsIntro = GameObject::Create("IntroDecor", mission);
            fleeing = StandInCar("Robber", mission, {0, 0, 30});
            main->aiCar = fleeing;
        });
        Launch(id);
    }
    void SkipIntroAndGo() {
        Run(5.1f);
        PressBack();
        // A failed assertion here leaves only this helper, not the test that called it; Go is then
        // skipped and the later checks fail too.
        ASSERT_FALSE(main->StepIntro);
        Go();
    }
    // Frames of contact with the fleeing car, as the car reports them.
    void Contact(float seconds) {
        // The margin of 1e-4 absorbs the rounding of the summed t, which could otherwise add a
        // frame and so a little more damage.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) {
            Frame();
            main->SetCarDamage();
        }
    }
    ArrestMain* main = nullptr;
    AICarController* fleeing = nullptr;
};

TEST_F(Arrest, IntroCannotBeSkippedEarlyAndEndsByItselfAtTen) {
    Build();
    EXPECT_EQ(write->msgTopLeft, "Arrest the car");
    EXPECT_EQ(Config::Step, Config::stepIntroCam);
    Run(1.1f);
    EXPECT_EQ(write->msgInstruction, main->Msg1);
    Run(3);
    // This press comes 4.1 s in, before the 5 s from which the intro can be skipped, so it must
    // change nothing.
    PressBack();
    EXPECT_TRUE(main->StepIntro);
    Run(5.8f);
    EXPECT_FALSE(main->StepIntro);
    EXPECT_FALSE(GameObject::Find("IntroDecor"));
    EXPECT_TRUE(controls->activeSelf());
    // The end of the intro gives the controls back but does not start the driving; that takes a
    // Go, which this test leaves out.
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
}

struct ArrestCase {
    float drive;  // s of the 160 before the arrest
    int stars;
    // Whole seconds carry no decimal here: "60" and "150", but "60.1".
    const char* score;
};

class ArrestStars : public Arrest, public ::testing::WithParamInterface<ArrestCase> {};

// Mission 8: 3 stars above 60 s left, 2 above 30, as the HUD shows the time with one decimal.
TEST_P(ArrestStars, TimeLeftAsShownDecides) {
    const ArrestCase c = GetParam();
    Build();
    SkipIntroAndGo();
    Run(c.drive);
    // The flag alone does nothing until a frame lets the controller see it; that frame also sets
    // the score kept in shown.
    fleeing->IsCrashed = true;
    Frame();
    const std::string shown = Config::winScore;
    Run(0.9f);
    EXPECT_EQ(Config::winScore, c.score) << "the clock stopped at the arrest, shown " << shown;
    EXPECT_TRUE(Won());
    EXPECT_EQ(Config::winNbStar, c.stars);
    EXPECT_EQ(main->CarDamage, 1);
}

// Both limits are exclusive: 100 s of 160 leave 60 and give 2 stars, 99.9 s leave 60.1 and give 3,
// and 130 s leave exactly 30 and give only 1.
INSTANTIATE_TEST_SUITE_P(Thresholds, ArrestStars,
                         ::testing::Values(ArrestCase{100, 2, "60"}, ArrestCase{99.9f, 3, "60.1"},
                                           ArrestCase{130, 1, "30"}, ArrestCase{10, 3, "150"}));

// Rating uses the rounded value, so a time of 60.04 is shown as 60 and must not count as above 60.
TEST(ArrestRounding, SixtyPointZeroFourShowsAsSixty) {
    EXPECT_EQ(kit::ShownTenth(60.04f), 60.0f);
    EXPECT_EQ(kit::ShownTenth(60.1f), 60.1f);
}

TEST_F(Arrest, ContactFillsTheGaugeInAboutSevenSecondsThenTheCarCrashes) {
    Build(13);
    SkipIntroAndGo();
    // Contact adds 0.15 per second: 6.5 s give 0.975, and the gauge is full after 1 / 0.15 = 6.67
    // s. The 0.2 s added below cross that point.
    Contact(6.5f);
    EXPECT_FALSE(main->isFinnished);
    EXPECT_NEAR(main->CarDamage, 0.975f, 0.01f);
    const Rect fill = main->fillRect();
    EXPECT_GT(fill.width, 0) << "the gauge fills leftwards from the right end";
    // The right edge x + width stays at about 766.94 whatever the fill, so only the left edge
    // moves.
    EXPECT_NEAR(fill.x + fill.width, 800 - 256 * 0.57f * 0.2265625f, 0.01f);
    Contact(0.2f);
    EXPECT_TRUE(main->isFinnished);
    EXPECT_TRUE(fleeing->IsCrashed) << "the arrest crashes the fleeing car";
    Run(0.9f);
    EXPECT_TRUE(Won());
}

TEST_F(Arrest, TimeOutLetsTheTraitorEscape) {
    Build(13);
    SkipIntroAndGo();
    Run(50);
    CloseMessage();
    // Only the first two digits are compared, which leaves room for the tenths that whole frames
    // add or drop.
    EXPECT_EQ(Config::winScore.substr(0, 2), "59");
    EXPECT_TRUE(Gauge("Timeleft : " + Config::winScore + " sec"));
    Run(60.1f);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "The traitor escaped...");
}

// The police car under the shake-off controller, its distance to the chase point set by the test.
class Shakeoff : public ControllerScene {
protected:
    void Build(int id = 5) {
        Content(id, [this](GameObject* mission) {
            main = mission->AddComponent<ShakeoffMain>();
            main->DistanceWin = 100;
            police = StandInCar("Police", mission, {0, 0, -20});
            main->aiCar = police;
            main->CrashedSmokes = GameObject::Create("Smokes", mission);
            main->CrashedSmokes->SetActive(false);
            end = Finish(mission, {0, 0, 900}, true);
            end->gameObject()->SetActive(false);
            main->Endmission = end->gameObject();
        });
        // A real image gives the later comparison with JaugeRightCurrent a meaning, since two null
        // pointers would be equal as well.
        write->JaugeArrest = std::make_shared<Texture2D>(4, 4);
        Launch(id);
        Go();
    }
    void Contact(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) {
            Frame();
            main->GetCarDamage();
        }
    }
    ShakeoffMain* main = nullptr;
    AICarController* police = nullptr;
    EndMission* end = nullptr;
};

struct ShakeCase {
    // A share from 0 to 1, written straight into Config::CarDamage in place of contact; the score
    // shows it in percent.
    float arrest;
    int stars;
    const char* score;
};

class ShakeoffStars : public Shakeoff, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(ShakeoffStars, ArrestLevelAtTheEscapeDecides) {
    const ShakeCase c = GetParam();
    Build();
    Config::CarDamage = c.arrest;
    police->myParam2Point.distanceXZ = 151;  // 100.7 after / 1.5
    Frame();
    EXPECT_TRUE(main->escaped());
    EXPECT_EQ(Config::winNbStar, c.stars);
    EXPECT_EQ(Config::winScore, c.score);
    EXPECT_TRUE(police->IsFinnished) << "the police give up";
    EXPECT_EQ(write->msgTopLeft, "Go to the boss house !");
    EXPECT_TRUE(end->gameObject()->activeSelf());
    EXPECT_EQ(write->radarTarget.get(), end->gameObject());
    // The escape has switched the marker on; entering it ends the mission but must not rate it
    // again.
    end->OnTriggerEnter(*carCollider);
    Run(0.9f);
    EXPECT_TRUE(Won());
    EXPECT_EQ(Config::winNbStar, c.stars) << "the stars were fixed at the escape";
}

// 0.6 still gives 2 stars and 0.61 gives 1. The limit for 3 stars lies somewhere from 0.2 up to
// 0.3, where 2 stars already apply.
INSTANTIATE_TEST_SUITE_P(Thresholds, ShakeoffStars,
                         ::testing::Values(ShakeCase{0.2f, 3, "20"}, ShakeCase{0.3f, 2, "30"}, ShakeCase{0.6f, 2, "60"},
                                           ShakeCase{0.61f, 1, "61"}));

TEST_F(Shakeoff, ContactFillsTheArrestGaugeUntilArrested) {
    Build(17);
    EXPECT_TRUE(Config::ShowCarDamage);
    EXPECT_EQ(write->JaugeRightCurrent, write->JaugeArrest) << "the HUD's gauge shows the arrest image";
    police->myParam2Point.distanceXZ = 150;  // exactly 100: not yet away
    // 3.4 s * 0.15 = 0.51, shown as 51 %. The second 3.4 s bring it to 1.02, past the full gauge.
    Contact(3.4f);
    EXPECT_FALSE(main->escaped());
    CloseMessage();
    EXPECT_TRUE(Gauge("Arrest : 51 %"));
    Contact(3.4f);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You have been arrested...");
    EXPECT_TRUE(police->IsFinnished);
    EXPECT_TRUE(GameObject::Find("Smokes"));
}

// The distance is never set here, so the crash alone causes the escape. There was no contact,
// hence the full 3 stars.
TEST_F(Shakeoff, ThePoliceCarCrashingCountsAsAnEscape) {
    Build();
    police->IsCrashed = true;
    Frame();
    EXPECT_TRUE(main->escaped());
    EXPECT_EQ(Config::winNbStar, 3);
}

// A speed camera beside the road, and the player's car passing it.
class Radar : public ControllerScene {
protected:
    void SetUp() override {
        // The base set-up has to come first, since it provides the runtime used on the next line.
        ControllerScene::SetUp();
        rt->BeginBatch();
        for (int i = 0; i < 2; ++i) {
            GameObject* go = GameObject::Create("Radar" + std::to_string(i));
            // The radars stand at x = 0 and x = 40 with the car at x = 10, so both have it in
            // range, at 10 and 30.
            go->transform().setPosition({40.0f * i, 0, 0});
            radar[i] = go->AddComponent<RadarFlash>();
            radar[i]->white = go->AddComponent<Flare>();
        }
        rt->EndBatch();
        PlaceCar({10, 0, 0});
        Frame();
        Go();
    }
    RadarFlash* radar[2] = {};
};

TEST_F(Radar, FlashesAboveTheSpeedAtMostOnceInSixSeconds) {
    // A quarter of the km/h value: 127 gives 31.75 and stays below the trigger, while 130 gives
    // 32.5 and sets it off.
    SetSpeedKmh(127);  // 31.75 in the car's unit
    Run(1);
    EXPECT_FALSE(radar[0]->enableFlash);
    SetSpeedKmh(130);
    Frame();
    Frame();
    EXPECT_TRUE(radar[0]->enableFlash);
    EXPECT_TRUE(radar[1]->enableFlash) << "each radar flashes for itself";
    Frame();
    EXPECT_GT(radar[0]->white->brightness, 0);
    Run(0.4f);
    EXPECT_FALSE(radar[0]->enableFlash) << "a flash is over within 0.3 s";
    // The speed stays at 130 throughout, so only the pause holds the radar back: about 5.4 s after
    // the flash it is still dark, and the next 0.7 s take it past 6 s.
    Run(5);
    EXPECT_FALSE(radar[0]->enableFlash);
    Run(0.7f);
    EXPECT_TRUE(radar[0]->enableFlash);
}

}  // namespace
}  // namespace rc::test
