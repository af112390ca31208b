/*
 * Builds a helicopter in a stepped runtime and checks how commands and autopilot goals turn into
 * forces, speeds, tilt and position. MakeHeli assembles the craft and spends one frame on it. A
 * test then either commands AiMove by hand or sets a goal on Pilot, whose Update passes it to the
 * autopilot on each frame while flying is set. Steps and Seconds move time on at 50 frames a
 * second, and the results are read from AiPhysique and the transforms. PathTest puts waypoint
 * nodes on top and hands the pilot a new goal as each one is reached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "AiFixture.h"
#include "engine/audio/AudioSource.h"
#include "game/ai/AiMove.h"
#include "game/ai/AiPhysique.h"
#include "game/ai/AiPointToPointMove.h"
#include "game/ai/HeliRotate.h"
#include "game/ai/ParcoursInit.h"

using namespace rc;
using rc::test::AiFixture;

namespace {

// Calls the autopilot once a frame, as a mission controller does.
class Pilot : public Component {
public:
    Vector3 goal;
    bool flying = false;
    // Negative means that the autopilot has not answered for the current goal yet. go() returns a
    // distance, so a real answer is zero or more, and Fly relies on that to tell the two apart.
    float lastDistance = -1;
    void Update() override {
        if (flying) lastDistance = GetComponent<AiPointToPointMove>()->go(goal);
    }
};

// Plain pointers into one object tree under root. They are of no use once root is destroyed, so
// read what is needed first. pilot stays null unless MakeHeli was asked for one.
struct Heli {
    GameObject* root = nullptr;
    AiPhysique* physique = nullptr;
    AiMove* move = nullptr;
    AiPointToPointMove* autopilot = nullptr;
    Pilot* pilot = nullptr;
    HeliRotateY* mainRotor = nullptr;
    HeliRotateX* tailRotor = nullptr;
    AudioSource* audio = nullptr;
    GameObject* model = nullptr;

    Vector3 position() const { return root->transform().position(); }
    float yaw() const { return root->transform().eulerAngles().y; }
};

class HeliTest : public AiFixture {
protected:
    // The helicopter template: body, flight model, commands, autopilot, model and two rotors.
    Heli MakeHeli(const Vector3& at, float yaw = 0, bool withPilot = false) {
        Heli h;
        rt.BeginBatch();
        h.root = GameObject::Create("AI");
        h.root->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
        auto* body = h.root->AddComponent<Rigidbody>();
        // With gravity off and rotation frozen, physics neither pulls the body down nor turns it,
        // so height and heading change only through the flight model.
        body->useGravity = false;
        body->constraints = RigidbodyConstraints::FreezeRotation;
        h.root->AddComponent<BoxCollider>()->size = {2, 2, 6};
        h.audio = h.root->AddComponent<AudioSource>();
        h.physique = h.root->AddComponent<AiPhysique>();
        h.move = h.root->AddComponent<AiMove>();
        h.autopilot = h.root->AddComponent<AiPointToPointMove>();
        if (withPilot) h.pilot = h.root->AddComponent<Pilot>();
        h.model = GameObject::Create("AIModele", h.root);
        // The rotors hang under the model and the model under the root. Yaw is therefore read from
        // the root, tilt from the model, and rotor spin from each rotor's local angles.
        h.mainRotor = GameObject::Create("ai_pale1", h.model)->AddComponent<HeliRotateY>();
        h.tailRotor = GameObject::Create("ai_pale2", h.model)->AddComponent<HeliRotateX>();
        rt.EndBatch();
        Steps(1);  // first frame: tuning applied, collaborators found
        return h;
    }
    Heli MakePiloted(const Vector3& at, const Vector3& goal, float yaw = 0) {
        Heli h = MakeHeli(at, yaw, true);
        // The goal is set after MakeHeli has spent its first frame, so the first go() call falls
        // in the caller's first step. AimTest depends on this when it reads the forces after a
        // single Steps(1).
        h.pilot->goal = goal;
        h.pilot->flying = true;
        return h;
    }
};

TEST_F(HeliTest, AttenuationDecaysTowardsZeroWithoutCrossingIt) {
    struct Case {
        float speed, amount, expected;
    };
    // The amount is taken off the magnitude and the sign is kept: 5 by 2 gives 3, and -5 by 2
    // gives -3. When the amount is the larger, as with 1 by 2, the result stops at 0 and does not
    // swing to -1.
    for (const Case& c : {Case{5, 2, 3}, Case{1, 2, 0}, Case{2, 2, 0}, Case{-5, 2, -3}, Case{-1, 2, 0}, Case{0, 2, 0}})
        EXPECT_FLOAT_EQ(AiPhysique::attenuation(c.speed, c.amount), c.expected) << c.speed << " by " << c.amount;
}

TEST_F(HeliTest, FirstFrameTrimsAccelerationsAndScalesTopSpeeds) {
    Heli h = MakeHeli({0, 50, 0});
    EXPECT_FLOAT_EQ(h.physique->ACCELERATION_TRANSLATION, 22.5f);
    EXPECT_FLOAT_EQ(h.physique->ACCELERATION_ALTITUDE, 10.5f);
    EXPECT_FLOAT_EQ(h.physique->ACCELERATION_ROTATION, 125.1f);
    // 8.8 x 1.02 = 8.976, the same product that the ratioSpeed case below doubles.
    EXPECT_FLOAT_EQ(h.physique->MAXPSEED_TRANSLATION, 8.976f);

    rt.BeginBatch();
    auto* fast = GameObject::Create("Fast")->AddComponent<AiPhysique>();
    // Set inside the batch because the top speeds are scaled on the first frame. The translation
    // limit then becomes 8.8 x 1.02 x 2 = 17.952.
    fast->ratioSpeed = 2;
    rt.EndBatch();
    Steps(1);
    EXPECT_FLOAT_EQ(fast->MAXPSEED_ALTITUDE, 15.4f);
    EXPECT_FLOAT_EQ(fast->MAXPSEED_ROTATION, 98);
    EXPECT_FLOAT_EQ(fast->MAXPSEED_TRANSLATION, 8.8f * 1.02f * 2);
    EXPECT_FLOAT_EQ(fast->MAXPSEED_STRAFE, 14.4f);
}

TEST_F(HeliTest, ForwardCommandFliesAtCappedSpeedAlongTheHeadingAndCoastsToRest) {
    Heli h = MakeHeli({0, 50, 0}, 90);  // facing +x
    h.move->Avancer(1);
    Seconds(3);
    // The speed settles one physics step of decay below the cap: 6.25 x 0.02 = 0.125, so about
    // 8.851.
    EXPECT_NEAR(h.physique->vitesseZ, 8.976f - 6.25f * 0.02f, 1e-3f);
    EXPECT_NEAR(h.physique->moveVel().x, h.physique->vitesseZ, 1e-3f);
    EXPECT_NEAR(h.physique->moveVel().z, 0, 1e-3f);
    EXPECT_NEAR(h.position().z, 0, 1e-2f);
    // Three seconds at the settled speed would cover about 26.6, so 20 leaves room for the run-up.
    EXPECT_GT(h.position().x, 20);
    EXPECT_NEAR(h.position().y, 50, 1e-3f);  // the flight model overrides the body's own motion

    h.move->AllStop();
    // Coasting from 8.851 at 6.25 a second takes about 1.42 seconds, so 1.6 is enough to reach
    // exactly zero.
    Seconds(1.6f);
    EXPECT_FLOAT_EQ(h.physique->vitesseZ, 0);
    const float x = h.position().x;
    Seconds(1);
    EXPECT_NEAR(h.position().x, x, 1e-3f);
}

TEST_F(HeliTest, StraightAheadGoalReleasesThrottleAtTheBrakingDistance) {
    Heli h = MakePiloted({0, 50, 0}, {0, 50, 120});
    float releaseDistance = -1, releaseSpeed = 0;
    for (int i = 0; i < 30 * 50 && releaseDistance < 0; ++i) {
        // Kept from before the step so that the release shows as a change from non-zero to zero.
        // The zero force before the first command must not count as a release.
        const float before = h.physique->forceZ;
        Steps(1);
        // Only the forward command is ever given towards a goal dead ahead and level.
        ASSERT_EQ(h.physique->forceX, 0);
        ASSERT_EQ(h.physique->forceY, 0);
        if (before != 0 && h.physique->forceZ == 0) {
            releaseDistance = h.autopilot->param2Point().distanceXZ;
            releaseSpeed = h.physique->vitesseZ;
        }
    }
    ASSERT_GT(releaseDistance, 0) << "the throttle was never released";
    // vitesseZ^2 / (2 x 6.25); the speed read here is one physics step newer than the rule's.
    EXPECT_NEAR(releaseDistance, releaseSpeed * releaseSpeed / 12.5f, 0.3f);
    // Coasting ends on the goal (its user then moves on to the next one).
    Seconds(1.6f);
    // The pilot is still calling go() during the coast, so this also shows that the throttle stays
    // off long enough for the speed to run out.
    EXPECT_FLOAT_EQ(h.physique->vitesseZ, 0);
    EXPECT_LT(Vector3::Distance(h.position(), {0, 50, 120}), 0.3f);
}

struct AimCase {
    // Also becomes the suffix of the generated test name, where GoogleTest accepts only letters,
    // digits and underscores.
    const char* name;
    float bearing;  // degrees off the heading
    float rise;     // goal height above the helicopter
    int turn;       // expected sign of the yaw command (0 none)
    int climb;
    bool thrust;
};

class AimTest : public HeliTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimTest, FirstStepGivesOnlyTheCommandsTheGoalNeeds) {
    const AimCase& c = GetParam();
    const float r = c.bearing * Mathf::Deg2Rad;
    // Places the goal 60 away on the level at the given bearing: 30 degrees gives an offset of x =
    // 30 and z = 52. The rise is added on top, so bearing and height vary independently.
    Heli h = MakePiloted({0, 50, 0}, {60 * std::sin(r), 50 + c.rise, 60 * std::cos(r)});
    Steps(1);
    // Only the direction of a command is compared, so the cases hold whatever strength the
    // autopilot picks.
    auto sign = [](float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    EXPECT_EQ(sign(h.physique->forceX), c.turn);
    EXPECT_EQ(sign(h.physique->forceY), c.climb);
    EXPECT_EQ(h.physique->forceZ != 0, c.thrust);
}

// The cases sit on both sides of each threshold: 1.5 degrees or 1.5 of height brings no
// correction, while 30 degrees or 10 of height does. Thrust is kept at 30 degrees off the heading
// and withheld at 100.
INSTANTIATE_TEST_SUITE_P(Cases, AimTest,
                         ::testing::Values(AimCase{"DeadAhead", 0, 0, 0, 0, true},
                                           AimCase{"BelowMinAngle", 1.5f, 0, 0, 0, true},
                                           AimCase{"Right", 30, 0, 1, 0, true},
                                           AimCase{"Left", -30, 0, -1, 0, true},
                                           AimCase{"BehindRight", 100, 0, 1, 0, false},
                                           AimCase{"BehindLeft", -150, 0, -1, 0, false},
                                           AimCase{"BelowMinHeight", 0, 1.5f, 0, 0, true},
                                           AimCase{"Above", 0, 10, 0, 1, true},
                                           AimCase{"Below", 0, -10, 0, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeliTest, GoalBehindTurnsOnTheSpotUntilUnderSeventyDegrees) {
    // The goal lies about 176 degrees to the right. At exactly 180 neither side would be the
    // shorter way round.
    Heli h = MakePiloted({0, 50, 0}, {5, 50, -80});
    const Vector3 start = h.position();
    bool thrusted = false;
    for (int i = 0; i < 10 * 50 && !thrusted; ++i) {
        Steps(1);
        // Read after the step, when the craft may have turned further than when go() chose its
        // command. Hence the gap between the two limits: thrust must mean under 70, no thrust must
        // mean at least 60, and in between either is accepted.
        const float error = std::fabs(h.autopilot->param2Point().angleXZ);
        if (h.physique->forceZ != 0) {
            thrusted = true;
            EXPECT_LT(error, 70);
        } else {
            ASSERT_GE(error, 60) << "no thrust although well within 70 degrees";
            ASSERT_LT(Vector3::Distance(h.position(), start), 1e-2f) << "moved while turning on the spot";
        }
    }
    EXPECT_TRUE(thrusted);
}

TEST_F(HeliTest, TurnReleasedByTheBrakingRuleSettlesOnTheGoalBearing) {
    // The goal is far enough away that it cannot be reached in the six seconds below, since the
    // capped speed covers less than 54. The bearing stays meaningful to the end.
    Heli h = MakePiloted({0, 50, 0}, {200 * std::sin(0.8f), 50, 200 * std::cos(0.8f)});  // about 46 degrees right
    Seconds(6);
    EXPECT_EQ(h.physique->forceX, 0);
    EXPECT_LT(std::fabs(h.autopilot->param2Point().angleXZ), 4);
}

TEST_F(HeliTest, ClimbStopsNearTheGoalHeight) {
    // Twenty up and only three ahead, so the height decides the outcome.
    Heli h = MakePiloted({0, 50, 0}, {0, 70, 3});
    Seconds(10);
    EXPECT_EQ(h.physique->forceY, 0);
    // The tolerance has to allow for the height band without a climb command: a goal 1.5 above
    // already gives none.
    EXPECT_NEAR(h.position().y, 70, 2.0f);
}

TEST_F(HeliTest, GoReturnsTheLargerOfHorizontalAndVerticalDistance) {
    struct Case {
        Vector3 offset;
        float expected;
    };
    Heli h = MakeHeli({0, 50, 0});
    // The offset {0, 3, 4} tells the rule from a straight-line distance, which would be 5: the
    // level part is 4, the height 3, and 4 is returned. For {-6, 0, 8} the level part is the root
    // of 36 + 64, so 10.
    for (const Case& c : {Case{{1, -12, 0}, 12}, Case{{0, 3, 4}, 4}, Case{{-6, 0, 8}, 10}, Case{{0, 0, 0}, 0}}) {
        EXPECT_FLOAT_EQ(h.autopilot->go(h.position() + c.offset), c.expected);
        // go() leaves commands behind as well as returning a distance. Clearing them keeps one
        // case from carrying into the next, and as no step runs, the craft stays where it is.
        h.move->AllStop();
    }
}

TEST_F(HeliTest, UturnSwingsAboutHalfATurnAndIgnoresASecondRequest) {
    Heli h = MakeHeli({0, 50, 0});
    h.move->Uturn(1);
    EXPECT_EQ(h.physique->makeDemiTour(), 1);
    EXPECT_FLOAT_EQ(h.physique->goalRotHeliY(), 30);  // beyond the usual roll limit on purpose
    h.move->Uturn(-1);
    h.move->Tourner(1);  // the U-turn keeps its own roll goal
    EXPECT_EQ(h.physique->makeDemiTour(), 1);
    EXPECT_FLOAT_EQ(h.physique->goalRotHeliY(), 30);
    // Releases the turn requested above, so the yaw measured below comes from the U-turn alone.
    h.move->Tourner(0);

    Seconds(1);  // count 114: past 100, the roll levels out
    EXPECT_EQ(h.physique->makeDemiTour(), 1);
    EXPECT_FLOAT_EQ(h.physique->goalRotHeliY(), 0);

    // Starts at 50 for the second already flown. The count grows by 114 a second and the U-turn
    // ends at 165, so after about 1.45 seconds or 73 frames. The limit of 200 ends the loop if it
    // never finishes.
    int frames = 50;
    while (h.physique->makeDemiTour() != 0 && frames < 200) {
        Steps(1);
        ++frames;
    }
    EXPECT_NEAR(frames * 0.02f, 165.0f / 114.0f, 0.03f);
    EXPECT_NEAR(h.yaw(), 177.0f, 0.6f);
    EXPECT_FLOAT_EQ(h.physique->vitesseX, 30);  // the rest of the swing, left to decay
    Seconds(1);
    EXPECT_FLOAT_EQ(h.physique->vitesseX, 0);
    // The U-turn ends at about 177 degrees with a yaw speed of 30 left, and the decay of that
    // speed carries the heading past 180.
    EXPECT_GT(h.yaw(), 180);
}

TEST_F(HeliTest, RollGoalFollowsTheStrongerOfTurnAndStrafe) {
    // A turn must beat the strafe by a margin to take the roll. Against a strafe of 0.5, a turn of
    // 0.6 leaves the goal at the strafe's 6.65, while 0.8 replaces it with 10.64. A turn of -1
    // would give -13.3 and is clamped to -13.
    struct Case {
        float strafe, turn, expectedGoal;
    };
    // coefForce 0.7 x 19 degrees per unit, clamped to 13.
    for (const Case& c : {Case{0.5f, 0.5f, 0.5f * 0.7f * 19}, Case{0.5f, 0.6f, 0.5f * 0.7f * 19},
                          Case{0.5f, 0.8f, 0.8f * 0.7f * 19}, Case{0.3f, 0.5f, 0.5f * 0.7f * 19},
                          Case{0.5f, -1.0f, -13}}) {
        Heli h = MakeHeli({0, 50, 0});
        // The order matters: here the turn comes second and has to win the roll from the strafe.
        // The last block gives the commands the other way round.
        h.move->Strafe(c.strafe);
        h.move->Tourner(c.turn);
        EXPECT_FLOAT_EQ(h.physique->goalRotHeliY(), c.expectedGoal) << "strafe " << c.strafe << " turn " << c.turn;
        Destroy(h.root);
        Steps(1);
    }
    // A sideways command does not take the roll from a turn already held.
    Heli h = MakeHeli({0, 50, 0});
    h.move->Tourner(0.5f);
    h.move->Strafe(1);
    EXPECT_FLOAT_EQ(h.physique->goalRotHeliY(), 0.5f * 0.7f * 19);
}

TEST_F(HeliTest, ModelTiltsForwardUnderThrustWithinItsLimitAndLevelsWhenStopped) {
    Heli h = MakeHeli({0, 50, 0});
    h.move->Avancer(1);
    EXPECT_FLOAT_EQ(h.physique->goalRotHeliZ(), 14);  // 0.7 x 25 clamped
    Steps(1);
    // The tilt approaches its goal at no more than 20 degrees a second, so one step adds at most
    // 0.4.
    EXPECT_LE(h.physique->rotHeliZ(), 20 * 0.02f + 1e-5f);
    Seconds(5);
    EXPECT_NEAR(h.physique->rotHeliZ(), 14, 0.3f);
    // The names do not match the model's axes: rotHeliZ shows as the angle about x, and rotHeliY
    // as the angle about z with its sign turned. Euler angles read from 0 to 360, so a roll of 13
    // appears as 347.
    EXPECT_NEAR(h.model->transform().eulerAngles().x, h.physique->rotHeliZ(), 0.05f);
    h.move->Strafe(1);
    Seconds(5);
    EXPECT_NEAR(h.physique->rotHeliY(), 13, 0.3f);
    EXPECT_NEAR(h.model->transform().eulerAngles().z, 360 - h.physique->rotHeliY(), 0.05f);
    h.move->AllStop();
    Seconds(8);
    EXPECT_NEAR(h.physique->rotHeliZ(), 0, 0.3f);
    EXPECT_NEAR(h.physique->rotHeliY(), 0, 0.3f);
}

TEST_F(HeliTest, RotorSpeedsFromTheirCommand) {
    struct Case {
        const char* rotor;
        float one, expected;
    };
    rt.BeginBatch();
    GameObject* holder = GameObject::Create("Rotors");
    auto* x = holder->AddComponent<HeliRotateX>();
    auto* y = holder->AddComponent<HeliRotateY>();
    auto* z = holder->AddComponent<HeliRotateZ>();
    rt.EndBatch();
    // The values fit 400 + 200 x command for x and y, and 400 + 150 x command for z. A command of
    // -2 therefore stops x and y but leaves z at 100.
    for (const Case& c : {Case{"x", 1, 600}, Case{"y", 1, 600}, Case{"z", 1, 550}, Case{"x", -2, 0}, Case{"y", -2, 0},
                          Case{"z", -2, 100}, Case{"y", 0, 400}}) {
        // The casts are needed because pointers to two different derived classes have no common
        // type in a conditional expression.
        HeliRotate* r = c.rotor[0] == 'x' ? static_cast<HeliRotate*>(x) : c.rotor[0] == 'y' ? static_cast<HeliRotate*>(y) : z;
        r->setSpeed(c.one);
        EXPECT_FLOAT_EQ(r->rotationSpeed, c.expected) << c.rotor << " at " << c.one;
    }
}

TEST_F(HeliTest, RotorsSpinAboutTheirOwnAxisAndFollowTheClimbCommand) {
    Heli h = MakeHeli({0, 50, 0});
    EXPECT_FLOAT_EQ(h.mainRotor->rotationSpeed, 400);
    h.mainRotor->rotationSpeed = 100;  // 2 degrees a frame
    Steps(10);
    EXPECT_NEAR(h.mainRotor->transform()->localEulerAngles().y, 8 + 20, 1e-3f);  // 8 in the first frame
    EXPECT_NEAR(h.mainRotor->transform()->localEulerAngles().x, 0, 1e-3f);

    // Takes effect without a step. The pitch follows the same ratio as the rotors: 600 / 400 = 1.5
    // when climbing and 200 / 400 = 0.5 when sinking.
    h.move->Altitude(1);
    EXPECT_FLOAT_EQ(h.mainRotor->rotationSpeed, 600);
    EXPECT_FLOAT_EQ(h.tailRotor->rotationSpeed, 600);
    EXPECT_FLOAT_EQ(h.audio->pitch, 1.5f);
    h.move->Altitude(-1);
    EXPECT_FLOAT_EQ(h.mainRotor->rotationSpeed, 200);
    EXPECT_FLOAT_EQ(h.tailRotor->rotationSpeed, 200);
    EXPECT_FLOAT_EQ(h.audio->pitch, 0.5f);
}

// start -> a -> (b or c) -> d, climbing and sinking on the way.
class PathTest : public HeliTest {
protected:
    ParcoursInit* Node(const std::string& name, const Vector3& at) {
        GameObject* go = GameObject::Create(name);
        go->transform().setPosition(at);
        return go->AddComponent<ParcoursInit>();
    }
    static void Link(ParcoursInit* from, std::initializer_list<ParcoursInit*> to) {
        // Appends, so successors added earlier stay in the list. The test with missing successors
        // relies on this.
        for (ParcoursInit* n : to) from->nextId.emplace_back(n->gameObject());
    }

    // Flies the path as the follow mission does; returns the node names in the order reached.
    std::vector<std::string> Fly(ParcoursInit* first, float maxSeconds) {
        Heli h = MakePiloted({0, 50, 0}, first->transform()->position());
        std::vector<std::string> visited;
        ParcoursInit* current = first;
        for (int i = 0; i < static_cast<int>(maxSeconds * 50) && current; ++i) {
            Steps(1);
            if (h.pilot->lastDistance >= 0 && h.pilot->lastDistance < current->minDistanceOK) {
                visited.push_back(current->gameObject()->name());
                // Null after the last node, which ends the loop before the time limit.
                current = current->ChooseNext();
                if (current) {
                    h.pilot->goal = current->transform()->position();
                    h.pilot->lastDistance = -1;
                } else {
                    // Cleared along with the stop, since a pilot still flying would give new
                    // commands on its next frame.
                    h.pilot->flying = false;
                    h.move->AllStop();
                }
            }
        }
        // Must be read before the root is destroyed. The craft may still be coasting here, so this
        // is where it was when the path ended, not where it came to rest.
        landedAt = h.position();
        Destroy(h.root);
        Steps(1);
        return visited;
    }
    Vector3 landedAt;
};

TEST_F(PathTest, HelicopterFliesABranchingPathToItsEndTakingBothBranchesOverRuns) {
    ParcoursInit* a = Node("a", {0, 55, 60});
    ParcoursInit* b = Node("b", {-60, 45, 120});
    ParcoursInit* c = Node("c", {60, 60, 120});
    ParcoursInit* d = Node("d", {0, 50, 190});
    Link(a, {b, c});
    Link(b, {d});
    Link(c, {d});
    std::set<std::string> branches;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        // Seeding before each flight makes its choice of branch repeatable, so the check that both
        // branches occur gives the same result on every run.
        Random::InitState(seed);
        const std::vector<std::string> route = Fly(a, 120);
        ASSERT_EQ(route.size(), 3u) << "seed " << seed;
        EXPECT_EQ(route[0], "a");
        EXPECT_TRUE(route[1] == "b" || route[1] == "c");
        EXPECT_EQ(route[2], "d");
        // This is a straight-line distance, while a node counts as reached by the larger of the
        // level and vertical distances. The straight line can be longer, hence the extra 2.
        EXPECT_LT(Vector3::Distance(landedAt, d->transform()->position()), d->minDistanceOK + 2);
        branches.insert(route[1]);
    }
    EXPECT_EQ(branches.size(), 2u);
}

TEST_F(PathTest, ChooseNextSkipsMissingSuccessorsAndEndsOnTheLastNode) {
    ParcoursInit* a = Node("a", {});
    ParcoursInit* b = Node("b", {});
    GameObject* notANode = GameObject::Create("plain");
    a->nextId.emplace_back(notANode);
    a->nextId.emplace_back(nullptr);
    Link(a, {b});
    // One draw could find b by luck among the three entries. Ten in a row show that the unusable
    // ones are passed over.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a->ChooseNext(), b);
    EXPECT_EQ(b->ChooseNext(), nullptr);
}

}  // namespace
