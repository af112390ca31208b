// Every mission kind of the story, from the marker to the win and to the loss, on a small content
// built here: after a short drive the HUD's objective and gauge lines show the controller's
// measures, and the result line the outcome.
#include <ostream>
#include <string>
#include <vector>

#include "ControllerScene.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Renderer.h"
#include "game/ai/AiMove.h"
#include "game/ai/AiPhysique.h"
#include "game/ai/AiPointToPointMove.h"
#include "game/ai/HeliRotate.h"
#include "game/ai/ParcoursInit.h"
#include "game/missions/controllers/ArrestMain.h"
#include "game/missions/controllers/CheckMain.h"
#include "game/missions/controllers/CheckWarn.h"
#include "game/missions/controllers/DriverMain.h"
#include "game/missions/controllers/FollowCar.h"
#include "game/missions/controllers/MeetingMain.h"
#include "game/missions/controllers/ParcoursMain.h"
#include "game/missions/controllers/RaceCheckpoint.h"
#include "game/missions/controllers/ShakeoffMain.h"
#include "game/vehicle/DemolitionCar.h"

namespace rc::test {
namespace {

// One content per kind; each Start* ends with the car driving and something measured.
class KindScene : public ControllerScene {
public:
    // The Start* methods share one order: Content registers the builder under a mission id, Launch
    // uses the same id, the car is placed if distance matters, and Go begins the driving. A kind
    // with an intro also needs SkipIntro before Go.
    void StartMeeting() {
        Content(4, [this](GameObject* mission) {
            meeting = mission->AddComponent<MeetingMain>();
            meeting->CameraFirstPos = GameObject::Create("CamPos", mission);
            meeting->CameraFirstLook = GameObject::Create("CamLook", mission);
            // The marker is kept in the shared member end, because ReachEnd later triggers it by
            // hand instead of driving the car there.
            end = Finish(mission, {0, 0, 180}, true);
            meeting->EndMission = end->gameObject();
            meeting->CrashedSmokes = GameObject::Create("Smokes", mission);
        });
        Launch(4);
        PlaceCar({0, 0, 0});
        SkipIntro();
        Go();
        Run(10.5f);
    }
    void WinMeeting() { ReachEnd(); }
    // 59.5 s are left after the start, so 60 s more run the clock out.
    void LoseMeeting() { Run(60); }

    void StartFollow() {
        Content(2, [this](GameObject* mission) {
            follow = mission->AddComponent<FollowCar>();
            // The limit is compared with the shown distance, which is the raw one over 1.5: the
            // start's 30 shows as 20 and stays under 40.
            follow->DistanceFailed = 40;
            leader = StandInCar("Leader", mission, {0, 0, 10});
            follow->aiCar = leader;
        });
        Launch(2);
        PlaceCar({0, 0, 0});
        Go();
        Lead(30);
    }
    void WinFollow() {
        // The leader arriving at its goal is what wins, so the test sets the flag an AI car would
        // set itself. The score stays at the greatest distance shown so far, 20.0.
        leader->IsFinnished = true;
        Run(1);
    }
    // 61.5 / 1.5 = 41, just over the limit of 40.
    void LoseFollow() { Lead(61.5f); }

