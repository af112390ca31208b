/*
 * Checks missions in which the player must stay close to a leader: a car under FollowCar or a
 * helicopter under FollowMeCopter. Each fixture registers small mission content, launches it, puts
 * the player's car at the origin and starts the driving, so the leader's position gives the gap
 * directly. The tests then move the leader by hand, run frames so that the controller measures the
 * gap, and read the outcome from the shared Config state and the HUD writer. The fixture pointers
 * are filled while the content is built, so Build has to run before a test touches them.
 */
#include <nlohmann/json.hpp>
#include <set>

#include "ControllerScene.h"
#include "game/ai/AiMove.h"
#include "game/ai/AiPhysique.h"
#include "game/ai/AiPointToPointMove.h"
#include "game/ai/HeliRotate.h"
#include "game/ai/ParcoursInit.h"
#include "game/missions/MissionText.h"
#include "game/missions/controllers/FollowCar.h"

namespace rc::test {
namespace {

// A stand-in leader car that the test moves along the player's road.
class Follow : public ControllerScene {
protected:
    void Build(int id = 2) {
        // The lambda runs when the mission content is created during Launch, not here, so `main`
        // and `leader` stay null until Launch has got that far.
        Content(id, [this](GameObject* mission) {
            main = mission->AddComponent<FollowCar>();
            main->DistanceFailed = 40;
            leader = StandInCar("Leader", mission, {0, 0, 10});
            main->aiCar = leader;
            main->CrashedSmokes = GameObject::Create("Smokes", mission);
            main->CrashedSmokes->SetActive(false);
        });
        Launch(id);
        // Launch leaves the car at the mission's marker, so it is moved to the origin afterwards,
        // and before Go, so that no driving frame measures the gap from the marker.
        PlaceCar({0, 0, 0});
        Go();
    }
    // With the player's car at the origin, `z` is the gap in world units. The frame is needed
    // because the controller measures only when it updates.
    void Gap(float z) {
        leader->transform()->setPosition({0, 0, z});
        Frame();
    }
    // Raises the car's damage callback directly, so no collision has to be staged. No frame runs
    // here, and a loss seen straight after it comes from the callback itself.
    void Hit(int n) {
        for (int i = 0; i < n; ++i) physics->GetCarDamageFunc.Invoke();
    }
    FollowCar* main = nullptr;
    AICarController* leader = nullptr;
};

TEST_F(Follow, DistanceIsTheFlooredGapOverOneAndAHalf) {
    Build();
    EXPECT_EQ(write->msgTopLeft, "Try to follow the Bobby !");
    // 2.9 is floored to 2 before the division, giving 2 / 1.5 = 1.33 and not 1.93.
    Gap(2.9f);
    EXPECT_FLOAT_EQ(main->currentDistance(), 2 / 1.5f);
    Gap(30);
    EXPECT_FLOAT_EQ(main->currentDistance(), 20);
    Gap(6);
    EXPECT_FLOAT_EQ(main->largestDistance(), 20);
    // While driving, the score text follows the current gap, 6 / 1.5 = 4.0, although the largest
    // is still 20. At the win it becomes the largest, as FollowStars checks.
    EXPECT_EQ(Config::winScore, "4.0");
    CloseMessage();
    EXPECT_TRUE(Gauge("Max Distance : 20.0 m"));
}

TEST_F(Follow, ExactlyTheLimitHoldsAndTheFirstStepAboveLoses) {
    Build();
    Gap(60);  // 40
    EXPECT_FALSE(Lost());
    CloseMessage();
    const Rect marker = main->markerRect();
    EXPECT_NEAR(marker.x + marker.width * 0.5f, 800 - main->frameRect().width * 0.96484375f, 0.01f)
        << "at the limit the marker reaches the far end of its travel";
    // Flooring makes the limit move in whole units: 61.5 counts as 61, and 61 / 1.5 = 40.67 is the
    // first value above 40. A gap of 60.9 would still count as 60 and hold.
    Gap(61.5f);  // 61 / 1.5
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You have been outrun...");
    EXPECT_TRUE(leader->IsFinnished) << "the leader stops";
}

// `gap` is in world units, `crash` selects whether the leader ends by crashing or by arriving, and
// `score` is the largest distance after the division, with one decimal.
struct FollowCase {
    float gap;
    int hits;
    bool crash;
    int stars;
    const char* score;
};

class FollowStars : public Follow, public ::testing::WithParamInterface<FollowCase> {};

// Mission 2: 2 stars up to 30 of largest distance, the third with the gauge above 0.69.
TEST_P(FollowStars, LargestDistanceAndTheCarsConditionDecide) {
    const FollowCase c = GetParam();
    Build();
    Gap(c.gap);
    Hit(c.hits);
    // Both endings count as the end of the chase and lead to a win; a crashed leader does not lose
    // the mission.
    if (c.crash)
        leader->IsCrashed = true;
    else
        leader->IsFinnished = true;
    Frame();
    Run(0.7f);
    EXPECT_FALSE(Won()) << "the win comes 0.8 s after the leader stops";
    Run(0.2f);
    EXPECT_TRUE(Won());
    EXPECT_EQ(Config::winNbStar, c.stars);
    EXPECT_EQ(Config::winScore, c.score);
    EXPECT_EQ(write->msgTopLeft, "Good job !");
}

// 45 / 1.5 is exactly 30 and keeps the distance star, while 46.5 floors to 46 and gives 30.67,
// which loses it even with an undamaged car. At 30.0, three hits still leave the third star and a
// fourth takes it.
INSTANTIATE_TEST_SUITE_P(Thresholds, FollowStars,
                         ::testing::Values(FollowCase{45, 3, false, 3, "30.0"}, FollowCase{45, 4, false, 2, "30.0"},
                                           FollowCase{46.5f, 0, true, 1, "30.7"}, FollowCase{10, 0, true, 3, "6.7"}));

TEST_F(Follow, TenHitsLoseAndHitsAfterTheArrivalAreIgnored) {
    Build(12);
    EXPECT_TRUE(Config::ShowCarDamage);
    Hit(9);
    EXPECT_FALSE(Lost());
    Hit(1);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You have took too many damages...");
    // Build leaves Smokes inactive, so finding it by name shows that the loss switched it on.
    EXPECT_TRUE(GameObject::Find("Smokes"));
}

TEST_F(Follow, NothingIsMeasuredBeforeDrivingOrAfterTheArrival) {
    Build();
    // Build ends with Go but runs no frame after it, so stepping back here means that no driving
    // frame has been measured yet. That is why the score can still be -1.
    Config::Step = Config::stepInGameButNotReady;
    Hit(10);
    Gap(100);
    EXPECT_FALSE(Lost());
    EXPECT_EQ(Config::currentScore, -1);
    Go();
    Gap(3);
    leader->IsFinnished = true;
    // This frame lets the controller notice the arrival before the hits and the gap of 100 (66.7,
    // well over 40), either of which would lose the mission during the chase.
    Frame();
    Hit(10);
    Gap(100);
    Run(0.9f);
    EXPECT_TRUE(Won());
}

// The helicopter leader on a path that branches after its first node; the test moves it.
class Copter : public ControllerScene {
protected:
    // Builds a diamond-shaped route: one start node, two alternative middle nodes, and a shared
    // landing node on the ground. Gravity is off so that the helicopter stays at the height where
    // a test puts it.
    void Build() {
        Content(9, [this](GameObject* mission) {
            auto node = [mission](const std::string& name, const Vector3& at) {
                GameObject* go = GameObject::Create(name, mission);
                go->transform().setPosition(at);
                return go->AddComponent<ParcoursInit>();
            };
            nodes[0] = node("ParcoursPos1", {0, 20, 40});
            nodes[1] = node("Left", {-30, 20, 80});
            nodes[2] = node("Right", {30, 20, 80});
            nodes[3] = node("Pad", {0, 0, 120});
            nodes[0]->nextId = {nodes[1]->gameObject(), nodes[2]->gameObject()};
            nodes[1]->nextId = {nodes[3]->gameObject()};
            nodes[2]->nextId = {nodes[3]->gameObject()};
            heli = GameObject::Create("AI", mission);
            heli->transform().setPosition({0, 20, 10});
            heli->AddComponent<Rigidbody>()->useGravity = false;
            heli->AddComponent<AudioSource>();
            heli->AddComponent<AiPhysique>();
            heli->AddComponent<AiMove>();
            heli->AddComponent<AiPointToPointMove>();
            GameObject* model = GameObject::Create("AIModele", heli);
            rotor = GameObject::Create("ai_pale1", model)->AddComponent<HeliRotateY>();
            GameObject::Create("ai_pale2", model)->AddComponent<HeliRotateX>();
            main = heli->AddComponent<FollowMeCopter>();
            main->DistanceFailed = 60;
        });
        Launch(9);
        PlaceCar({0, 0, 0});
        Go();
    }
    // The helicopter arrives at the node it flies to.
    void Arrive() {
        // node() is the current target, so it is read before the frame; the frame then registers
        // the arrival and selects the next node. Repeated calls walk the whole route.
        heli->transform().setPosition(main->node()->transform()->position());
        Frame();
    }
    FollowMeCopter* main = nullptr;
    GameObject* heli = nullptr;
    ParcoursInit* nodes[4] = {};
    HeliRotateY* rotor = nullptr;
};

TEST_F(Copter, NoDistanceCountsInTheFirstThreeSeconds) {
    Build();
    EXPECT_EQ(write->msgTopLeft, "Try to follow the copter!");
    EXPECT_TRUE(write->isInstruction);
    EXPECT_FALSE(Gauge("Try to follow the copter!")) << "the briefing box hides the objective and the gauges";
    CloseMessage();
    EXPECT_TRUE(Gauge("Try to follow the copter!"));
    EXPECT_TRUE(Gauge("Distance : -- m"));
    EXPECT_TRUE(Gauge("Max Distance : -- m"));
    // 200 / 1.5 is 133, far over the limit of 60, so only the three-second grace period can keep
    // the mission going.
    heli->transform().setPosition({0, 20, 200});
    Run(2.9f);
    EXPECT_FALSE(Lost());
    EXPECT_EQ(main->largestDistance(), 0);
    Run(0.2f);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You have been outrun...");
}

// The HUD label drawn with exactly this text, or null.
const nlohmann::json* HudLabel(const nlohmann::json& all, const std::string& text) {
    // The result points into `all`, so the caller must keep the parsed HUD in a named variable for
    // as long as it uses the label.
    for (const auto& c : all)
        if (c["text"] == text) return &c;
    return nullptr;
}

// Mission 9 turns the distance orange from 35 and red from 50; the largest gap stays white.
TEST_F(Copter, GaugeLinesShowTheDistanceAndTheLargestDistance) {
    Build();
    Run(3.1f);
    CloseMessage();
    // The helicopter flies 20 above the car, but height does not count: the straight line would be
    // 63.2 and give 42, not 40.
    heli->transform().setPosition({0, 20, 60});  // 60 / 1.5
    Frame();
    heli->transform().setPosition({0, 20, 54});  // 54 / 1.5
    Frame();
    EXPECT_FLOAT_EQ(main->currentDistance(), 36);
    EXPECT_FLOAT_EQ(main->largestDistance(), 40);
    const nlohmann::json hud = GUI::ToJson();
    const nlohmann::json* now = HudLabel(hud, "Distance : 36.0 m");
    const nlohmann::json* most = HudLabel(hud, "Max Distance : 40.0 m");
    ASSERT_TRUE(now && most);
    // The second colour component is enough to tell the states apart: 1.0 for white, 0.46 for
    // orange and 0.18 for red.
    EXPECT_NEAR((*now)["color"][1].get<float>(), 0.46f, 1e-4f) << "orange from 35";
    EXPECT_EQ((*most)["color"][1].get<float>(), 1.0f);
    heli->transform().setPosition({0, 20, 72.9f});  // floored to 72, / 1.5
    Frame();
    const nlohmann::json far = GUI::ToJson();
    now = HudLabel(far, "Distance : 48.0 m");
    ASSERT_TRUE(now);
    EXPECT_NEAR((*now)["color"][1].get<float>(), 0.46f, 1e-4f);
    // 75 / 1.5 is exactly 50, so the red threshold includes its own value, and the gap is still
    // under the losing limit of 60.
    heli->transform().setPosition({0, 20, 75});  // 50: red
    Frame();
    const nlohmann::json red = GUI::ToJson();
    now = HudLabel(red, "Distance : 50.0 m");
    ASSERT_TRUE(now);
    EXPECT_NEAR((*now)["color"][1].get<float>(), 0.18f, 1e-4f);
    EXPECT_TRUE(HudLabel(red, "Max Distance : 50.0 m"));
}

TEST_F(Copter, BranchesAtRandomLandsRatesAndWinsTwoSecondsLater) {
    Build();
    Run(3.1f);
    Arrive();
    ParcoursInit* branch = main->node();
    // Either middle node is accepted because the choice is random. Both lie 85.4 from the car and
    // lead to the same pad, so the rating below does not depend on it.
    EXPECT_TRUE(branch == nodes[1] || branch == nodes[2]);
    Arrive();
    EXPECT_EQ(main->node(), nodes[3]);
    // The pad is 120 away, which would read 80 and exceed the limit of 60, but the landing ends
    // the measuring first.
    Arrive();
    ASSERT_TRUE(main->landed());
    EXPECT_EQ(write->msgTopLeft, "Great job");
    EXPECT_TRUE(heli->GetComponent<Rigidbody>()->isKinematic);
    // The largest gap was the helicopter at its second node, about 85 away: 56.7 is above star2 50.
    EXPECT_EQ(Config::winNbStar, 1);
    EXPECT_EQ(Config::winScore, FixedText(main->largestDistance(), 1));
    Run(1.9f);
    EXPECT_FALSE(Won());
    Run(0.2f);
    EXPECT_TRUE(Won());
    const float before = rotor->rotationSpeed;
    Run(1);
    EXPECT_LT(rotor->rotationSpeed, before) << "the rotors run down after the landing";
}

TEST_F(Copter, TheRouteDiffersBetweenRuns) {
    std::set<ParcoursInit*> seen;
    std::set<std::string> names;
    // Stops as soon as both branches have been seen. If the branches are equally likely, twelve
    // equal picks in a row happen about once in 2048 runs.
    for (int run = 0; run < 12 && names.size() < 2; ++run) {
        // The fixture is already set up when the test starts, so each round tears down first.
        // Names are collected because the nodes themselves are created anew each time.
        TearDown();
        SetUp();
        Build();
        Arrive();
        names.insert(main->node()->gameObject()->name());
    }
    EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace rc::test
