/*
 * Checks the game's static state and its mission catalogue: that Reset brings back the starting
 * values, that the JSON dump describes references in a readable way, and that the twenty mission
 * records carry the expected texts and numbers. InitMissions::setAllMissions fills
 * Config::AllMissions, and currentMISSION points at one of those records, so the two have to be
 * reset and rebuilt together. Since all of this is static, it outlives a single test, and the
 * tests reset it before they start. The expected texts stand in a table of parameters, one row per
 * mission.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/gui/GUIStyle.h"
#include "game/core/Config.h"
#include "game/core/InitMissions.h"
#include "game/core/OneMission.h"

using namespace rc;

namespace rc {
// Stands in for the player's root component, which lives in a module above this one.
class MyPlayerManager : public Component {};
}  // namespace rc

namespace {

// Taken before main: Config's inline initialisers come first in this file, so this is the state of
// a fresh process, which Reset must reproduce field for field.
const nlohmann::json kStartingDump = Config::ToJson();

// Resetting on both sides keeps values left by other tests out of these checks, and values set
// here out of the tests that follow.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { Config::Reset(); }
    void TearDown() override { Config::Reset(); }
};

TEST_F(ConfigTest, ResetRestoresTheStartingValues) {
    // Every field written here gets a value that differs from its starting one. A field that Reset
    // skipped would therefore keep this value and fail below.
    InitMissions::setAllMissions();
    Config::currentMISSION = Config::AllMissions[3].get();
    Config::STARS = 42;
    Config::CAR = 7;
    Config::COLORCAR = Color{1, 1, 1, 1};
    Config::missionTutorial = false;
    Config::ForcePositionCopter = {1, 2, 3};
    Config::ForceRotationCopter = Quaternion::Euler(0, 90, 0);
    Config::CarDamage = 0.1f;
    Config::FictifWidth = 960;
    Config::HeightRealRatio = 2.25f;
    Config::TwoPi = 3;
    Config::winScore = "12";
    Config::SpeedAdjust = 1;
    Config::StarToDollar = 1;
    Config::PubHz = 9;
    Config::isInitailzed = true;
    Config::guiskin = std::make_shared<GUISkin>();
    Config::Step = Config::stepPause;

    Config::Reset();

    EXPECT_EQ(Config::STARS, 0);
    EXPECT_EQ(Config::CAR, 0);
    EXPECT_EQ(Config::COLORCAR, Color(0, 0, 0, 0));
    EXPECT_TRUE(Config::missionTutorial);
    EXPECT_EQ(Config::ForcePositionCopter, Vector3(0, 0, 0));
    EXPECT_EQ(Config::ForceRotationCopter, Quaternion::identity());
    EXPECT_FLOAT_EQ(Config::CarDamage, 1);
    EXPECT_FLOAT_EQ(Config::FictifWidth, 800);
    EXPECT_FLOAT_EQ(Config::HeightRealRatio, 480);
    EXPECT_FLOAT_EQ(Config::TwoPi, 6.2831855f);
    EXPECT_EQ(Config::winScore, "");
    EXPECT_FLOAT_EQ(Config::SpeedAdjust, 4);
    EXPECT_FLOAT_EQ(Config::StarToDollar, 1000);
    EXPECT_EQ(Config::PubHz, 2);
    EXPECT_FALSE(Config::isInitailzed);
    EXPECT_EQ(Config::guiskin, nullptr);
    EXPECT_EQ(Config::Step, Config::stepRotation);
    EXPECT_TRUE(Config::AllMissions.empty());
    // The pointer was taken with get() and owns nothing. Once the list is emptied it would dangle
    // if Reset did not clear it too.
    EXPECT_EQ(Config::currentMISSION, nullptr);
}

TEST_F(ConfigTest, ResetAgreesWithTheStaticStartingValues) {
    // The comparison covers every field in the dump, including those that the test above does not
    // name. The two changes make sure that Reset has something to undo.
    Config::STARS = 5;
    Config::Quality = 1;
    Config::Reset();
    EXPECT_EQ(Config::ToJson(), kStartingDump);
}

TEST_F(ConfigTest, DumpNamesReferencesAndReadsNullOnceTheyAreGone) {
    // The runtime is set up before the first GameObject and later runs the frame in which the
    // destroyed objects go away.
    Runtime rt;
    InitMissions::setAllMissions();
    GameObject* player = GameObject::Create("Player");
    Config::MyPlayer = player->AddComponent<MyPlayerManager>();
    Config::AllControl = GameObject::Create("AllControl");
    Config::currentMISSION = Config::AllMissions[6].get();
    Config::COLORCAR = Color{0.5f, 0, 0, 1};

    nlohmann::json j = Config::ToJson();
    // A reference is dumped as the name of its object, or as null when it is not set. The running
    // mission is dumped by its Id, so index 6 appears as 7.
    EXPECT_EQ(j["MyPlayer"], "Player");
    EXPECT_EQ(j["AllControl"], "AllControl");
    EXPECT_TRUE(j["myToast"].is_null());
    EXPECT_TRUE(j["mDemolitionCar"].is_null());
    EXPECT_EQ(j["currentMISSION"], 7);
    // The values 0.5, 0 and 1 have exact binary forms, so the arrays can be compared without a
    // tolerance. The last entry of the rotation is w, which is 1 for no rotation.
    EXPECT_EQ(j["COLORCAR"], nlohmann::json({0.5f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(j["ForceRotationCopter"], nlohmann::json({0.0f, 0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(j["AllMissions"].size(), 20u);
    EXPECT_EQ(j["AllMissions"][10]["line1"], "The Diversion");
    EXPECT_EQ(j["AllMissions"][10]["HasSB"], true);
    EXPECT_EQ(j["STARS"], 0);
    EXPECT_EQ(j["BundleID"], "com.orvatune.RidgecrawlRally");

    // Nobody clears the two references in Config by hand: they have to read as null by themselves
    // once their objects are gone. The frame gives the destruction time to finish before the
    // check.
    Destroy(player);
    Destroy(Config::AllControl.get());
    rt.Frame(1.0f / 30);
    EXPECT_FALSE(Config::MyPlayer);
    // The first dump is a snapshot and does not follow later changes, so a new one is needed.
    j = Config::ToJson();
    EXPECT_TRUE(j["MyPlayer"].is_null());
    EXPECT_TRUE(j["AllControl"].is_null());
}

TEST_F(ConfigTest, CatalogueHoldsTwentyRecordsInIdOrderEvenWhenBuiltTwice) {
    InitMissions::setAllMissions();
    // A build that only appended would leave 40 records after this second call.
    InitMissions::setAllMissions();
    ASSERT_EQ(Config::AllMissions.size(), 20u);
    for (size_t i = 0; i < Config::AllMissions.size(); ++i) {
        const OneMission& m = *Config::AllMissions[i];
        // The rule that a record's index is its Id - 1 is what the lookup in CatalogueRecord
        // relies on.
        EXPECT_EQ(m.Id, static_cast<int>(i) + 1);
        EXPECT_EQ(m.strType, "");
        EXPECT_EQ(m.TypeSB, Config::typeSBNone);
        EXPECT_EQ(m.HasSB, m.Id == 11) << "mission " << m.Id;
    }
}

TEST_F(ConfigTest, RebuildingKeepsTheRunningMissionValid) {
    InitMissions::setAllMissions();
    // The pointer refers to a record of the first build, which the second build may replace.
    // Afterwards it has to be the address of the record now at index 4; an old address would fail
    // the comparison.
    Config::currentMISSION = Config::AllMissions[4].get();
    InitMissions::setAllMissions();
    ASSERT_NE(Config::currentMISSION, nullptr);
    EXPECT_EQ(Config::currentMISSION, Config::AllMissions[4].get());
    EXPECT_EQ(Config::currentMISSION->line1, "Shake off the cops");
}

// Holds the expected content of one record. A goal line is put together from starmsg, a sign, a
// threshold and starunite, so mission 1 reads "Timeleft > 75 sec" for star2 and "Timeleft = 0 sec"
// for star3.
struct MissionCase {
    int Id;
    int Type;
    const char* line1;
    const char* line2;
    const char* introCam1;
    const char* introCam2;
    const char* introCam3;
    const char* starmsg;
    const char* starunite;
    const char* starsigne2;
    float star2;
    const char* starsigne3;
    float star3;
    float opt1, opt2, opt3;
};

// Builds the catalogue anew for each row, so a row does not depend on what ran before it.
class CatalogueRecord : public ::testing::TestWithParam<MissionCase> {
protected:
    void SetUp() override {
        Config::Reset();
        InitMissions::setAllMissions();
    }
};

TEST_P(CatalogueRecord, MatchesTheStoredTexts) {
    const MissionCase& c = GetParam();
    // Ids start at 1, hence the - 1. With at(), a catalogue that is too short throws and fails the
    // test, where plain indexing would read past the end.
    const OneMission& m = *Config::AllMissions.at(c.Id - 1);
    EXPECT_EQ(m.Id, c.Id);
    EXPECT_EQ(m.Type, c.Type);
    EXPECT_EQ(m.line1, c.line1);
    EXPECT_EQ(m.line2, c.line2);
    EXPECT_EQ(m.introCam1, c.introCam1);
    EXPECT_EQ(m.introCam2, c.introCam2);
    EXPECT_EQ(m.introCam3, c.introCam3);
    EXPECT_EQ(m.starmsg, c.starmsg);
    EXPECT_EQ(m.starunite, c.starunite);
    EXPECT_EQ(m.starsigne2, c.starsigne2);
    // The thresholds and options in the table are whole numbers, which a float holds exactly, so
    // they are compared without a tolerance.
    EXPECT_EQ(m.star2, c.star2);
    EXPECT_EQ(m.starsigne3, c.starsigne3);
    EXPECT_EQ(m.star3, c.star3);
    EXPECT_EQ(m.opt1, c.opt1);
    EXPECT_EQ(m.opt2, c.opt2);
    EXPECT_EQ(m.opt3, c.opt3);
}

// Rows are matched by Id, so their order is free and ids may be left out. The Id also forms the
// test's name, which must be unique, so an Id can have only one row. The values are assigned by
// position: a new field in the middle of MissionCase would shift everything after it in every row.
INSTANTIATE_TEST_SUITE_P(
    Missions, CatalogueRecord,
    ::testing::Values(
        MissionCase{1, 42, "First Meet", "Go to the town", "Go to the town", "to meet Freddy",
                    "Hurry up but drive safely", "Timeleft", "sec", ">", 75, "=", 0, 130, 0, 0},
        MissionCase{3, 5, "Performance Interview", "Finish the Slalom", "Finish the course", "as fast as possible",
                    "Don't touch the cones !", "Time", "sec", "<=", 48, "<=", 0, 0, 0, 0},
        MissionCase{4, 42, "First Job", "Go help your new gang", "Your gang are robbing a shop", "Go and pick them up",
                    "Hurry up, cops are comming", "Timeleft", "sec", ">", 5, "=", 0, 70, 0, 0},
        MissionCase{6, 5, "Pimp", "Finish the Slalom", "Your car has been Pimp", "Speed is very high (220 km/h)",
                    "Good luck !", "Time", "sec", "<=", 84, "<=", 0, 1, 0, 0},
        MissionCase{7, 24, "Race Opponent", "Finish the Race", "Be the first or the second",
                    "Don't miss the checkpoints", "And get some money !", "Position", "", "=", 2, "=", 1, 1, 4, 0},
        MissionCase{8, 44, "Robbery", "Chase and arrest the car", "We got robbed", "He has stole our money",
                    "Chase and arrest him", "Timeleft", "sec", ">", 30, ">", 60, 160, 0, 0},
        MissionCase{9, 45, "Copter Chase", "Follow the gangster in the copter", "The gangster is in the copter",
                    "Follow the copter", "Don't get outrun", "Max Distance", "m", "<=", 50, "<=", 35, 35, 50, 1},
        MissionCase{11, 26, "The Diversion", "Destroy traffic cars to create a diversion", "Destroy traffic cars",
                    "to distract the police", "and create a diversion", "Destroyed Cars", "", ">=", 7, ">=", 10, 100, 0,
                    0},
        MissionCase{15, 24, "Race Opponent", "Finish the Race", "Be the first or the second",
                    "Don't miss the checkpoints", "And get some money !", "Position", "", "=", 2, "=", 1, 1, 4, 0},
        MissionCase{16, 22, "Obstacle Course", "Finish the course", "Get the stars", "and finish the obstacle course",
                    "without crashing", "Stars collected", "", "=", 1, "=", 2, 0, 0, 0},
        MissionCase{18, 46, "Boss Driver", "Drive the boss to his home", "Your are the boss driver",
                    "Take him to his home", "Don't commit violations", "Violation", "", "<=", 4, "<=", 2, 0, 0, 0},
        MissionCase{19, 5, "Performance Interview", "Finish the Slalom", "Finish the course", "as fast as possible",
                    "Don't touch the cones !", "Time", "sec", "<=", 63, "<=", 0, 0, 0, 0},
        MissionCase{20, 42, "The end", "Go into hiding", "Our boss has been arrested", "Take all the evidences",
                    "Go to the second home", "Timeleft", "sec", ">", 20, ">", 35, 180, 1, 0}),
    [](const auto& info) { return "Id" + std::to_string(info.param.Id); });

TEST(GoalLine, PrintsThresholdsWithoutTrailingZeros) {
    // This test has no fixture, so it resets Config itself at both ends.
    Config::Reset();
    InitMissions::setAllMissions();
    const OneMission& first = *Config::AllMissions[0];
    EXPECT_EQ(first.GoalLine2(), ": Timeleft > 75 sec");
    EXPECT_EQ(first.GoalLine3(), ": Timeleft = 0 sec");
    EXPECT_EQ(first.GoalLine(">", 2.5f), ": Timeleft > 2.5 sec");
    // A unitless result keeps the closing blank: the dialogs append the unit after it unchanged.
    EXPECT_EQ(Config::AllMissions[6]->GoalLine3(), ": Position = 1 ");
    // The nearest float to 0.1 is not exactly 0.1, yet the text must not show the extra digits.
    // The second number is below 2 to the power of 24, so a float holds it exactly, and it must be
    // printed in full without an exponent.
    EXPECT_EQ(FormatNumber(0.1f), "0.1");
    EXPECT_EQ(FormatNumber(12345678.0f), "12345678");
    Config::Reset();
}

}  // namespace
