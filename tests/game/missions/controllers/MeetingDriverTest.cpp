/*
 * Checks the timed meeting missions under MeetingMain and the speed-limit mission under
 * DriverMain. The Meeting fixture launches into an intro that must end before the clock, damage
 * and Freddy count, while Boss has no intro step and starts driving at once. Tests call trigger
 * and damage callbacks directly, advance time with Run, and read the result from the shared Config
 * state and the HUD writer. A win passes through the end marker's delay, so time must run on after
 * it is touched.
 */
#include "ControllerScene.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/missions/controllers/DriverMain.h"
#include "game/missions/controllers/MeetingMain.h"

namespace rc::test {
namespace {

// A meeting: intro camera points, the end marker, a no-hit volume, a first stop and the beacon.
class Meeting : public ControllerScene {
protected:
    // Unlike Boss::Build, this stops while the intro is running and does not call Go, so tests can
    // examine the intro or end it with SkipIntroAndGo. The car is put at the origin after Launch,
    // which makes the markers' z values their distances.
    void Build(int id, bool twoSteps = false) {
        // Set to 1 first, so that the 0 expected later can only come from creating the mission.
        PlayerPrefs::SetInt("tutorial", 1);
        Content(id, [this, twoSteps](GameObject* mission) {
            main = mission->AddComponent<MeetingMain>();
            main->CameraFirstPos = GameObject::Create("CamPos", mission);
            main->CameraFirstLook = GameObject::Create("CamLook", mission);
            end = Finish(mission, {0, 0, 180}, true);
            main->EndMission = end->gameObject();
            main->CrashedSmokes = GameObject::Create("Smokes", mission);
            main->CrashedSmokes->SetActive(false);
            main->IntroHide = GameObject::Create("IntroDecor", mission);
            // Freddy stands 20 to the side of the straight line to the end marker, and the tests
            // call his trigger by hand. He needs the link to `main` to report a hit.
            hit = Volume("Freddy", mission, {20, 0, 0})->AddComponent<HitMan>();
            hit->mission = main;
            main->Has2Step = twoSteps;
            if (twoSteps) {
                first = Volume("Meeting", mission, {0, 0, 90})->AddComponent<MeetingFirst>();
                main->Beacon = GameObject::Create("Beacon", mission);
                main->FirstBecon = Volume("FirstBeacon", mission, {0, 0, 90});
                main->SecondBeacon = Volume("SecondBeacon", mission, {0, 0, -400});
                // Carries only a rotation: the direction in which the car is set for the second
                // stage.
                main->LookAtSecondStep = GameObject::Create("TurnRound", mission);
                main->LookAtSecondStep->transform().setRotation(Quaternion::Euler({0, 180, 0}));
            }
        });
        Launch(id);
        PlaceCar({0, 0, 0});
    }
    // Past the intro's 5 s, a tap on Back ends it; then the first throttle.
    void SkipIntroAndGo() {
        Run(5.1f);
        // Ending the intro sets the step to stepInGameButNotReady, so Go has to come after it or
        // its step would be overwritten.
        PressBack();
        ASSERT_FALSE(main->StepIntro);
        Go();
    }
    void Hit(int n) {
        for (int i = 0; i < n; ++i) physics->GetCarDamageFunc.Invoke();
    }
    // 0.9 s is just longer than the marker's 0.8 s delay, so the win has been decided when this
    // returns.
    void ReachEnd() {
        end->OnTriggerEnter(*carCollider);
        Run(0.9f);
    }