    void StartCopter() {
        Content(9, [this](GameObject* mission) {
            // Makes one route node and returns its ParcoursInit, so that the caller can link it to
            // the next through nextId.
            auto node = [mission](const std::string& name, const Vector3& at) {
                GameObject* go = GameObject::Create(name, mission);
                go->transform().setPosition(at);
                return go->AddComponent<ParcoursInit>();
            };
            ParcoursInit* first = node("ParcoursPos1", {0, 20, 40});
            // The route has two nodes, ParcoursPos1 and then Pad. WinCopter's loop makes two
            // passes to match, so a longer route here needs more passes there.
            first->nextId = {node("Pad", {0, 0, 120})->gameObject()};
            heli = GameObject::Create("AI", mission);
            heli->transform().setPosition({0, 20, 10});
            // Without gravity the body is not pulled down from the height that Fly gives it.
            heli->AddComponent<Rigidbody>()->useGravity = false;
            heli->AddComponent<AudioSource>();
            heli->AddComponent<AiPhysique>();
            heli->AddComponent<AiMove>();
            heli->AddComponent<AiPointToPointMove>();
            GameObject* model = GameObject::Create("AIModele", heli);
            GameObject::Create("ai_pale1", model)->AddComponent<HeliRotateY>();
            GameObject::Create("ai_pale2", model)->AddComponent<HeliRotateX>();
            copter = heli->AddComponent<FollowMeCopter>();
            copter->DistanceFailed = 60;
        });
        Launch(9);
        PlaceCar({0, 0, 0});
        Go();
        Run(3.1f);
        // The helicopter is 20 up and 30 ahead, yet 20 is expected: 30 / 1.5 counts the horizontal
        // distance alone. This larger distance comes first so that the maximum stays at 20.0 while
        // the current one falls to 9.3.
        Fly({0, 20, 30});  // 20
        Fly({0, 20, 14});  // 14 / 1.5
    }
    // The car keeps 15 behind the helicopter at each node up to the landing pad.
    void WinCopter() {
        for (int i = 0; i < 2; ++i) {
            // The node is read again on each pass, since the frame in Fly lets the copter move on
            // to the next one.
            const Vector3 at = copter->node()->transform()->position();
            // The car is moved before Fly runs the frame, so no frame measures the new helicopter
            // position against the old car position. 15 behind gives 15 / 1.5 = 10, which leaves
            // the maximum of 20.0 alone.
            PlaceCar({at.x, 0, at.z - 15});
            Fly(at);
        }
        Run(2.1f);
    }
    // The car is still at the origin, so the distance is 200 / 1.5 = 133, well over the limit of
    // 60.
    void LoseCopter() { Fly({0, 20, 200}); }

    void StartSlalom() {
        Content(3, [this](GameObject* mission) {
            // Gates stand at 50, 100 and 150. They must exist before firstCheck is taken from the
            // array.
            BuildGates(mission, 50);
            slalom = mission->AddComponent<CheckMain>();
            slalom->firstCheck = gates[0];
            mission->AddComponent<AudioSource>();
            cone = Volume("Cone", mission, {3, 0, 20})->AddComponent<ConeTouched>();
            // The last argument makes a marker that is not blinking yet; it does not react to the
            // car until the last gate has been passed.
            end = Finish(mission, {0, 0, 200}, false);
        });
        Launch(3);
        Go();
        Run(2.5f);
        // One touched cone costs the third star, which is why the plan expects 2 stars for a quick
        // 2.5 s run.
        cone->OnTriggerEnter(*carCollider);
    }
    void WinSlalom() {
        // The gates go first because the end marker ignores the car before the last gate. No frame
        // runs between the start and the gates, so the clock is still at 2.5 when the score is
        // taken.
        PassGates();
        ReachEnd();
    }
    // The slalom has no failure of its own: the game-wide rules still apply.
    void LoseInWater() { physics->FailedWater(); }

    void StartRace() {
        Content(7, [this](GameObject* mission) {
            BuildGates(mission, 100);
            race = mission->AddComponent<RaceCheckpoint>();
            race->firstCheck = gates[0];
            for (int i = 0; i < 3; ++i) {
                opponents[i] = StandInCar("AI" + std::to_string(i), mission, {0, 0, -10});
                race->AIcars.emplace_back(opponents[i]);
            }
        });
        Launch(7);
        PlaceCar({0, 0, 0});
        Go();
        // Only the first opponent passes, so one car is ahead and the player is 2nd. The frame
        // that follows lets the controller work the position out again.
        gates[0]->OnTriggerEnter(ColliderOf(opponents[0]));  // one car ahead
        Frame();
    }
    // The final place counts the opponents that have finished, not those ahead on the road. None
    // has, so the score is 1 although the HUD said 2nd.
    void WinRace() { PassGates(); }
    void LoseRace() {
        // All three have to finish before the player; two are not enough for a loss.
        for (AICarController* ai : opponents) ai->IsFinnished = true;
        Frame();
    }

    void StartArrest() {
        Content(8, [this](GameObject* mission) {
            arrest = mission->AddComponent<ArrestMain>();
            arrest->CameraFirstPos = GameObject::Create("CamPos", mission);
            arrest->CameraFirstLook = GameObject::Create("CamLook", mission);
            fleeing = StandInCar("Robber", mission, {0, 0, 30});
            arrest->aiCar = fleeing;
        });
        Launch(8);
        SkipIntro();
        Go();
        Run(10.5f);
    }
    void WinArrest() {
        // A crashed fleeing car counts as arrested. The clock stops there, so the second that
        // follows does not lower the score of 149.5.
        fleeing->IsCrashed = true;
        Run(1);
    }
    // 149.5 s are left after the start, so 150 s pass the end of the clock.
    void LoseArrest() { Run(150); }

