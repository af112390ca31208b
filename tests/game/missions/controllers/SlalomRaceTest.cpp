/*
 * Checks the missions made of gates and collectables: the slalom, the race against three
 * opponents, and the obstacle course. Gates form a linked chain in which only the active one
 * reacts, and the last one rates the slalom or closes a lap of the race. The tests call the
 * trigger handlers directly with the player's or an opponent's collider, so the order of the calls
 * stands for the order on the road. Triggers count only while the game is in its driving step,
 * which is why most tests launch, call Go and only then pass anything. Results are read from the
 * global Config, where stars, score and running counts are kept.
 */
#include "ControllerScene.h"
#include "game/missions/controllers/CheckMain.h"
#include "game/missions/controllers/CheckWarn.h"
#include "game/missions/controllers/ParcoursMain.h"
#include "game/missions/controllers/RaceCheckpoint.h"

namespace rc::test {
namespace {

// A gate with its big torus child, both coloured by the gate's state.
CheckWarn* Gate(const std::string& name, GameObject* parent, const Vector3& at) {
    GameObject* go = Volume(name, parent, at);
    go->AddComponent<Renderer>();
    // The controller looks this child up by name to colour it along with the gate, so the name
    // must not change.
    GameObject::Create("torusgrand", go)->AddComponent<Renderer>();
    CheckWarn* g = go->AddComponent<CheckWarn>();
    // color1 is shown by the active gate and color2 by the others, which is how the tests below
    // tell them apart.
    g->color1 = Color::green();
    g->color2 = Color::white();
    return g;
}

void Chain(CheckWarn* const* gates, int n) {
    // Writing the bound as i + 1 < n makes no links at all for one gate or none. The first gate
    // gets no previous and the last no next.
    for (int i = 0; i + 1 < n; ++i) {
        gates[i]->nextCheck = gates[i + 1];
        gates[i + 1]->previousCheck = gates[i];
    }
}

// Three gates, a cone, a border strip and a star; the end marker starts not blinking.
class Slalom : public ControllerScene {
protected:
    void Build(int id, bool highSpeed = false) {
        Content(id, [this, highSpeed](GameObject* mission) {
            // The gates stand at 0, 50 and 100, well before the end marker at 200.
            for (int i = 0; i < 3; ++i) gates[i] = Gate("Gate" + std::to_string(i), mission, {0, 0, 50.0f * i});
            Chain(gates, 3);
            main = mission->AddComponent<CheckMain>();
            main->firstCheck = gates[0];
            main->HighSpeed = highSpeed;
            mission->AddComponent<AudioSource>();
            cone = Volume("Cone", mission, {3, 0, 20})->AddComponent<ConeTouched>();
            grass = Volume("Border", mission, {9, 0, 20})->AddComponent<GrassTouched>();
            star = Volume("Star", mission, {0, 0, 30})->AddComponent<CheckStar>();
            end = Finish(mission, {0, 0, 200}, false);
        });
        Launch(id);
    }
    // Only offers the car to the gate; whether the gate counts depends on the game step and on
    // which gate is active.
    void Pass(int i) { gates[i]->OnTriggerEnter(*carCollider); }
    void PassAll() {
        for (int i = 0; i < 3; ++i) Pass(i);
    }
    void EnterEnd() {
        end->OnTriggerEnter(*carCollider);
        // The end marker needs a moment before it ends the mission, so checking Won() right after
        // the trigger would be too early.
        Run(0.9f);
    }

