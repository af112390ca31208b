/*
 * Pins down the exact results of the small maths, text, random, logging and drawing helpers, the
 * sine lookup table, and the bearing calculation between two points. The cases are mostly tables
 * of inputs and expected outputs, chosen at the limits where a helper clamps, wraps or falls back.
 * Several helpers read Config, so the fixture resets it around each test. The random, time and log
 * state is process-wide as well, and the tests that use it set it themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Renderer.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/core/Config.h"
#include "game/core/CosSinFast.h"
#include "game/core/InitMissions.h"
#include "game/core/Param2Point.h"
#include "game/core/Utils.h"

using namespace rc;

namespace {

// Tests here change Config::Quality, Config::StarToDollar and the mission list, so a reset on both
// sides keeps one test's setting out of the next.
class UtilsTest : public ::testing::Test {
protected:
    void SetUp() override { Config::Reset(); }
    void TearDown() override { Config::Reset(); }
};

// The result is the sum of the x and z differences, not the straight line: 3 + 4 = 7, where the
// true distance would be 5. Do not compare it with a real radius.
TEST_F(UtilsTest, DistanceFastIgnoresHeight) {
    EXPECT_FLOAT_EQ(Utils::DistanceFast({0, 0, 0}, {3, 100, 4}), 7);
    EXPECT_FLOAT_EQ(Utils::DistanceFast({3, 100, 4}, {0, 0, 0}), 7);
    EXPECT_FLOAT_EQ(Utils::DistanceFast({-1, 0, -1}, {2, 5, -5}), 7);
}

// Positions count from 0, so id 15 is found at 14. An unknown id gives 0, the same answer as id 1,
// and so does an empty list, where 0 is not a valid index. Callers cannot detect a miss from the
// result.
TEST_F(UtilsTest, MissionLookupFallsBackToTheFirstPosition) {
    InitMissions::setAllMissions();
    EXPECT_EQ(Utils::MissionGetPosFromId(1), 0);
    EXPECT_EQ(Utils::MissionGetPosFromId(15), 14);
    EXPECT_EQ(Utils::MissionGetPosFromId(20), 19);
    EXPECT_EQ(Utils::MissionGetPosFromId(99), 0);
    Config::AllMissions.clear();
    EXPECT_EQ(Utils::MissionGetPosFromId(3), 0);
}

// Only 1, 2 and 3 get their own suffix, so 21 gives "21th", and 0 has none.
TEST_F(UtilsTest, NumberTexts) {
    const std::pair<int, const char*> positions[] = {{0, "0"},   {1, "1st"},   {2, "2nd"},   {3, "3rd"},
                                                     {4, "4th"}, {11, "11th"}, {21, "21th"}, {22, "22th"}};
    for (auto [nb, text] : positions) EXPECT_EQ(Utils::NbToPos(nb), text) << nb;

    const std::pair<int, const char*> dollars[] = {
        {0, "0"}, {5, "5,000"}, {1234, "1,234,000"}, {-3, "-3,000"}, {1000000, "1,000,000,000"}};
    for (auto [stars, text] : dollars) EXPECT_EQ(Utils::StarToDollar(stars), text) << stars;
    // The multiplier is 1000 after a reset, which is why 5 stars read "5,000" above. With 1 the
    // number is only grouped.
    Config::StarToDollar = 1;
    EXPECT_EQ(Utils::StarToDollar(999), "999");
    EXPECT_EQ(Utils::StarToDollar(1000), "1,000");
}

// The vector carries three settings, not a position: a quality of -1 picks x, 0 picks y, and 1 or
// more, such as 5, picks z.
TEST_F(UtilsTest, QualityPicksOneOfTheTriple) {
    const Vector3 v{10, 20, 30};
    const std::pair<int, float> cases[] = {{-1, 10}, {0, 20}, {1, 30}, {5, 30}};
    for (auto [q, expected] : cases) {
        Config::Quality = q;
        EXPECT_EQ(Utils::QualityToV3(v), expected) << q;
    }
}

// One full turn at most is added or removed: 540 becomes 180, but -600 becomes -240 and is still
// out of range. Inputs must lie between -540 and 540 for a result within 180 either way. Both 180
// and -180 are left as they are.
TEST_F(UtilsTest, AngleWrapsOnce) {
    const std::pair<float, float> cases[] = {{180, 180}, {181, -179}, {-180, -180}, {-181, 179},
                                             {90, 90},   {540, 180},  {-600, -240}, {359, -1}};
    for (auto [in, out] : cases) EXPECT_FLOAT_EQ(Utils::Angle180(in), out) << in;
}

// Zero counts as positive when the signs are compared. That is why the jump downwards lands on
// -0.0001: a value of 0 would still differ in sign from a negative target and could never move on.
// Going up, 0 already has the target's sign, so the next call steps normally.
TEST_F(UtilsTest, SmoothFollowStepsWithoutOvershootAndJumpsAcrossZero) {
    struct Case {
        float current, target, inc, expected;
    } cases[] = {
        {0, 1, 0.3f, 0.3f},
        {0.9f, 1, 0.3f, 1},
        {1, 0.5f, 0.2f, 0.8f},
        {0.6f, 0.5f, 0.2f, 0.5f},
        {-1, -0.5f, 0.2f, -0.8f},
        {-0.5f, -1, 0.2f, -0.7f},
        {2, 2, 0.1f, 2},
        // Signs differ: one jump just past zero, whatever the step size.
        {0.5f, -1, 0.01f, -0.0001f},
        {0, -1, 5, -0.0001f},
        {-0.5f, 1, 0.01f, 0},
        {-0.0001f, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Utils::SmoothFollow(c.current, c.target, c.inc), c.expected) << c.current << " -> " << c.target;
}

// The step functions return the amount to add, not the new value: a gap of 10 divided by 4 gives
// 2.5. Gaps below a thousandth give 0, which ends an approach that would otherwise shrink for
// ever.
TEST_F(UtilsTest, DividedStepsStopWithinOneThousandth) {
    EXPECT_FLOAT_EQ(Utils::DividedFollowStep(0, 10, 4), 2.5f);
    EXPECT_EQ(Utils::DividedFollowStep(1, 1.0005f, 4), 0);
    // Each axis is handled by itself: x and y move halfway, while the tiny z gap is dropped.
    EXPECT_EQ(Utils::SmoothVector({0, 0, 0}, {10, -4, 0.0005f}, 2), Vector3(5, -2, 0));
    // The gap is taken the short way round: from 350 to 10 is 20 degrees forward, not 340 back,
    // and half of that is 10.
    EXPECT_FLOAT_EQ(Utils::DividedFollowAngleStep(350, 10, 2), 10);
    EXPECT_EQ(Utils::DividedFollowAngleStep(90, 90.0005f, 2), 0);
    // Closeness to the target on a scale of 0 to 1: the gap from 0 to 350 is 10, half of the 20
    // allowed, so 0.5. A gap of 90 is clamped to 0.
    EXPECT_FLOAT_EQ(Utils::AngleTarget01(0, 350, 20), 0.5f);
    EXPECT_FLOAT_EQ(Utils::AngleTarget01(0, 90, 20), 0);
    EXPECT_FLOAT_EQ(Utils::AngleTarget01(45, 45, 20), 1);
}

// Returns a signed step: the gap divided by the inverse speed, then limited by the cap for its
// direction and by the gap itself. The caps are given as positive numbers even for downward moves,
// so a back limit of 4 yields -4. For 9 to 10 at 0.1 the raw step is 10, cut to the remaining 1.
TEST_F(UtilsTest, LerpFollowStepLimitsEachDirection) {
    struct Case {
        float current, target, inv, fwd, back, expected;
    } cases[] = {
        {5, 5, 2, 1, 1, 0},
        {0, 10, 2, 100, 100, 5},     // gap / InverseSpeed
        {0, 10, 2, 3, 100, 3},       // capped going up
        {9, 10, 0.1f, 100, 100, 1},  // capped at the remaining gap
        {10, 0, 2, 100, 100, -5},
        {10, 0, 2, 100, 4, -4},      // capped going down
        {1, 0, 0.1f, 100, 100, -1},  // lands on the target
        // Across zero the rate follows the magnitudes, which are equal here.
        {-5, 5, 1, 100, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Utils::LerpFollowStep(c.current, c.target, c.inv, c.fwd, c.back), c.expected)
            << c.current << " -> " << c.target;
}

// When current and target lie on opposite sides of zero, the last argument is the step size,
// signed towards the target: -5 to 5 moves by 0.5. The plain LerpFollowStep returns 0 for that
// same pair. The step is still cut to the gap, so -0.2 to 0.1 moves by 0.3.
TEST_F(UtilsTest, LerpFollowStepChangeSignCrossesAtItsOwnRate) {
    EXPECT_FLOAT_EQ(Utils::LerpFollowStepChangeSign(-5, 5, 1, 100, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Utils::LerpFollowStepChangeSign(3, -2, 1, 100, 0.5f), -0.5f);
    EXPECT_FLOAT_EQ(Utils::LerpFollowStepChangeSign(-0.2f, 0.1f, 1, 100, 0.5f), 0.3f);
    // Same sign, or heading for zero: the ordinary step with one limit.
    EXPECT_FLOAT_EQ(Utils::LerpFollowStepChangeSign(2, 10, 2, 3, 0.5f), 3);
    // A target of 0 does not count as a change of sign, so this is 4 / 2 = 2 and not the crossing
    // rate of 0.5.
    EXPECT_FLOAT_EQ(Utils::LerpFollowStepChangeSign(-4, 0, 2, 100, 0.5f), 2);
}

// The second angle is shifted by whole turns so that plain interpolation from the first goes the
// wanted way. Short way: 10 to 350 becomes 10 to -10, and 350 to 10 becomes 350 to 370. With
// false, a gap under half a turn gets a turn added, 90 to 450, while 200 is already the long way
// and stays.
TEST_F(UtilsTest, NormalizeAngleShortAndLongWays) {
    EXPECT_EQ(Utils::normalizeAngle({10, 350, 0}, {350, 10, 90}, true), Vector3(-10, 370, 90));
    EXPECT_EQ(Utils::normalizeAngle({0, 0, 0}, {90, 0, 200}, false), Vector3(450, 0, 200));
}

TEST_F(UtilsTest, SmallHelpers) {
    EXPECT_TRUE(Utils::IntToBool(-3));
    EXPECT_FALSE(Utils::IntToBool(0));
    EXPECT_EQ(Utils::BoolToInt(true), 1);
    EXPECT_EQ(Utils::BoolToInt(false), 0);
    // Drops the height: x and z become the two components.
    EXPECT_EQ(Utils::V3ToV2({1, 2, 3}), Vector2(1, 3));
    // Arguments are value, centre and tolerance, and both ends count as inside: 8 and 12 pass for
    // 10 with a tolerance of 2.
    EXPECT_TRUE(Utils::IsInRange(12, 10, 2));
    EXPECT_TRUE(Utils::IsInRange(8, 10, 2));
    EXPECT_FALSE(Utils::IsInRange(12.5f, 10, 2));
}

// The fixed seed makes the 300 draws repeatable, so the check that each possible value turns up
// cannot fail by chance. The upper bound of nbRandom is excluded: 4 gives 0 to 3.
TEST_F(UtilsTest, RandomHelpersStayInRangeAndFollowTheEngineSeed) {
    Random::InitState(1234);
    std::set<int> sens, sens3, below;
    std::set<bool> coins;
    std::vector<int> first;
    for (int i = 0; i < 300; ++i) {
        sens.insert(Utils::nbRandomSens());
        sens3.insert(Utils::nbRandomSens3());
        below.insert(Utils::nbRandom(4));
        coins.insert(Utils::nbRandomIf());
        if (i < 10) first.push_back(Utils::nbRandom(1000));
    }
    EXPECT_EQ(sens, (std::set<int>{-1, 1}));
    EXPECT_EQ(sens3, (std::set<int>{-1, 0, 1}));
    EXPECT_EQ(below, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(coins.size(), 2u);

    // The replay must make the same calls in the same order as the loop above. The helpers draw
    // from one shared sequence, so leaving one out would shift the numbers that follow.
    Random::InitState(1234);
    std::vector<int> again;
    for (int i = 0; i < 10; ++i) {
        Utils::nbRandomSens();
        Utils::nbRandomSens3();
        Utils::nbRandom(4);
        Utils::nbRandomIf();
        again.push_back(Utils::nbRandom(1000));
    }
    EXPECT_EQ(again, first);
}

TEST_F(UtilsTest, LogLinesStartWithTheTimeSinceStart) {
    std::vector<std::string> lines;
    const LogLevel level = rc::Log::Level();
    rc::Log::SetLevel(LogLevel::Info);
    rc::Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    // Fixes the prefix of each line at 2.5. The fixture resets only Config, so the clock, the sink
    // and the log level are put back by hand before the final check.
    Time::realtimeSinceStartup = 2.5f;
    Utils::Log("hello");
    Utils::Log(std::string("car ") + "1");
    Utils::Log(0.25f);
    Utils::Log(true);
    rc::Log::SetSink({});
    rc::Log::SetLevel(level);
    Time::Reset();
    EXPECT_EQ(lines, (std::vector<std::string>{"2.5 : hello", "2.5 : car 1", "2.5 : 0.25", "2.5 : True"}));
}

// rendererEnable changes direct children only, leaving the root's own renderer and the
// grandchildren alone. rendererLevel2Enable reaches the grandchildren and the children too: the
// child switched off by the first call is on again after the last one.
TEST_F(UtilsTest, RendererSwitchesReachChildrenOrGrandchildren) {
    // Declared before the objects are created, since they live in the current runtime.
    Runtime rt;
    GameObject* root = GameObject::Create("Root");
    auto* own = root->AddComponent<Renderer>();
    GameObject* child = GameObject::Create("Child", root);
    auto* childR = child->AddComponent<Renderer>();
    auto* grandR = GameObject::Create("Grand", child)->AddComponent<Renderer>();

    Utils::rendererEnable(root, false);
    EXPECT_TRUE(own->enabled());
    EXPECT_FALSE(childR->enabled());
    EXPECT_TRUE(grandR->enabled());

    Utils::rendererLevel2Enable(root, false);
    EXPECT_FALSE(grandR->enabled());
    Utils::rendererLevel2Enable(root, true);
    EXPECT_TRUE(childR->enabled());
    EXPECT_TRUE(grandR->enabled());
    // A null root must be ignored; reaching the end of the test is the check.
    Utils::rendererEnable(nullptr, true);
}

// The labels come back in drawing order, so the real one has to be last, at index 8, to lie on top
// of its outline. With a size of 2 the straight copies move by 2 and the diagonal ones by half of
// that, 1 on each axis.
TEST_F(UtilsTest, OutlineDrawsEightOffsetCopiesThenTheLabel) {
    GUIStyle style("title");
    const Rect r{100, 50, 200, 40};
    GUI::BeginFrame(GUIInput{}, {800, 480});
    Utils::drawOutline(style, "Go !", r, Color::white(), Color::black(), 2, false);
    GUI::EndFrame();
    nlohmann::json labels = GUI::ToJson();
    ASSERT_EQ(labels.size(), 9u);
    // A set, so two copies drawn at the same offset would collapse into one and fail the
    // comparison.
    std::set<std::pair<float, float>> offsets;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(labels[i]["text"], "Go !");
        EXPECT_EQ(labels[i]["color"], nlohmann::json({0.0f, 0.0f, 0.0f, 1.0f}));
        offsets.insert({labels[i]["rect"]["x"].get<float>() - r.x, labels[i]["rect"]["y"].get<float>() - r.y});
    }
    EXPECT_EQ(offsets, (std::set<std::pair<float, float>>{
                           {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}}));
    EXPECT_EQ(labels[8]["color"], nlohmann::json({1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(labels[8]["rect"]["x"], r.x);
    // The outline is drawn through the caller's style, so its text colour must not be left at
    // black.
    EXPECT_EQ(style.normal.textColor, Color::white());

    GUI::BeginFrame(GUIInput{}, {800, 480});
    // With the last argument true the outline is skipped and just the label is drawn.
    Utils::drawOutline(style, "Go !", r, Color::red(), Color::black(), 2, true);
    GUI::EndFrame();
    labels = GUI::ToJson();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]["color"], nlohmann::json({1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(CosSinFast, WrapsIntoOneTurnAndReadsTheStartOfEachStep) {
    Config::Reset();
    // The table has to be filled before Sine or Cose is read.
    CosSinFast::InitTab();
    // One turn is 1024 steps. For -0.1 the wrapped angle is 6.1832, and 6.1832 / 6.2832 * 1024 =
    // 1007.7, cut to 1007; two turns further back gives the same index. For -1e-7 adding a turn
    // rounds to the full turn in float, which would be index 1024, one past the end, so 1023 is
    // required.
    const std::pair<float, int> indices[] = {
        {0, 0}, {-0.1f, 1007}, {6.2831855f, 0}, {3.15f, 513}, {-12.666371f, 1007}, {1e-7f, 0}, {-1e-7f, 1023}};
    for (auto [a, i] : indices) EXPECT_EQ(CosSinFast::Index(a), i) << a;
    EXPECT_EQ(CosSinFast::Sine(-0.1f), CosSinFast::mSin[1007]);
    EXPECT_EQ(CosSinFast::Sine(6.2831855f), CosSinFast::mSin[0]);
    EXPECT_NEAR(CosSinFast::Sine(1.5707964f), 1, 1e-4);
    EXPECT_NEAR(CosSinFast::Cose(3.1415927f), -1, 1e-4);
    // The table keeps the value at the start of the step: no interpolation.
    EXPECT_EQ(CosSinFast::Sine(0.006f), 0.0f);
    for (int i = 0; i < CosSinFast::lookupTableSize; i += 97) {
        EXPECT_NEAR(CosSinFast::mSin[i], std::sin(i * 6.2831855 / 1024), 1e-4) << i;
        EXPECT_NEAR(CosSinFast::mCos[i], std::cos(i * 6.2831855 / 1024), 1e-4) << i;
    }
}

// Angles are in degrees, with 0 along +z and 90 along +x. The heading is subtracted from the
// bearing and the result wrapped to half a turn: a bearing of -90 with heading -170 gives 80, and
// 0 with heading 350 gives 10. Unlike Utils::DistanceFast, distanceXZ is the straight line: 10 and
// 10 give 14.142.
TEST(Param2Point, BearingsElevationAndDistances) {
    struct Case {
        Vector3 p1, p2;
        float heading, angleXZ, angleXY, distanceXZ;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 10}, 0, 0, 0, 10},                                                   // straight ahead
        {{0, 0, 0}, {10, 0, 0}, 0, 90, 0, 10},                                                  // right
        {{0, 0, 0}, {-10, 0, 0}, 0, -90, 0, 10},                                                // left
        {{0, 0, 0}, {0, 0, -10}, 0, 180, 0, 10},                                                // behind
        {{5, 0, 5}, {15, 0, 15}, 0, 45, 0, 14.142136f}, {{0, 0, 0}, {10, 0, 0}, 90, 0, 0, 10},  // already facing it
        {{0, 0, 0}, {0, 0, 10}, 90, -90, 0, 10},    // heading east, target north: turn left
        {{0, 0, 0}, {-10, 0, 0}, -170, 80, 0, 10},  // wraps past -180
        {{0, 0, 0}, {0, 0, 10}, 350, 10, 0, 10},    // wraps past 180
        {{0, 10, 0}, {0, 0, 10}, 0, 0, 45, 10},     // below: positive elevation
        {{0, 0, 0}, {0, 10, 10}, 0, 0, -45, 10},    // above: negative
    };
    Param2Point p;
    for (const Case& c : cases) {
        p.calculParam(c.p1, c.p2, c.heading);
        EXPECT_NEAR(p.angleXZ, c.angleXZ, 1e-3) << c.p2.x << "," << c.p2.z << " heading " << c.heading;
        EXPECT_NEAR(p.angleXY, c.angleXY, 1e-3);
        EXPECT_FLOAT_EQ(p.distanceXZ, c.distanceXZ);
        EXPECT_EQ(p.vDiff, c.p2 - c.p1);
    }
}

// The first call fills the object with non-zero values, so the second shows that they are
// overwritten and not kept when the points share x and z. The angles are then 0, whatever the
// heading or the height difference.
TEST(Param2Point, SamePlaceGivesZeroAnglesAndMaxDistanceTakesTheLargerSide) {
    Param2Point p;
    p.calculParam({0, 0, 0}, {3, 0, 4}, 0);
    p.calculParam({1, 2, 3}, {1, -6, 3}, 45);
    EXPECT_EQ(p.distanceXZ, 0);
    EXPECT_EQ(p.angleXZ, 0);
    EXPECT_EQ(p.angleXY, 0);
    EXPECT_EQ(p.distanceY, -8);
    // distanceY is signed, -8 here, but its size is what is compared, so 8 wins over a horizontal
    // distance of 0.
    EXPECT_EQ(p.maxDistance(), 8);
    p.calculParam({0, 0, 0}, {3, 1, 4}, 0);
    EXPECT_FLOAT_EQ(p.maxDistance(), 5);
}

}  // namespace