    void StartShakeoff() {
        Content(5, [this](GameObject* mission) {
            shakeoff = mission->AddComponent<ShakeoffMain>();
            shakeoff->DistanceWin = 100;
            police = StandInCar("Police", mission, {0, 0, -20});
            shakeoff->aiCar = police;
            end = Finish(mission, {0, 0, 900}, true);
            // The marker starts inactive and is switched on by the escape, so WinShakeoff has to
            // escape before it can reach the end.
            end->gameObject()->SetActive(false);
            shakeoff->Endmission = end->gameObject();
        });
        Launch(5);
        Go();
        Contact(2);
    }
    void WinShakeoff() {
        // 151 / 1.5 = 100.7, just over DistanceWin; 150 would be exactly 100 and not enough. The
        // frame lets the controller see it and rate the arrest level of 30 %.
        police->myParam2Point.distanceXZ = 151;
        Frame();
        ReachEnd();
    }
    // 2 s of contact have given 0.30; 5 s more add 0.75, and 1.05 is past the full gauge.
    void LoseShakeoff() { Contact(5); }

    void StartCourse() {
        Content(16, [this](GameObject* mission) {
            course = mission->AddComponent<ParcoursMain>();
            course->CameraFirstPos = GameObject::Create("CamPos", mission);
            course->CameraFirstLook = GameObject::Create("CamLook", mission);
            end = Finish(mission, {0, 0, 100}, true);
            course->EndMission = end->gameObject();
            // This content holds a single star while the HUD line reads "1 / 2", so the total
            // shown does not come from counting the stars placed here.
            star = Volume("Star", mission, {0, 0, 20})->AddComponent<ParcoursStar>();
            fall = Volume("Pit", mission, {0, -10, 50})->AddComponent<FallTrigger>();
            // The sensor needs the controller to report the fall to.
            fall->mission = course;
        });
        Launch(16);
        SkipIntro();
        Go();
        star->OnTriggerEnter(*carCollider);
    }
    void WinCourse() { ReachEnd(); }
    void LoseCourse() { fall->OnTriggerEnter(*carCollider); }

    void StartBoss() {
        Content(18, [this](GameObject* mission) {
            mission->AddComponent<DriverMain>();
            end = Finish(mission, {0, 0, 500}, true);
        });
        Launch(18);
        Go();
        // The city flag has to be set before the speed is measured: 120 breaks the limit of 100 in
        // town but not the 150 outside it.
        physics->isInCity = true;
        SetSpeedKmh(120);
        Run(1);
        // The car stops at once so that the start leaves exactly one violation.
        SetSpeedKmh(0);
    }
    void WinBoss() { ReachEnd(); }
    void LoseBoss() {
        // Seven damage reports on top of the start's one speeding violation make the 8 named in
        // the reason. The run before each keeps the reports more than 3 s apart.
        for (int i = 0; i < 7; ++i) {
            Run(3.1f);
            physics->GetCarDamageFunc.Invoke();
        }
        Frame();
    }

    void StartDemolition() {
        Content(11, [this](GameObject* mission) {
            mission->AddComponent<AudioSource>();
            demolition = mission->AddComponent<DemolitionCar>();
        });
        Launch(11);
        Go();
        Run(2.5f);
        for (int i = 0; i < 2; ++i) demolition->CarDestroyed();
    }
    // Seven cars in the time limit earn two stars; the win comes when the time is up.
    void WinDemolition() {
        // 2 + 5 = 7 cars. The clock has 97.5 s left, so 98 s bring the end of the time.
        for (int i = 0; i < 5; ++i) demolition->CarDestroyed();
        Run(98);
    }