    MeetingMain* main = nullptr;
    EndMission* end = nullptr;
    HitMan* hit = nullptr;
    // Stays null unless Build is called with `twoSteps`.
    MeetingFirst* first = nullptr;
};

TEST_F(Meeting, CreatingItEndsTheTutorialAndTheIntroIsSkippableAfterFiveSeconds) {
    Build(1);
    EXPECT_EQ(PlayerPrefs::GetInt("tutorial", 1), 0);
    EXPECT_FALSE(Config::missionTutorial);
    EXPECT_EQ(Config::Step, Config::stepIntroCam);
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_FALSE(end->gameObject()->activeSelf()) << "the end marker hides during the intro";
    EXPECT_EQ(write->msgTopLeft, "Go to the Coffee to join Bobby");
    // At 4 s the skip is refused; one more second plus the frames used by the key press takes the
    // intro past 5 s.
    Run(4);
    PressBack();
    EXPECT_TRUE(main->StepIntro) << "too early to skip";
    Run(1);
    PressBack();
    EXPECT_FALSE(main->StepIntro);
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_TRUE(controls->activeSelf());
    EXPECT_TRUE(end->gameObject()->activeSelf());
    EXPECT_FALSE(GameObject::Find("IntroDecor"));
    // This passes the seventh second, when the briefing would have opened had the intro still been
    // running.
    Run(3);
    EXPECT_FALSE(write->isInstruction) << "a briefing not yet shown is dropped";
}

TEST_F(Meeting, IntroEndsByItselfAfterTwentySecondsWithTheBriefingShownAtSeven) {
    Build(4);
    Run(7.1f);
    EXPECT_TRUE(write->isInstruction);
    EXPECT_EQ(write->msgInstruction, main->Msg1);
    // 7.1 + 12.7 is 19.8 s, just before the automatic end, and the next 0.3 s crosses 20.
    Run(12.7f);
    EXPECT_TRUE(main->StepIntro);
    Run(0.3f);
    EXPECT_FALSE(main->StepIntro);
    EXPECT_FALSE(write->isInstruction);
    EXPECT_FLOAT_EQ(main->timeLeft(), 70) << "the clock waits for driving";
}

// `drive` excludes the end marker's delay, and `score` is the time left in seconds as the win text
// prints it.
struct MeetingCase {
    int id;
    float drive;  // s
    int hits;
    int stars;
    const char* score;
};

class MeetingStars : public Meeting, public ::testing::WithParamInterface<MeetingCase> {};

TEST_P(MeetingStars, TimeLeftAndTheCarsConditionDecide) {
    const MeetingCase c = GetParam();
    Build(c.id);
    SkipIntroAndGo();
    Hit(c.hits);
    // The marker's 0.8 s is added to the drive: 9.2 + 0.8 = 10 s used leaves 120 of 130. A drive
    // of 54.2 leaves exactly 75, which is not above the limit, so even an undamaged car gets one
    // star; 54.1 leaves 75.1 and earns three.
    Run(c.drive);
    ReachEnd();
    EXPECT_TRUE(Won());
    EXPECT_EQ(Config::winNbStar, c.stars);
    EXPECT_EQ(Config::winScore, c.score);
}

// Mission 1: 130 s, 2 stars above 75 s left, the third with the gauge above 0.69.
// Mission 20 has no gauge: the third star above 35 s left. The clock runs on through the end
// marker's 0.8 s wait.
INSTANTIATE_TEST_SUITE_P(Thresholds, MeetingStars,
                         ::testing::Values(MeetingCase{1, 9.2f, 3, 3, "120"}, MeetingCase{1, 9.2f, 4, 2, "120"},
                                           MeetingCase{1, 54.2f, 0, 1, "75"}, MeetingCase{1, 54.1f, 0, 3, "75.1"},
                                           MeetingCase{20, 144.1f, 0, 3, "35.1"}, MeetingCase{20, 144.2f, 0, 2, "35"},
                                           MeetingCase{20, 159.2f, 9, 1, "20"}));

TEST_F(Meeting, TheGaugeShowsOnlyWhereTheCarsConditionCounts) {
    Build(20);
    EXPECT_FALSE(Config::ShowCarDamage);
    SkipIntroAndGo();
    // Twelve is more than the ten hits that lose mission 1.
    Hit(12);
    Run(0.1f);
    EXPECT_FALSE(Lost()) << "mission 20 ignores damage";
}

TEST_F(Meeting, LostOnTimeOutOnDamageAndAtFreddy) {
    Build(4);
    EXPECT_TRUE(Config::ShowCarDamage);
    EXPECT_EQ(Config::CarDamage, 1);
    SkipIntroAndGo();
    Run(10);
    CloseMessage();
    EXPECT_TRUE(Gauge("Timeleft : 60.0 sec"));
    EXPECT_TRUE(Gauge("Distance : 100 m")) << "180 away over 1.8";
    // The clock of mission 4 starts at 70 s, so 10 + 60.1 s runs just past it. The score text
    // stays at 0.0 and does not go negative.
    Run(60.1f);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "It is too late...");
    EXPECT_EQ(Config::winScore, "0.0");
}

TEST_F(Meeting, TenHitsEmptyTheGauge) {
    Build(1);
    // These ten would lose the mission if they counted. The nine after the intro then show that
    // the gauge started full, and the tenth empties it.
    Hit(10);
    EXPECT_EQ(Config::CarDamage, 1) << "hits during the intro do not count";
    SkipIntroAndGo();
    Hit(9);
    EXPECT_FALSE(Lost());
    Hit(1);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You have took too many damages...");
    EXPECT_TRUE(GameObject::Find("Smokes"));
}

TEST_F(Meeting, DrivingIntoFreddyLosesOnlyWhileDriving) {
    Build(1);
    // The same call is made before and after the intro, so the driving step is the only thing that
    // decides whether it loses.
    hit->OnTriggerEnter(*carCollider);
    EXPECT_FALSE(Lost());
    SkipIntroAndGo();
    hit->OnTriggerEnter(*carCollider);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You hit Freddy...");
}

TEST_F(Meeting, TwoStagesStopAtTheMeetingPointThenTurnRound) {
    Build(14, true);
    SkipIntroAndGo();
    EXPECT_EQ(main->Beacon->transform().position(), main->FirstBecon->transform().position());
    SetSpeedKmh(40);  // 10 in the car's own unit
    Frame();
    first->OnTriggerStay(*carCollider);
    EXPECT_FALSE(first->isOk) << "the car must nearly stop";
    // In the unit where 40 km/h is 10, this is 4, slow enough for the stop to be accepted.
    SetSpeedKmh(16);
    Frame();
    first->OnTriggerStay(*carCollider);
    EXPECT_TRUE(first->isOk);
    // The second stage starts 2 s after the stop: at 1.9 s the beacon is still at the first point,
    // and 0.2 s later it has moved.
    Run(1.9f);
    EXPECT_EQ(main->Beacon->transform().position(), main->FirstBecon->transform().position());
    Run(0.2f);
    EXPECT_EQ(main->Beacon->transform().position(), main->SecondBeacon->transform().position());
    EXPECT_EQ(write->msgTopLeft, "Go to the Island House");
    EXPECT_EQ(write->msgInstruction, "Good job, now go to the Island House to drop off the money bag");
    // SetSpeedKmh had set the car's rotation to identity, so facing 180 degrees shows that the
    // stage change turned it.
    EXPECT_TRUE(Quaternion::Angle(car->transform().rotation(), Quaternion::Euler({0, 180, 0})) < 0.1f);
    CloseMessage();
    // 400 / 1.8 is 222.2, shown without decimals. The end marker, at 180, would read 100 instead,
    // so the gauge now follows the second beacon.
    EXPECT_TRUE(Gauge("Distance : 222 m")) << "to the second beacon, 400 away";
}

// The boss driver, with the car's speed and town flag set by the test.
class Boss : public ControllerScene {
protected:
    void Build() {
        Content(18, [this](GameObject* mission) {
            main = mission->AddComponent<DriverMain>();
            end = Finish(mission, {0, 0, 500}, true);
        });
        Launch(18);
        Go();
    }
    DriverMain* main = nullptr;
    EndMission* end = nullptr;
};

// `limit` is the speed limit in km/h that the mission should apply for `inTown`, and `violations`
// is the count expected after ten seconds at a constant `kmh`.
struct BossCase {
    bool inTown;
    float kmh;
    int violations;
    float limit;
};

class BossSpeeding : public Boss, public ::testing::WithParamInterface<BossCase> {};

TEST_P(BossSpeeding, EachViolationStartsAThreeSecondCoolDown) {
    const BossCase c = GetParam();
    Build();
    physics->isInCity = c.inTown;
    SetSpeedKmh(c.kmh);
    // Ten seconds of speeding give four violations: one at once, then one each time the 3 s
    // cool-down ends, at about 3, 6 and 9 s. Driving at exactly 100 in town gives none, so the
    // limit itself is allowed.
    Run(10);
    EXPECT_EQ(Config::currentScore, c.violations);
    EXPECT_EQ(Config::currentScore2, c.limit);
    CloseMessage();
    EXPECT_TRUE(Gauge("Violations : " + std::to_string(c.violations)));
    EXPECT_TRUE(Gauge("Maxspeed : " + std::to_string(static_cast<int>(c.limit)) + " km/h"));
}

INSTANTIATE_TEST_SUITE_P(Limits, BossSpeeding,
                         ::testing::Values(BossCase{true, 120, 4, 100}, BossCase{false, 120, 0, 150},
                                           BossCase{false, 160, 4, 150}, BossCase{true, 100, 0, 100}));

TEST_F(Boss, HitsShareTheCoolDownAndTheEighthViolationLoses) {
    Build();
    EXPECT_EQ(write->msgTopLeft, "City speed 100 km/h - Otherwise 150 km/h\nGo to the GPS location");
    // The first hit counts at once and starts the cool-down that the speeding and the second hit
    // then fall into.
    physics->GetCarDamageFunc.Invoke();
    EXPECT_EQ(Config::currentScore, 1);
    SetSpeedKmh(130);
    Run(2.9f);
    physics->GetCarDamageFunc.Invoke();
    EXPECT_EQ(Config::currentScore, 1) << "neither speeding nor hits count in the cool-down";
    // The car stands still from here, so only hits can add violations. Each wait of 3.1 s outlasts
    // the cool-down, and the seven hits bring the count from 1 to 8.
    SetSpeedKmh(0);
    for (int i = 0; i < 7; ++i) {
        Run(3.1f);
        physics->GetCarDamageFunc.Invoke();
    }
    Frame();
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You have committed 8 violations");
}

struct BossStars {
    int violations;
    int stars;
};

// Pins both edges of the rating: two violations still give three stars, three and four give two,
// and five drops to one.
TEST_F(Boss, EndMarkerRatesByViolations) {
    for (const BossStars c : {BossStars{2, 3}, BossStars{3, 2}, BossStars{4, 2}, BossStars{5, 1}}) {
        SCOPED_TRACE(c.violations);
        // Each count needs a new mission, since the previous round ended in a win. The fixture is
        // already set up on entry, so the teardown comes first.
        TearDown();
        SetUp();
        Build();
        // Writes the count straight into the shared score, which avoids waiting out a cool-down
        // for each violation. It is a float there, but the win text shows it as a whole number.
        Config::currentScore = static_cast<float>(c.violations);
        end->OnTriggerEnter(*carCollider);
        Run(0.9f);
        EXPECT_TRUE(Won());
        EXPECT_EQ(Config::winNbStar, c.stars);
        EXPECT_EQ(Config::winScore, std::to_string(c.violations));
    }
}

}  // namespace
}  // namespace rc::test