    CheckWarn* gates[3] = {};
    CheckMain* main = nullptr;
    ConeTouched* cone = nullptr;
    GrassTouched* grass = nullptr;
    CheckStar* star = nullptr;
    EndMission* end = nullptr;
};

struct SlalomCase {
    float seconds;
    bool touch;
    int stars;
};

class SlalomStars : public Slalom, public ::testing::WithParamInterface<SlalomCase> {};

// Mission 3 gives two stars up to 48 s on the clock as shown, the third without a touched cone.
TEST_P(SlalomStars, TimeAtTheLastGateAndConesDecide) {
    const SlalomCase c = GetParam();
    Build(3);
    Go();
    Run(c.seconds);
    // The cone has to be touched before the gates, since the stars are fixed when the last gate is
    // passed.
    if (c.touch) cone->OnTriggerEnter(*carCollider);
    PassAll();
    EXPECT_EQ(Config::winNbStar, c.stars);
    char shown[16];
    // The same one-decimal text as the score, so 48.0f is expected as "48.0" and not "48".
    std::snprintf(shown, sizeof shown, "%.1f", static_cast<double>(c.seconds));
    EXPECT_EQ(Config::winScore, shown);
    EnterEnd();
    EXPECT_TRUE(Won());
    EXPECT_EQ(Config::winNbStar, c.stars) << "the end marker does not rate the slalom again";
}

// 48.0 s still counts as in time. At 48.1 s the result is 1 star with or without a touched cone,
// so clean cones do not make up for lateness.
INSTANTIATE_TEST_SUITE_P(Thresholds, SlalomStars,
                         ::testing::Values(SlalomCase{48.0f, false, 3}, SlalomCase{48.0f, true, 2},
                                           SlalomCase{48.1f, false, 1}, SlalomCase{48.1f, true, 1},
                                           SlalomCase{20.0f, true, 2}));

TEST_F(Slalom, GatesCountOnlyInOrderAndVanishOncePassed) {
    Build(3);
    EXPECT_TRUE(gates[0]->isActive);
    EXPECT_EQ(gates[0]->GetComponent<Renderer>()->color, Color::green());
    EXPECT_EQ(gates[0]->transform()->Find("torusgrand")->gameObject()->GetComponent<Renderer>()->color, Color::green());
    EXPECT_EQ(gates[1]->GetComponent<Renderer>()->color, Color::white());
    EXPECT_EQ(write->radarTarget.get(), gates[0]->gameObject());
    EXPECT_EQ(write->msgTopLeft, "Finish the slalom");
    Go();
    // Gates 1 and 2 are tried while gate 0 is active, and neither may move the chain on.
    Pass(1);
    Pass(2);
    EXPECT_EQ(main->current(), gates[0]) << "gates ahead of the active one do nothing";
    EXPECT_FALSE(main->passFirstCheck);
    Pass(0);
    // A passed slalom gate is switched off, unlike a race gate, which is needed again on the next
    // lap.
    EXPECT_FALSE(gates[0]->gameObject()->activeSelf());
    EXPECT_TRUE(gates[1]->isActive);
    EXPECT_EQ(write->radarTarget.get(), gates[1]->gameObject());
    EXPECT_TRUE(main->passFirstCheck);
}

TEST_F(Slalom, ClockRunsOnlyWhileDrivingAndStopsAtTheLastGate) {
    Build(10);
    Run(2);
    EXPECT_EQ(main->time(), 0) << "waiting for the first throttle";
    // The gate and the cone are both tried before Go, and neither may count.
    Pass(0);
    cone->OnTriggerEnter(*carCollider);
    EXPECT_TRUE(gates[0]->isActive) << "nothing advances before driving";
    EXPECT_EQ(Config::currentScore, 0);
    Go();
    Run(3);
    // The pause is set between two stretches of driving: 3 s + 1 s count and the 2 s between them
    // do not, so the clock reads 4.
    Config::Step = Config::stepPause;
    Run(2);
    Config::Step = Config::stepInGame;
    Run(1);
    EXPECT_NEAR(main->time(), 4, 0.05f);
    // The car enters the marker before the last gate. The second that follows is longer than the
    // marker's delay, so an accepted entry would show as a finished mission.
    end->OnTriggerEnter(*carCollider);
    Run(1);
    EXPECT_EQ(Config::Step, Config::stepInGame) << "the end marker waits for the last gate's blinking";
    // The clock has reached 5 s: the 4 s above and the second spent at the marker. The 2 s run
    // after the gates must not add to it.
    PassAll();
    EXPECT_TRUE(main->finished());
    EXPECT_EQ(write->msgTopLeft, "Good, you are hired !!");
    EXPECT_TRUE(GameObject::Find("EndMission")->GetComponent<Clignote>()->isWarning);
    Run(2);
    EXPECT_EQ(Config::winScore, "5.0") << "the clock stopped at the last gate";
    CloseMessage();
    EXPECT_TRUE(Gauge("Time : 5.0 sec"));
    EXPECT_TRUE(Gauge("Touched Cones : NO"));
    EnterEnd();
    EXPECT_TRUE(Won());
    EXPECT_EQ(Config::winNbStar, 3);
}

TEST_F(Slalom, TouchesStarsAndTheBorderAddUpAndStarsHideOnce) {
    Build(19);
    Go();
    // The running count adds all kinds of touch together: star 1, border 1 and cone 2 make 4.
    star->OnTriggerEnter(*carCollider);
    EXPECT_FALSE(star->gameObject()->activeSelf());
    EXPECT_EQ(Config::currentScore, 1);
    grass->OnTriggerEnter(*carCollider);
    cone->OnTriggerEnter(*carCollider);
    cone->OnTriggerEnter(*carCollider);
    EXPECT_EQ(Config::currentScore, 4) << "each entry counts";
    CloseMessage();
    EXPECT_TRUE(Gauge("Touched Cones : YES"));
    PassAll();
    // Stars come from the time and the cones here, so the touched cone costs the third one
    // whatever the count is.
    EXPECT_EQ(Config::winNbStar, 2);
    // The count rating, which no course of the game uses: star3 0 and star2 63 of mission 19.
    main->MissionOK();
    EXPECT_EQ(Config::winNbStar, 3);
    // The direct call replaces the earlier result: the score is now the count of 4 and no longer
    // the time.
    EXPECT_EQ(Config::winScore, "4");
}

TEST_F(Slalom, HighSpeedRunRaisesTopSpeedAndReaching200RestoresTheThirdStar) {
    // The value has to be set before Build, because launching the mission raises it to 300 and 180
    // is what must come back at the end.
    vehicle->maxspeed = 180;
    Build(6, true);
    EXPECT_EQ(vehicle->maxspeed, 300);
    Go();
    cone->OnTriggerEnter(*carCollider);
    SetSpeedKmh(199);
    Run(0.2f);
    EXPECT_EQ(Config::currentScore, 1);
    // 0.2 s above 200 km/h spans several frames, yet the count rises only from 1 to 2. Reaching
    // the speed also makes up for the cone touched earlier.
    SetSpeedKmh(201);
    Run(0.2f);
    EXPECT_EQ(Config::currentScore, 2) << "200 km/h counts once";
    CloseMessage();
    EXPECT_TRUE(Gauge("Reach 200 km/h : YES"));
    PassAll();
    EXPECT_EQ(Config::winNbStar, 3);
    EnterEnd();
    ASSERT_TRUE(Won());
    // The result screen needs this time before its button can be pressed. Continuing then removes
    // the mission's content, which is what restores the top speed.
    Run(1.1f);
    ASSERT_TRUE(Press("BtContinue"));
    Frame();
    EXPECT_EQ(vehicle->maxspeed, 180) << "the top speed comes back when the content goes";
}

// A three-gate lap against three stand-in opponents.
class Race : public ControllerScene {
protected:
    void Build(int id = 7) {
        Content(id, [this](GameObject* mission) {
            for (int i = 0; i < 3; ++i) gates[i] = Gate("Gate" + std::to_string(i), mission, {0, 0, 100.0f * (i + 1)});
            Chain(gates, 3);
            race = mission->AddComponent<RaceCheckpoint>();
            race->firstCheck = gates[0];
            for (int i = 0; i < 3; ++i) {
                // The opponents start 10 behind the start line, so none of them is ahead until a
                // test moves it or sends it through a gate.
                ai[i] = StandInCar("AI" + std::to_string(i), mission, {0, 0, -10});
                race->AIcars.emplace_back(ai[i]);
            }
            decor = GameObject::Create("StartBanner", mission);
            // The controller removes this object about 5 s into the race.
            race->HideDecor = decor;
        });
        Launch(id);
        PlaceCar(start);
    }
    void Pass(int i) { gates[i]->OnTriggerEnter(*carCollider); }
    // Opponents go through the same handler as the player; the collider tells the gate which car
    // it was.
    void AiPass(int car, int gate) { gates[gate]->OnTriggerEnter(ColliderOf(ai[car])); }
    // z is measured from the player's start, so 150 lies halfway between gate 0 at 100 and gate 1
    // at 200.
    void PlaceAi(int car, float z) { ai[car]->transform()->setPosition(start + Vector3{0, 0, z}); }