    void Lead(float z) {
        // The car stands at the origin, so z is the raw distance between the two.
        leader->transform()->setPosition({0, 0, z});
        Frame();
    }
    void Fly(const Vector3& at) {
        heli->transform().setPosition(at);
        Frame();
    }
    void Contact(float seconds) {
        // Reports one touch after each frame, as a lasting contact would. The margin of 1e-4 keeps
        // the rounding error of the summed t from adding one more frame.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) {
            Frame();
            shakeoff->GetCarDamage();
        }
    }
    void SkipIntro() {
        // Back is ignored during the first 5 s of an intro, so the press comes just after that.
        Run(5.1f);
        PressBack();
    }
    void ReachEnd() {
        end->OnTriggerEnter(*carCollider);
        // The marker takes 0.8 s to end the mission after the car enters, so a full second is
        // enough to see the outcome.
        Run(1);
    }
    // Puts three gates at step, 2 * step and 3 * step along z and links them in both directions.
    // The first keeps no previous gate and the last no next one, which marks the ends of the
    // course.
    void BuildGates(GameObject* mission, float step) {
        for (int i = 0; i < 3; ++i) {
            GameObject* go = Volume("Gate" + std::to_string(i), mission, {0, 0, step * static_cast<float>(i + 1)});
            go->AddComponent<Renderer>();
            gates[i] = go->AddComponent<CheckWarn>();
        }
        for (int i = 0; i < 2; ++i) {
            gates[i]->nextCheck = gates[i + 1];
            gates[i + 1]->previousCheck = gates[i];
        }
    }
    void PassGates() {
        // The order of the array matters, since a gate reacts only while it is the active one.
        for (CheckWarn* g : gates) g->OnTriggerEnter(*carCollider);
    }

    using ControllerScene::CloseMessage;
    using ControllerScene::Gauge;
    using ControllerScene::Lost;
    using ControllerScene::Reason;
    using ControllerScene::Won;
    using MissionScene::HudTexts;
    using MissionScene::Run;

