/*
 * Plays the mission flow through a small world stepped frame by frame: a marker is entered, the
 * loading dialog opens, go starts the mission, and a win, loss or abort leads back to free roam or
 * to a reload. The tests act through trigger calls, manager methods and button presses, let frames
 * run so that waits expire, then compare Config, PlayerPrefs, the visible dialogs and the HUD
 * text. Config and PlayerPrefs are global, so each world begins with ResetGame. Further fixtures
 * extend the same scene with the debug overlay, real car components and a finish gate, adding
 * their objects inside a batch so that they wake together.
 */
#include "MissionScene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/missions/DebugMission.h"

namespace rc::test {
namespace {

using MissionFlow = MissionScene;

// Reads the catalogue when it wakes, as the start-up object does after the scene's markers.
struct CatalogueReader : Component {
    void Awake() override { InitMissions::setAllMissions(); }
};

TEST_F(MissionFlow, StartsInFreeRoamAtTheNearestMarker) {
    // Build sets this step itself after its first frame, standing for a car that has been let go;
    // the mission step below is left as the flow put it.
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(Config::MissionStep, Config::mstepNone);
    // The car was created at the origin: marker 1 (x = 100) and 2 (x = -100) are as near, the first wins.
    EXPECT_EQ(car->transform().position(), m1->ReSpawn->transform().position());
    EXPECT_EQ(m1->Text, "Mission 1");
    EXPECT_EQ(m3->nbMission, 3);
}

// A world opened straight away builds its markers before the start-up object reads the catalogue:
// each marker still ends up with its own number, not the first one's.
TEST(MissionMarkers, NumberedAfterACatalogueReadLaterInTheSameScene) {
    ResetGame();
    // ResetGame has just filled the catalogue, so it is emptied again here; otherwise the marker
    // would find its mission on waking and the late read would go untested.
    Config::AllMissions.clear();
    Runtime rt;
    rt.BeginBatch();
    GameObject* missions = GameObject::Create("Missions");
    StartMission* sixth = AddMissionMarker(missions, 6, Vector3{0, 0, 0});
    GameObject::Create("CatalogueReader")->AddComponent<CatalogueReader>();
    rt.EndBatch();
    rt.Frame(kFrame);
    EXPECT_EQ(sixth->nbMission, 6);
    EXPECT_EQ(sixth->Text, "Mission 6");
}

// Follows one mission from marker to driving. Run steps whole frames of 1/30 s: 1.4 s is 42 frames
// and the next 0.2 s makes 48, or 1.6 s, so the two checks fall on either side of the 1.5 s wait.
TEST_F(MissionFlow, MarkerOpensTheLoadingDialogAndGoStartsTheMission) {
    PlaceCar(Vector3{100, 0, 0});
    EnterMarker(m1);
    EXPECT_EQ(Config::Step, Config::stepLoadingMission);
    EXPECT_EQ(Config::MissionStep, Config::mstepLoading);
    EXPECT_FALSE(m1->Emitting());
    EXPECT_FALSE(Config::showGUI);

    Run(1.4f);
    EXPECT_FALSE(Visible("LoadingMission")) << "the dialog waits 1.5 s";
    Run(0.2f);
    ASSERT_TRUE(Visible("LoadingMission"));
    EXPECT_EQ(TextOf("NbMission"), "- Mission 1 - ");
    EXPECT_EQ(TextOf("NameMission"), "First Meet");
    EXPECT_EQ(TextOf("Objective"), "Go to the town");
    EXPECT_EQ(TextOf("LoadingGoal3"), ": Timeleft = 0 sec");
    EXPECT_EQ(TextOf("LoadingGoal2"), ": Timeleft > 75 sec");
    EXPECT_EQ(TextOf("LoadingGoal1"), ": Achieve the Mission");
    EXPECT_EQ(TextOf("Label1"), "Go to the town");
    EXPECT_EQ(ui::UISystem::FindButton("BtGo"), nullptr) << "no go button while loading";
    EXPECT_TRUE(AudioListener::pause) << "the dialog silences the world";

    Run(3.7f);
    EXPECT_EQ(ui::UISystem::FindButton("BtGo"), nullptr);
    Run(0.2f);
    ASSERT_TRUE(Press("BtGo")) << "the go button appears 3.8 s after the dialog";
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(Config::MissionStep, Config::mstepInGame);
    EXPECT_TRUE(Config::showGUI);
    EXPECT_FALSE(AudioListener::pause);
    // The steps change within the press, so they are checked before this frame; the dialog, the
    // content and the hidden markers are checked after it.
    Frame();
    EXPECT_FALSE(Visible("LoadingMission"));
    // The registered template creates an object called StandIn, so finding it under this name also
    // shows that loading renames the instance.
    EXPECT_NE(GameObject::Find("M1-prefab"), nullptr);
    EXPECT_FALSE(m1->gameObject()->activeSelf()) << "markers hide while a mission runs";
    EXPECT_FALSE(star->gameObject()->activeSelf());
    EXPECT_EQ(car->transform().position(), m1->SpawnStart->transform().position());
    EXPECT_EQ(Config::nbMission, 1);
    ASSERT_NE(Config::currentMISSION, nullptr);
    EXPECT_EQ(Config::currentMISSION->Id, 1);
}

// The marker keeps a latch, isGoingOn, and a count of entries. Entering during the pause starts
// nothing but still counts, so the second EnterMarker brings the count to two and two exits are
// needed before the latch opens.
TEST_F(MissionFlow, MarkersIgnoreTheCarOutsideFreeDrivingOrTwice) {
    Config::Step = Config::stepPause;
    EnterMarker(m1);
    EXPECT_EQ(Config::Step, Config::stepPause);
    Config::Step = Config::stepInGame;
    EnterMarker(m1);
    EXPECT_EQ(Config::Step, Config::stepLoadingMission);
    // Staying in the marker does not start it again.
    Config::Step = Config::stepInGame;
    // Both steps are put back to free roam by hand, so the marker's own latch is what must stop a
    // second start.
    Config::MissionStep = Config::mstepNone;
    m1->OnTriggerStay(*carCollider);
    EXPECT_EQ(Config::Step, Config::stepInGame);
    // Both entries count (the first came during the pause): only leaving with the last one re-arms it.
    m1->OnTriggerExit(*carCollider);
    // One of the two entries is still open here, so the latch holds and the marker stays quiet.
    EXPECT_TRUE(m1->isGoingOn);
    m1->OnTriggerExit(*carCollider);
    EXPECT_FALSE(m1->isGoingOn);
    EXPECT_TRUE(m1->Emitting());
}

TEST_F(MissionFlow, WinSavesStarsOnceAndContinueReturnsToFreeRoam) {
    StartMission1();
    Config::Step = Config::stepInGame;
    // WinMission is called directly, without a finish gate to have the run rated, so the test
    // supplies the stars and score that the dialog will show and store.
    Config::winNbStar = 3;
    Config::winScore = "80";
    manager->WinMission();
    EXPECT_EQ(Config::Step, Config::stepWinMission);
    EXPECT_EQ(Config::MissionStep, Config::mstepEnd);
    // The win shows in the steps at once, but the dialog follows about a second later. The checks
    // at 0.9 s and 1.1 s bracket that moment and show that the stars are stored with the dialog,
    // not with the call.
    Run(0.9f);
    EXPECT_FALSE(Visible("WinUI"));
    EXPECT_EQ(PlayerPrefs::GetInt("mission_1", 0), 0) << "saved when the dialog opens";
    Run(0.2f);
    ASSERT_TRUE(Visible("WinUI"));
    EXPECT_EQ(PlayerPrefs::GetInt("mission_1", 0), 3);
    EXPECT_EQ(Config::STARS, 30);
    EXPECT_EQ(PlayerPrefs::GetInt("stars", 0), 30);
    EXPECT_EQ(TextOf("WinScore"), "Timeleft : 80 sec");
    EXPECT_EQ(TextOf("WinGoal3"), ": Damages bar > 70%");
    EXPECT_EQ(TextOf("WinGoal2"), ": Timeleft > 75 sec");
    EXPECT_EQ(TextOf("WinGoal1"), ": Achieve the Mission");
    EXPECT_TRUE(HudShows("Mission  Completed !"));

    ASSERT_TRUE(Press("BtContinue"));
    // HudShows reads the last GUI pass, so without a new frame the old banner would still be found
    // below.
    Frame();
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(Config::MissionStep, Config::mstepNone);
    EXPECT_EQ(GameObject::Find("M1-prefab"), nullptr);
    EXPECT_FALSE(Visible("WinUI"));
    EXPECT_TRUE(m1->gameObject()->activeSelf());
    EXPECT_EQ(m1->nbStar, 3) << "the marker shows the new stars";
    EXPECT_FALSE(HudShows("Mission  Completed !"));
    EXPECT_EQ(Config::refreshObjectQualityTime, 999);
}

// A position left in ForcePositionCopter decides where the car goes on return, and it must be back
// at zero afterwards. No frame runs between the call and the checks, so both happen inside the
// handler.
TEST_F(MissionFlow, ContinueMovesTheCarWhereTheMissionAsked) {
    StartMission1();
    Config::winNbStar = 1;
    Config::ForcePositionCopter = Vector3{5, 6, 7};
    manager->WinMission();
    Run(1.1f);
    manager->onClickWinEndMission();
    EXPECT_EQ(car->transform().position(), (Vector3{5, 6, 7}));
    EXPECT_EQ(Config::ForcePositionCopter, (Vector3{0, 0, 0}));
}

// A loss changes Step but leaves MissionStep at mstepInGame, and the dialog then offers retry and
// abort; the free-roam loss further down, with mstepNone, gets only a respawn.
TEST_F(MissionFlow, LossKeepsTheMissionAndRetryReloadsIt) {
    StartMission1();
    Config::Step = Config::stepInGame;
    // The explanation is shown as a second line under the failure banner. Retry has to clear the
    // flag, or the next loss could repeat a stale reason.
    write->hasFailedExplication = true;
    write->failedExplication = "Too late !";
    manager->LostMission();
    EXPECT_EQ(Config::Step, Config::stepFinFailed);
    EXPECT_EQ(Config::MissionStep, Config::mstepInGame) << "a loss leaves the mission step";
    Run(0.9f);
    EXPECT_FALSE(Visible("LostUI"));
    Run(0.2f);
    ASSERT_TRUE(Visible("LostUI"));
    EXPECT_EQ(TextOf("BtLostRetryText"), "Retry Mission");
    EXPECT_TRUE(Visible("BtLostAbort"));
    EXPECT_TRUE(HudShows("Mission  Failed\nToo late !"));
    EXPECT_NE(GameObject::Find("M1-prefab"), nullptr) << "losing does not unload the content";

    ASSERT_TRUE(Press("BtLostRetry"));
    EXPECT_EQ(Config::Step, Config::stepLoadingMission);
    EXPECT_EQ(Config::MissionStep, Config::mstepLoading);
    EXPECT_FALSE(write->hasFailedExplication);
    // One frame is enough for the dialog here, whereas a load started from a marker first waits
    // 1.5 s.
    Frame();
    EXPECT_EQ(GameObject::Find("M1-prefab"), nullptr);
    EXPECT_TRUE(Visible("LoadingMission")) << "a retry loads at once";
}

TEST_F(MissionFlow, AbortAfterALossGoesBackToTheMissionsMarker) {
    StartMission1();
    // Marker 2 is 10 units away and marker 1 is 190, so a respawn at the nearest marker would pick
    // 2. Ending at marker 1 shows that aborting a lost mission uses that mission's own marker.
    PlaceCar(Vector3{-90, 0, 0});  // near marker 2
    manager->LostMission();
    Run(1.1f);
    ASSERT_TRUE(Press("BtLostAbort"));
    Frame();
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(Config::MissionStep, Config::mstepNone);
    EXPECT_EQ(car->transform().position(), m1->ReSpawn->transform().position());
    EXPECT_EQ(GameObject::Find("M1-prefab"), nullptr);
}

TEST_F(MissionFlow, LossInFreeRoamOffersOnlyARespawnAtTheNearestMarker) {
    // Marker 3 at z = 300 is 10 units away; markers 1 and 2 are about 307, so the nearest is
    // unambiguous.
    PlaceCar(Vector3{0, 0, 290});
    manager->LostMission();
    Run(1.1f);
    ASSERT_TRUE(Visible("LostUI"));
    EXPECT_EQ(TextOf("BtLostRetryText"), "Respawn");
    EXPECT_FALSE(Visible("BtLostAbort"));
    // HudShows compares whole labels, so this also checks that no explanation line is attached.
    EXPECT_TRUE(HudShows("Mission  Failed"));
    ASSERT_TRUE(Press("BtLostRetry"));
    EXPECT_EQ(car->transform().position(), m3->ReSpawn->transform().position());
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
}

TEST_F(MissionFlow, BackKeyDuringThePendingLoadCancelsIt) {
    PlaceCar(Vector3{100, 0, 0});
    EnterMarker(m1);
    Run(1.0f);
    // Now 5 units from marker 2 and 195 from marker 1: cancelling a pending load respawns at the
    // nearest marker, not at the one that was entered.
    PlaceCar(Vector3{-95, 0, 0});
    manager->onClickAbortMission();  // the Back key in step 8
    // This brings the time since entry to 2 s, past the 1.5 s at which the dialog would have
    // opened had the load stayed pending.
    Run(1.0f);
    EXPECT_FALSE(Visible("LoadingMission")) << "the cancelled load never opens";
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(Config::MissionStep, Config::mstepNone);
    EXPECT_EQ(car->transform().position(), m2->ReSpawn->transform().position());
}

// Calls the continue handler without a button press. The two stars are already stored by then,
// since saving happens when the dialog opens.
TEST_F(MissionFlow, BackKeyOnTheWinDialogContinues) {
    StartMission1();
    Config::winNbStar = 2;
    manager->WinMission();
    Run(1.1f);
    manager->onClickWinEndMission();  // the Back key in step 9
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(PlayerPrefs::GetInt("mission_1", 0), 2);
}

TEST_F(MissionFlow, WinRetryClearsAndReloads) {
    StartMission1();
    Config::winNbStar = 1;
    manager->WinMission();
    Run(1.1f);
    ASSERT_TRUE(Press("BtRetry"));
    EXPECT_EQ(Config::Step, Config::stepLoadingMission);
    EXPECT_EQ(Config::MissionStep, Config::mstepLoading);
    // A retry skips the marker's 1.5 s wait, so only the 3.8 s delay of the go button has to pass.
    Run(3.9f);
    ASSERT_TRUE(Press("BtGo"));
    Frame();
    EXPECT_NE(GameObject::Find("M1-prefab"), nullptr);
}

// The body is kinematic while the refuel screen is pending, which holds the car still, and is
// released by the time the screen shows. The go button of this screen needs the same 3.9 s run as
// the mission dialog.
TEST_F(MissionFlow, RefuelStopsTheCarAndGoesBackToDriving) {
    Config::Step = Config::stepInGame;
    manager->LoadingRefuel();
    EXPECT_EQ(Config::Step, Config::stepRefuel);
    EXPECT_TRUE(body->isKinematic);
    Frame();
    EXPECT_TRUE(HudShows("Need gas !"));
    Run(1.8f);
    EXPECT_FALSE(body->isKinematic);
    ASSERT_TRUE(Visible("UIRefuel"));
    EXPECT_FALSE(Visible("UILoadingMission"));
    EXPECT_EQ(TextOf("KMtext"), "Total Distance : 0.0 km");
    EXPECT_EQ(TextOf("Speedtext"), "Max Speed : 0 km/h");
    EXPECT_EQ(TextOf("Startext"), "Bonus stars found : 0 / 20");
    EXPECT_FALSE(HudShows("Need gas !"));
    Run(3.9f);
    // Taken just before the press: unlike abort and respawn, leaving the refuel screen must not
    // move the car to a marker.
    const Vector3 stopped = car->transform().position();
    ASSERT_TRUE(Press("BtGoFUEL"));
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_EQ(Config::MissionStep, Config::mstepNone);
    EXPECT_TRUE(Config::showGUI);
    EXPECT_EQ(car->transform().position(), stopped);
}

TEST_F(MissionFlow, AllMissionsCompletedFromSixtyStoredStars) {
    // Nineteen missions with 3 stars and one with 2 give 59, one short of the 60 needed; raising
    // mission 20 to 3 completes the set.
    for (int id = 1; id <= 20; ++id) PlayerPrefs::SetInt("mission_" + std::to_string(id), id == 20 ? 2 : 3);
    manager->SetStarTab();
    EXPECT_FALSE(Config::allMissionsCompleted);
    PlayerPrefs::SetInt("mission_20", 3);
    // The store changed after SetStarTab, so this call must read it again for the flag and the
    // table to follow. The table is indexed from zero: mission 20 sits at 19.
    manager->ActiveAllMissions(true);
    EXPECT_TRUE(Config::allMissionsCompleted);
    EXPECT_EQ(manager->tabStar[19], 3);
}

// Build marks the tutorial as done, so this test drops that world and makes its own, with no car.
// Only flow and m1 are renewed; the other fixture pointers still refer to the old world and must
// not be used here.
TEST_F(MissionFlow, TutorialLaunchesStraightAway) {
    rt.reset();
    ResetGame();
    rt = std::make_unique<Runtime>();
    rt->AddSystem(&gui);
    rt->BeginBatch();
    flow = BuildMissionFlow();
    m1 = AddMissionMarker(flow.missions, 1, Vector3{100, 0, 0});
    // Assigned before EndBatch, so the manager already has its tutorial marker when the scene
    // wakes.
    flow.missions->GetComponent<ManageMission>()->TutorialMission = m1;
    rt->EndBatch();
    Frame();
    EXPECT_EQ(Config::MissionStep, Config::mstepInGame);
    EXPECT_EQ(Config::nbMission, 1);
}

// What the mission manager asks of the services, in order.
TEST_F(MissionFlow, ServicesHearTheMissionScreenAndTheAdverts) {
    std::vector<std::string> calls;
    // Hooked up before StartMission1 so that requests made while the mission loads are recorded
    // too.
    MissionServices::LogScreen = [&](const std::string& s) { calls.push_back("screen " + s); };
    MissionServices::LoadInterstitial = [&](bool show, bool wait) {
        // The two digits are show, then wait: "load 10" asks to show an advert without waiting.
        calls.push_back(std::string("load ") + (show ? "1" : "0") + (wait ? "1" : "0"));
    };
    MissionServices::LogEvent = [&](const std::string& c, const std::string& a) { calls.push_back(c + ": " + a); };
    StartMission1();
    Config::winNbStar = 2;
    manager->WinMission();
    Run(1.1f);
    const std::vector<std::string> expected = {"screen Mission 1", "load 00", "Mission Completed: Level 1 -- 2 Star",
                                               "load 10"};
    // Comparing whole vectors checks the order and also that no extra call was made.
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace rc::test

namespace rc::test {
namespace {

// The debug overlay, clicked as a tester would with the mouse.
class DebugOverlay : public MissionScene {
protected:
    // Input is cleared before the world is built, and the overlay is added in a second batch, so
    // it wakes in a scene whose markers and car already exist.
    void SetUp() override {
        Input::Reset();
        MissionScene::SetUp();
        rt->AddSystem(&input);
        rt->BeginBatch();
        debug = GameObject::Create("Debug")->AddComponent<DebugMission>();
        rt->EndBatch();
        Frame();
    }
    // Takes GUI coordinates, with y down from the top, and flips them for the mouse, whose y runs
    // up from the bottom: 10 becomes 470. Press and release go in separate frames so the overlay
    // gets a pass with the button down and one with it up.
    void Click(float x, float y) {
        Input::sink().MouseButton(0, true, Vector2{x, 480 - y});
        Frame();
        Input::sink().MouseButton(0, false, Vector2{x, 480 - y});
        Frame();
    }
    InputSystem input;
    DebugMission* debug = nullptr;
};

TEST_F(DebugOverlay, ButtonsPickAMarkerAndWipeTheStore) {
    // Buttons are 80 wide from x = 800 / 3: "--" at k 0, "++" at 1.1, "GO" at 3, "Reset" at 4.2.
    const float x0 = 800.0f / 3, w = 80;
    // Lands at x of about 365, inside the "++" button, which spans about 355 to 435.
    Click(x0 + 1.1f * w + 10, 10);
    EXPECT_EQ(debug->nbmission, 2);
    EXPECT_FLOAT_EQ(Config::debugint, 0.2f);
    EXPECT_TRUE(HudShows("2"));
    Click(x0 + 3 * w + 10, 10);
    EXPECT_EQ(car->transform().position(), m2->ReSpawn->transform().position());
    EXPECT_EQ(Config::refreshObjectQualityTime, 999);
    Click(x0 + 10, 10);
    EXPECT_EQ(debug->nbmission, 1);
    // Gives the reset something to remove; the key would otherwise be absent anyway and the last
    // check would prove nothing.
    PlayerPrefs::SetInt("mission_1", 3);
    Click(x0 + 4.2f * w + 10, 10);
    EXPECT_FALSE(PlayerPrefs::HasKey("mission_1"));
}

}  // namespace
}  // namespace rc::test

#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarPhysics.h"
#include "packages/vehicle/CarController.h"

namespace rc::test {
namespace {

// The car with its physics layer and controller, and the chase camera: what the manager changes on them.
class RealCar : public MissionScene {
protected:
    // Runs inside Build's batch, after the body and collider are added and the flow's camera
    // exists, so these components wake together with the manager that changes them.
    void DressCar() override {
        controller = car->AddComponent<CarController>();
        physics = car->AddComponent<CarPhysics>();
        camera = flow.camera->AddComponent<CameraMove>();
    }
    CarController* controller = nullptr;
    CarPhysics* physics = nullptr;
    CameraMove* camera = nullptr;
};

// Follows the marker's overrides through a whole mission: the cap goes from 160 to 90 on go, with
// 160 kept in old_speed, and abort puts it back. The camera angle is not restored to an earlier
// value but set to the standard 8.
TEST_F(RealCar, MarkerHoldsTheCarAndTheMissionCapsSpeedAndCamera) {
    m1->Speed_M = 90;
    m1->CamAngleY = 15;
    controller->speedCap = 160;
    // Full throttle beforehand, so that the marker cutting the gas can be seen.
    controller->gasInput = 1;
    PlaceCar(Vector3{100, 0, 0});
    EnterMarker(m1);
    EXPECT_EQ(controller->gasInput, 0);
    EXPECT_EQ(controller->handbrakeInput, 1);
    EXPECT_EQ(body->drag, 0.5f);
    Run(1.6f);
    EXPECT_FLOAT_EQ(body->drag, 0.05f) << "the loading dialog resets the car physics";
    Run(3.9f);
    ASSERT_TRUE(Press("BtGo"));
    EXPECT_EQ(controller->speedCap, 90);
    EXPECT_EQ(camera->AngleDefault, 15);
    EXPECT_EQ(manager->old_speed, 160);

    manager->onClickAbortMission();
    EXPECT_EQ(controller->speedCap, 160);
    EXPECT_EQ(camera->AngleDefault, 8) << "the camera goes back to the standard angle";
    EXPECT_FLOAT_EQ(camera->currentHeight, m1->ReSpawn->transform().position().y + 30);
}

TEST_F(RealCar, MissionsWithoutOverridesLeaveSpeedAndCameraAlone) {
    controller->speedCap = 140;
    // Deliberately not the standard 8, so a needless camera reset on abort would show up.
    camera->AngleDefault = 19;
    StartMission1();
    manager->onClickAbortMission();
    EXPECT_EQ(controller->speedCap, 140);
    EXPECT_EQ(camera->AngleDefault, 19);
}

TEST_F(RealCar, DrowningInFreeRoamLosesWithARespawn) {
    Config::Step = Config::stepInGame;
    // The loss is raised inside this call, as the step is checked with no frame in between. With
    // no mission running, the dialog offers a respawn.
    physics->FailedWater();
    EXPECT_EQ(Config::Step, Config::stepFinFailed);
    EXPECT_EQ(body->drag, 5) << "the drowned car keeps its water drag";
    Run(1.1f);
    EXPECT_EQ(TextOf("BtLostRetryText"), "Respawn");
    EXPECT_TRUE(HudShows("Mission  Failed\nDon't fall in the water !"));
    ASSERT_TRUE(Press("BtLostRetry"));
    EXPECT_TRUE(body->useGravity);
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
}

}  // namespace
}  // namespace rc::test

#include "engine/core/Renderer.h"
#include "game/missions/Clignote.h"
#include "game/missions/EndMission.h"

namespace rc::test {
namespace {

// A stand-in controller that rates the run when the finish is reached.
class RatedController : public Component, public MissionRating {
public:
    // Counts the calls, so a test can tell one rating from two.
    int rated = 0;
    void RateMission() override {
        ++rated;
        Config::winNbStar = 2;
        Config::winScore = "42";
    }
};

// Adds a blinking finish gate and a rating controller to a running mission 1. Tests call Arm
// first, then drive the gate's trigger by hand.
class Finish : public MissionScene {
protected:
    void Arm() {
        StartMission1();  // mission 1 is a meeting: its controller rates the run
        rt->BeginBatch();
        controller = GameObject::Create("Mission")->AddComponent<RatedController>();
        GameObject* gate = GameObject::Create("Finish");
        gate->AddComponent<Renderer>();
        warn = gate->AddComponent<Clignote>();
        end = gate->AddComponent<EndMission>();
        rt->EndBatch();
        Frame();
        // Set last, because the gate ignores the car in any other step the tests try, including
        // the one that pressing go leaves behind.
        Config::Step = Config::stepInGame;
    }
    RatedController* controller = nullptr;
    Clignote* warn = nullptr;
    EndMission* end = nullptr;
};

TEST_F(Finish, ReachingTheFinishRatesAndWinsOnceAfterItsWait) {
    Arm();
    end->OnTriggerEnter(*carCollider);
    // The first entry has already stopped the blinking and begun the wait, so this one must not
    // start a second win; the single rating checked below confirms it.
    end->OnTriggerEnter(*carCollider);
    EXPECT_FALSE(warn->isWarning) << "the gate stops blinking";
    // The win is still pending at 0.7 s and done by 0.9 s. The extra second after that lets the
    // win dialog open, which is when the controller's 2 stars reach the store.
    Run(0.7f);
    EXPECT_EQ(Config::Step, Config::stepInGame);
    Run(0.2f);
    EXPECT_EQ(Config::Step, Config::stepWinMission);
    EXPECT_EQ(controller->rated, 1);
    Run(1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("mission_1", 0), 2);
    EXPECT_EQ(TextOf("WinScore"), "Timeleft : 42 sec");
}

// The gate needs both the driving step and an active warning. Each of the first two cases removes
// one of them, and isFin stays false.
TEST_F(Finish, IgnoredOutsideDrivingOrOnceTheGateStoppedBlinking) {
    Arm();
    Config::Step = Config::stepInGameButNotReady;
    end->OnTriggerEnter(*carCollider);
    EXPECT_FALSE(end->isFin);
    Config::Step = Config::stepInGame;
    warn->setWarning(false);
    end->OnTriggerEnter(*carCollider);
    EXPECT_FALSE(end->isFin);
    // A loss during the wait cancels the win.
    warn->setWarning(true);
    end->OnTriggerEnter(*carCollider);
    EXPECT_TRUE(end->isFin);
    manager->LostMission();
    // Longer than the gate's wait, so a win that survived the loss would have replaced the failed
    // step by now.
    Run(1);
    EXPECT_EQ(Config::Step, Config::stepFinFailed);
    EXPECT_FALSE(end->isFin);
}

}  // namespace
}  // namespace rc::test