    CheckWarn* gates[3] = {};
    AICarController* ai[3] = {};
    RaceCheckpoint* race = nullptr;
    GameObject* decor = nullptr;
    Vector3 start{0, 0, 0};
};

struct RaceCase {
    // From 0 to 2; with all three finished the race would already be lost.
    int finishedBefore;
    int stars;
    const char* score;
};

class RaceStars : public Race, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(RaceStars, FinalPositionCountsTheOpponentsStillRacing) {
    const RaceCase c = GetParam();
    Build();
    Go();
    Pass(0);
    Pass(1);
    // The final place is the number of finished opponents plus one. Two finished cars make the
    // player 3rd, and the one still racing ranks behind.
    for (int i = 0; i < c.finishedBefore; ++i) ai[i]->IsFinnished = true;
    Frame();
    Pass(2);
    EXPECT_TRUE(Won());
    EXPECT_EQ(Config::winNbStar, c.stars);
    EXPECT_EQ(Config::winScore, c.score);
    // currentScore counts the laps completed with more to come, so it stays 0 when the only lap
    // wins the race.
    EXPECT_EQ(Config::currentScore, 0) << "one lap";
}

INSTANTIATE_TEST_SUITE_P(ThreeOpponents, RaceStars,
                         ::testing::Values(RaceCase{0, 3, "1"}, RaceCase{1, 2, "2"}, RaceCase{2, 1, "3"}));

TEST_F(Race, LostOnlyWhenEveryOpponentFinishedFirst) {
    Build(15);
    Go();
    Pass(0);
    // Two of the three finish, and a full second passes to show that this alone loses nothing.
    ai[0]->IsFinnished = ai[1]->IsFinnished = true;
    Run(1);
    EXPECT_EQ(Config::Step, Config::stepInGame);
    ai[2]->IsFinnished = true;
    Frame();
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "Your are the last");
    Run(1.1f);
    EXPECT_TRUE(HudShows("Mission  Failed\nYour are the last"));
}

TEST_F(Race, SecondLapStartsAtTheFirstGate) {
    Build();
    // opt1 is the number of laps. It is changed after the launch and still takes effect, because
    // it is consulted when the last gate of a lap is passed.
    Record(7).opt1 = 2;
    Go();
    for (int i = 0; i < 3; ++i) Pass(i);
    EXPECT_EQ(Config::currentScore, 1);
    // The chain itself ends at gate 2, so the controller has to return to firstCheck for the next
    // lap.
    EXPECT_EQ(race->current(), gates[0]);
    EXPECT_TRUE(gates[0]->isActive);
    EXPECT_TRUE(gates[2]->gameObject()->activeSelf()) << "race gates stay visible";
    EXPECT_FALSE(Won());
    for (int i = 0; i < 3; ++i) Pass(i);
    EXPECT_TRUE(Won());
}

TEST_F(Race, LivePositionCountsCarsThroughTheGateAndNearerOnesFromThePreviousGate) {
    Build();
    EXPECT_EQ(write->msgTopLeft, "Don't miss the checkpoints");
    Go();
    Frame();
    // Every car is behind the start line, nearer to nothing: the player leads.
    EXPECT_EQ(Config::currentScore2, 1);
    Pass(0);
    // The player is now heading for gate 1 at 200 and still stands at 0, so 200 away; both moved
    // cars are 50 away. Only the one that went through gate 0 counts as ahead, which makes the
    // player 2nd.
    PlaceAi(0, 150);  // through gate 0 and nearer to gate 1 than the player
    PlaceAi(1, 150);  // as near, but it missed gate 0
    AiPass(0, 0);
    // The repeat stands for a car touching the same gate twice, which must not make it count as
    // two cars.
    AiPass(0, 0);
    EXPECT_EQ(gates[0]->AIPassCheckByTour.size(), 1u) << "a car is listed once";
    Frame();
    EXPECT_EQ(Config::currentScore2, 2);
    AiPass(2, 0);
    // This car still stands behind the start, so by distance it would be last. Having passed gate
    // 1 puts it ahead all the same, and the player drops to 3rd.
    AiPass(2, 1);  // already through the gate the player heads for
    Frame();
    EXPECT_EQ(Config::currentScore2, 3);
    CloseMessage();
    EXPECT_TRUE(Gauge("Position : 3rd"));
    // Pausing freezes the estimate and the gates.
    Config::Step = Config::stepPause;
    // Both would change the result while driving: the second opponent would become a car ahead,
    // and the player would move on to gate 2.
    AiPass(1, 0);
    Pass(1);
    Frame();
    EXPECT_EQ(Config::currentScore2, 3);
    EXPECT_EQ(race->current(), gates[1]);
}

TEST_F(Race, GatesOutOfOrderAndBeforeTheStartAreIgnoredAndTheDecorGoes) {
    Build();
    // Gate 0 is the active one, so only the lack of a Go keeps this pass from counting.
    Pass(0);
    EXPECT_EQ(race->current(), gates[0]);
    Go();
    Pass(2);
    EXPECT_EQ(race->current(), gates[0]);
    Pass(0);
    EXPECT_EQ(race->current(), gates[1]);
    EXPECT_FALSE(gates[0]->isActive);
    EXPECT_EQ(gates[0]->GetComponent<Renderer>()->color, Color::white());
    // The removal is pinned between 4.9 s and 5.2 s of driving.
    Run(4.9f);
    EXPECT_NE(GameObject::Find("StartBanner"), nullptr);
    Run(0.3f);
    EXPECT_EQ(GameObject::Find("StartBanner"), nullptr);
}

}  // namespace
}  // namespace rc::test