    // Only the Start* of the kind being run fills its pointers and the others stay null, so a Win*
    // or Lose* may be called only after its own Start*.
    MeetingMain* meeting = nullptr;
    FollowCar* follow = nullptr;
    FollowMeCopter* copter = nullptr;
    CheckMain* slalom = nullptr;
    RaceCheckpoint* race = nullptr;
    ArrestMain* arrest = nullptr;
    ShakeoffMain* shakeoff = nullptr;
    ParcoursMain* course = nullptr;
    DemolitionCar* demolition = nullptr;
    AICarController *leader = nullptr, *fleeing = nullptr, *police = nullptr;
    AICarController* opponents[3] = {};
    GameObject* heli = nullptr;
    CheckWarn* gates[3] = {};
    ConeTouched* cone = nullptr;
    ParcoursStar* star = nullptr;
    FallTrigger* fall = nullptr;
    EndMission* end = nullptr;
};

using Step = void (KindScene::*)();

// One row of the table: the member functions that drive a kind, and the texts and numbers expected
// after each of them.
struct KindPlan {
    const char* kind;
    Step start;
    const char* objective;
    std::vector<std::string> gauge;  // the HUD's lines under the objective after the start
    Step win;
    int stars;
    // Compared as text with Config::winScore, so the number of decimals matters: "20.0" but "1".
    const char* score;
    Step lose;
    // Checked twice, alone as the reason and then on the HUD after the "Mission  Failed" line.
    const char* reason;
};

// The measures after each start, worked out from the content: the meeting's end marker is 180
// away (100 over 1.8) and its clock runs 10.5 s of 70, and on through the marker's 0.8 s; the leader is 20 away (30 / 1.5); the
// helicopter was 20 away and is now 9.3; one opponent is through the first gate; the police
// touched the car 2 s (0.15 per second); the boss's car went 120 in town for 1 s, one
// violation; two cars were wrecked in 2.5 s of 100.
const std::vector<KindPlan>& Plans() {
    // Built once and shared, because the test, the printer and the name generator all look rows up
    // by index.
    static const std::vector<KindPlan> plans = {
        {"Meeting", &KindScene::StartMeeting, "Go to the Coffee to join Bobby",
         {"Timeleft : 59.5 sec", "Distance : 100 m"}, &KindScene::WinMeeting, 3, "58.7", &KindScene::LoseMeeting,
         "It is too late..."},
        {"Follow", &KindScene::StartFollow, "Try to follow the Bobby !", {"Max Distance : 20.0 m"},
         &KindScene::WinFollow, 3, "20.0", &KindScene::LoseFollow, "You have been outrun..."},
        {"CopterChase", &KindScene::StartCopter, "Try to follow the copter!",
         {"Distance : 9.3 m", "Max Distance : 20.0 m"}, &KindScene::WinCopter, 3, "20.0", &KindScene::LoseCopter,
         "You have been outrun..."},
        {"Slalom", &KindScene::StartSlalom, "Finish the slalom", {"Time : 2.5 sec", "Touched Cones : YES"},
         &KindScene::WinSlalom, 2, "2.5", &KindScene::LoseInWater, "Don't fall in the water !"},
        {"Race", &KindScene::StartRace, "Don't miss the checkpoints", {"Position : 2nd"}, &KindScene::WinRace, 3, "1",
         &KindScene::LoseRace, "Your are the last"},
        {"Arrest", &KindScene::StartArrest, "Arrest the car", {"Timeleft : 149.5 sec"}, &KindScene::WinArrest, 3,
         "149.5", &KindScene::LoseArrest, "The traitor escaped..."},
        {"ShakeOff", &KindScene::StartShakeoff, "Shake off the police", {"Arrest : 30 %"}, &KindScene::WinShakeoff, 2,
         "30", &KindScene::LoseShakeoff, "You have been arrested..."},
        {"ObstacleCourse", &KindScene::StartCourse, "Go into the building", {"Stars collected: 1 / 2"},
         &KindScene::WinCourse, 2, "1", &KindScene::LoseCourse, "You broke the car. Don't fall"},
        {"BossDriver", &KindScene::StartBoss, "City speed 100 km/h - Otherwise 150 km/h\nGo to the GPS location",
         {"Violations : 1", "Maxspeed : 100 km/h"}, &KindScene::WinBoss, 3, "1", &KindScene::LoseBoss,
         "You have committed 8 violations"},
        {"Demolition", &KindScene::StartDemolition, "Destroy as many cars as possible",
         {"Destroyed Cars : 2", "Timeleft : 97.5 sec"}, &KindScene::WinDemolition, 2, "7", &KindScene::LoseInWater,
         "Don't fall in the water !"},
    };
    return plans;
}

// The row's index in Plans() and the ending to play. The index must be below Plans().size(), since
// the lookups do not check it.
struct KindRun {
    size_t plan;
    bool win;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindRun. Without it a failure would print the parameter as raw bytes.
void PrintTo(const KindRun& r, std::ostream* os) { *os << Plans()[r.plan].kind << (r.win ? " won" : " lost"); }

class Kinds : public KindScene, public ::testing::WithParamInterface<KindRun> {};

// Puts each text in brackets, so that a failure message shows where one HUD line ends and the next
// begins.
std::string Drawn(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += " [" + t + "]";
    return out;
}

// Plays one row for one ending: start, check the HUD while driving, then call the win or the loss
// and check the stored result before its line on the HUD.
TEST_P(Kinds, RunFromTheMarkerToTheirEnd) {
    const KindPlan& p = Plans()[GetParam().plan];
    (this->*p.start)();
    // An assertion rather than an expectation, since the HUD lines mean nothing if the start did
    // not reach the driving step.
    ASSERT_EQ(Config::Step, Config::stepInGame);
    // The open message has to be closed before the gauge lines are looked for.
    CloseMessage();
    EXPECT_TRUE(Gauge(p.objective)) << "drawn:" << Drawn(HudTexts());
    for (const std::string& line : p.gauge) EXPECT_TRUE(Gauge(line)) << line << ", drawn:" << Drawn(HudTexts());
    if (GetParam().win) {
        (this->*p.win)();
        ASSERT_TRUE(Won()) << Reason();
        EXPECT_EQ(Config::winNbStar, p.stars);
        EXPECT_EQ(Config::winScore, p.score);
        // The result line comes up only some time after the outcome is set, so the HUD is checked
        // 1.1 s later.
        Run(1.1f);
        EXPECT_TRUE(Gauge("Mission  Completed !")) << "drawn:" << Drawn(HudTexts());
    } else {
        (this->*p.lose)();
        ASSERT_TRUE(Lost());
        EXPECT_EQ(Reason(), p.reason);
        Run(1.1f);
        EXPECT_TRUE(Gauge(std::string("Mission  Failed\n") + p.reason)) << "drawn:" << Drawn(HudTexts());
    }
}

std::vector<KindRun> AllRuns() {
    std::vector<KindRun> runs;
    // Each row gives two runs, the win and then the loss, so ten rows make 20 tests. A new row in
    // Plans() is picked up without a change here.
    for (size_t i = 0; i < Plans().size(); ++i) {
        runs.push_back({i, true});
        runs.push_back({i, false});
    }
    return runs;
}

// The suffix is the kind plus its ending, such as MeetingWon. GoogleTest requires unique names of
// letters, digits and underscores, so kind must keep to that.
INSTANTIATE_TEST_SUITE_P(Story, Kinds, ::testing::ValuesIn(AllRuns()), [](const auto& info) {
    return std::string(Plans()[info.param.plan].kind) + (info.param.win ? "Won" : "Lost");
});

}  // namespace
}  // namespace rc::test