namespace rc::test {
namespace {

TEST_F(Slalom, LostOnlyThroughTheGameWideRulesSuchAsWater) {
    Build(3);
    Go();
    Pass(0);
    physics->FailedWater();
    EXPECT_TRUE(Lost());
    // A second more shows that the loss is final and does not turn into a finished slalom.
    Run(1);
    EXPECT_FALSE(main->finished());
}

// The obstacle course: two stars, a fall sensor and the end marker hidden during the intro.
class Course : public ControllerScene {
protected:
    void Build() {
        Content(16, [this](GameObject* mission) {
            main = mission->AddComponent<ParcoursMain>();
            main->CameraFirstPos = GameObject::Create("CamPos", mission);
            main->CameraFirstLook = GameObject::Create("CamLook", mission);
            end = Finish(mission, {0, 0, 100}, true);
            // The controller hides the marker when the mission starts and shows it again after the
            // intro, although it is created active here.
            main->EndMission = end->gameObject();
            for (int i = 0; i < 2; ++i)
                stars[i] =
                    Volume("Star" + std::to_string(i), mission, {0, 0, 20.0f + 10 * i})->AddComponent<ParcoursStar>();
            fall = Volume("Pit", mission, {0, -10, 50})->AddComponent<FallTrigger>();
            fall->mission = main;
        });
        Launch(16);
    }
    ParcoursMain* main = nullptr;
    EndMission* end = nullptr;
    ParcoursStar* stars[2] = {};
    FallTrigger* fall = nullptr;
};

TEST_F(Course, IntroHasNoTimeOutAndASkipAfterFiveSeconds) {
    Build();
    EXPECT_EQ(write->msgTopLeft, "Go into the building");
    EXPECT_FALSE(end->gameObject()->activeSelf());
    EXPECT_FALSE(controls->activeSelf());
    Run(2.1f);
    EXPECT_EQ(write->msgInstruction,
              "Hey, our courier left our money bags in old factory. Take your car and take the money!");
    // The sensor would lose the mission at once while driving, so the intro has to be checked by
    // the controller itself.
    fall->OnTriggerEnter(*carCollider);
    EXPECT_FALSE(Lost()) << "a fall sensor during the intro does nothing";
    // Far longer than the ten seconds after which the arrest mission's intro ends by itself; this
    // one waits for the player.
    Run(30);
    EXPECT_TRUE(main->StepIntro);
    PressBack();
    EXPECT_FALSE(main->StepIntro);
    EXPECT_TRUE(end->gameObject()->activeSelf());
    EXPECT_TRUE(controls->activeSelf());
}

// The number of stars to collect and the rating expected for it, which is always one more.
struct CourseCase {
    int stars;
    int rating;
};

TEST_F(Course, EndMarkerRatesByStarsCollected) {
    for (const CourseCase c : {CourseCase{2, 3}, CourseCase{1, 2}, CourseCase{0, 1}}) {
        SCOPED_TRACE(c.stars);
        // The fixture is renewed by hand for each case in the loop. The first TearDown matches the
        // SetUp that GoogleTest ran, and the last SetUp is matched by its final TearDown, so the
        // calls stay paired.
        TearDown();
        SetUp();
        Build();
        Run(5.1f);
        PressBack();
        Go();
        for (int i = 0; i < c.stars; ++i) {
            stars[i]->OnTriggerEnter(*carCollider);
            // A collected star is switched off, so it cannot be picked up a second time.
            EXPECT_FALSE(stars[i]->gameObject()->activeSelf());
        }
        CloseMessage();
        EXPECT_TRUE(Gauge("Stars collected: " + std::to_string(c.stars) + " / 2"));
        end->OnTriggerEnter(*carCollider);
        Run(0.9f);
        EXPECT_TRUE(Won());
        EXPECT_EQ(Config::winNbStar, c.rating);
        EXPECT_EQ(Config::winScore, std::to_string(c.stars));
    }
}

TEST_F(Course, FallingBreaksTheCar) {
    Build();
    Run(5.1f);
    PressBack();
    Go();
    // The loss is checked without running a frame, because the sensor reports the fall to the
    // controller directly.
    fall->OnTriggerEnter(*carCollider);
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Reason(), "You broke the car. Don't fall");
}

}  // namespace
}  // namespace rc::test
