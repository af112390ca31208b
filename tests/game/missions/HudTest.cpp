/*
 * Checks what the player reads while driving: gauge lines, objective, banners, damage gauge,
 * wrong-way alert, typed messages and the direction arrow. Table tests compute texts and sizes
 * directly, while the Hud tests give orders to the writer, run frames and compare the labels that
 * GUI::ToJson reports. Time limits are tested by stopping just before and just after them. The
 * last tests drive a Runtime of their own to time a blinking gate and the rings of a beacon.
 */
#include "MissionScene.h"
#include "game/core/OneMission.h"
#include "game/missions/Write.h"

namespace rc::test {
namespace {

// The gauge lines under the objective, by mission kind, from Config's scores.
TEST(GaugeLineTexts, ByMissionKind) {
    ResetGame();
    const Color red{0.88f, 0, 0, 1}, green{0, 0.88f, 0, 1}, white = Color::white();
    struct Case {
        int type;
        float opt1, opt2;
        float score, score2;
        const char* winScore;
        float damage;
        const char* line1;
        const char* line2;
        Color color1, color2;
    };
    // A score of -1 is shown as "--". In the orange row score 12.34 lies under both limits while
    // winScore 26 lies between 25 and 30, so the colour follows winScore and the text the score.
    // The tie 40.25 prints as 40.2, rounding to the even digit. Position 2.7 is cut to 2nd,
    // whereas arrest 0.456 is rounded to 46 %. winScore is text and appears as given, so "3" gains
    // no decimals. Type 19 gives two empty lines.
    const Case cases[] = {
        {5, 0, 0, 0, 0, "12.5", 1, "Time : 12.5 sec", "Touched Cones : NO", white, white},
        {5, 0, 0, 1, 0, "12.5", 1, "Time : 12.5 sec", "Touched Cones : YES", white, red},
        {5, 1, 0, 1, 0, "3", 1, "Time : 3 sec", "Reach 200 km/h : YES", white, green},
        {5, 2, 0, 0, 0, "3", 1, "Time : 3 sec", "Touched Border : NO", white, white},
        {5, 7, 0, 1, 0, "3", 1, "Time : 3 sec", "", white, white},
        {8, 25, 30, -1, 0, "0", 1, "Max Distance : -- m", "", white, white},
        {8, 25, 30, 12.34f, 0, "26", 1, "Max Distance : 12.3 m", "", Color{0.9f, 0.46f, 0.17f, 1}, white},
        {8, 25, 30, 31, 0, "30", 1, "Max Distance : 31.0 m", "", Color{0.9f, 0.18f, 0.18f, 1}, white},
        {22, 0, 0, 1, 0, "", 1, "Stars collected: 1 / 2", "", white, white},
        {24, 0, 0, 0, 2.7f, "", 1, "Position : 2nd", "", white, white},
        {26, 0, 0, 7, 0, "41.5", 1, "Destroyed Cars : 7", "Timeleft : 41.5 sec", white, white},
        {42, 0, 0, 350, 0, "60.0", 1, "Timeleft : 60.0 sec", "Distance : 350 m", white, white},
        {43, 0, 0, 0, 0, "", 0.456f, "Arrest : 46 %", "", white, white},
        {44, 0, 0, 0, 0, "9.9", 1, "Timeleft : 9.9 sec", "", white, white},
        {45, 35, 50, -1, 0, "0", 1, "Distance : -- m", "Max Distance : -- m", white, white},
        {45, 35, 50, 40.25f, 0, "20", 1, "Distance : 20 m", "Max Distance : 40.2 m", white, white},
        {46, 0, 0, 2, 87.5f, "", 1, "Violations : 2", "Maxspeed : 87.5 km/h", white, white},
        {19, 0, 0, 0, 0, "", 1, "", "", white, white},
    };
    for (const Case& c : cases) {
        OneMission m;
        m.Type = c.type;
        m.opt1 = c.opt1;
        m.opt2 = c.opt2;
        Config::currentScore = c.score;
        Config::currentScore2 = c.score2;
        Config::winScore = c.winScore;
        Config::CarDamage = c.damage;
        GaugeLines g;
        g.Compute(m);
        EXPECT_EQ(g.line1, c.line1) << c.type;
        EXPECT_EQ(g.line2, c.line2) << c.type;
        EXPECT_EQ(g.color1, c.color1) << c.type << " " << c.line1;
        EXPECT_EQ(g.color2, c.color2) << c.type << " " << c.line2;
    }
    ResetGame();
}

// A gauge line's size is measured again only when something it depends on changes: it always
// equals a fresh CalcSize, through changes of the text, the font size, the padding and the face.
TEST(GaugeLineSize, FollowsTextFontAndPadding) {
    ResetGame();
    GUIStyle style;
    style.fontSize = 15;
    MeasuredText measured;
    auto expect = [&](std::string_view text) {
        const Vector2 fresh = style.CalcSize(text);
        const Vector2 kept = measured.Size(style, text);
        EXPECT_EQ(kept.x, fresh.x) << text;
        EXPECT_EQ(kept.y, fresh.y) << text;
    };
    expect("Position : 1st");
    // Same text and style as the line before, so this is a call that can be answered from the kept
    // size.
    expect("Position : 1st");
    EXPECT_NE(measured.Size(style, "Position : 12th").x, measured.Size(style, "Position : 1st").x)
        << "a longer text measures wider (the font is there to measure with)";
    // C++ leaves open which of the two calls above ran last, so a third text is used to be sure
    // that the text changes.
    expect("Position : 2nd");
    // From here the text stays the same and one style property changes at a time, so a size
    // remembered by text alone would fail.
    style.fontSize = 30;
    expect("Position : 2nd");
    style.padding.right = 10;
    expect("Position : 2nd");
    style.fontStyle = FontStyle::Bold;
    expect("Position : 2nd");
    expect("");
    ResetGame();
}

// The HUD writer's own labels, without the dashboard's figures.
class Hud : public MissionScene {
protected:
    static std::vector<std::string> HudTexts() {
        std::vector<std::string> out;
        // Filtered by style, so that tests can compare the complete list of remaining labels
        // exactly and not just look for one.
        for (const auto& c : GUI::ToJson())
            if (c["style"] != "GameLabelSpeed" && c["style"] != "GameLabelDist")
                out.push_back(c["text"].get<std::string>());
        return out;
    }
    static bool HudShows(const std::string& text) {
        for (const std::string& t : HudTexts())
            if (t == text) return true;
        return false;
    }
};

TEST_F(Hud, LabelPriorityPauseIntroResultThenTheRest) {
    Config::showGUI = true;
    write->ecrireTopLeft("Go to the town", 0, false);
    write->ecrireLimit(true, "Careful");
    Frame();
    EXPECT_TRUE(HudShows("Go to the town"));
    EXPECT_TRUE(HudShows("Careful"));

    // Nothing is cleared between these steps, so a new label hides the earlier ones and they come
    // back when it goes: pause over intro, intro over result, result over objective and banner.
    write->ecrireMission("Mission  Completed !", 0);
    Frame();
    EXPECT_EQ(HudTexts(), std::vector<std::string>{"Mission  Completed !"});
    write->ecrireIntro("Ready ?", 2);
    Frame();
    EXPECT_EQ(HudTexts(), std::vector<std::string>{"Ready ?"});
    write->ecrirePause();
    Frame();
    EXPECT_EQ(HudTexts(), std::vector<std::string>{"Pause"});
    write->clearPause();
    // Longer than the intro's 2 s, which ends it without a clear call; the result written before
    // it is still there.
    Run(2.1f);
    EXPECT_EQ(HudTexts(), std::vector<std::string>{"Mission  Completed !"}) << "the intro ran out";
    write->Clear();
    Frame();
    EXPECT_TRUE(HudTexts().empty());
}

TEST_F(Hud, ObjectiveSitsTopRightAndHidesWithTheDriverScreen) {
    // Ratios of 1 keep the layout unscaled, so 800 and 12 can be checked as they are.
    Config::WidthRatio = Config::HeightRatio = 1;
    Config::showGUI = true;
    write->ecrireTopLeft("Follow Freddy", 2, false);
    Frame();
    nlohmann::json labels = nlohmann::json::array();
    for (const auto& c : GUI::ToJson())
        if (c["style"] == "GameLabelTopLeft") labels.push_back(c);
    ASSERT_EQ(labels.size(), 1u);
    const auto& r = labels[0]["rect"];
    EXPECT_NEAR(r["x"].get<float>() + r["width"].get<float>(), 800, 0.01);
    EXPECT_FLOAT_EQ(r["y"].get<float>(), 12);
    EXPECT_FLOAT_EQ(labels[0]["color"][1].get<float>(), 0.88f);

    write->ecrireLimit(true, "Careful");
    Config::Step = Config::stepIntroCam;
    Frame();
    EXPECT_EQ(HudTexts(), std::vector<std::string>{"Careful"}) << "only the banner during an intro flight";
    Config::Step = Config::stepInGame;
    write->InstructionMsg("Hello", 0, 0);
    Frame();
    EXPECT_EQ(HudTexts(), std::vector<std::string>{"Careful"}) << "the message box hides the objective";
}

TEST_F(Hud, GaugeLinesOnlyWhileAMissionRuns) {
    Config::showGUI = true;
    Config::currentMISSION = Config::AllMissions[7].get();  // an arrest
    Config::winScore = "30.0";
    write->ecrireTopLeft("Arrest him", 0, false);
    Config::MissionStep = Config::mstepNone;
    Frame();
    EXPECT_FALSE(HudShows("Timeleft : 30.0 sec"));
    // MissionStep is the one thing changed between the two checks, so it alone decides whether the
    // line is drawn.
    Config::MissionStep = Config::mstepInGame;
    Frame();
    EXPECT_TRUE(HudShows("Timeleft : 30.0 sec"));
}

TEST_F(Hud, DamageGaugeFillShrinksTowardsTheRight) {
    Config::showGUI = true;
    Config::ShowCarDamage = true;
    Config::CarDamage = 0.5f;
    Frame();
    // g is 145.92, so the full fill is 145.92 * (0.96484375 - 0.2265625) = 107.73 wide and at
    // damage 0.5 it is 53.865. The right edge is expected at 800 - 33.06 = 766.94, so the loss
    // comes off the left end.
    const float g = 256 * 0.57f;
    EXPECT_NEAR(write->rectTextureFillD.width, (g * 0.96484375f - g * 0.2265625f) * 0.5f, 0.01);
    EXPECT_NEAR(write->rectTextureFillD.x + write->rectTextureFillD.width, 800 - g * 0.2265625f, 0.01);
}

TEST_F(Hud, WrongWayAfterTwoSecondsGoneAboutOneAndAThirdLater) {
    Config::currentMISSION = Config::AllMissions[6].get();  // a race
    GameObject* beacon = GameObject::Create("Beacon");
    write->ecrireTopLeft("Finish the race", 0, true);
    ASSERT_TRUE(write->radarAlert);
    Config::Step = Config::stepInGame;
    Config::showGUI = true;
    car->transform().setPosition(Vector3{0, 0, 0});
    car->transform().setRotation(Quaternion::identity());
    beacon->transform().setPosition(Vector3{0, 0, -100});  // behind the car
    // The 2 s limit is bracketed: no alert after 1.9 s, alert after 2.1 s. Clearing is measured
    // the same way, between 1.2 s and 1.4 s, counted from the moment the beacon is ahead.
    Run(1.9f);
    EXPECT_FALSE(write->activeAlert);
    Run(0.2f);
    EXPECT_TRUE(write->activeAlert);
    EXPECT_TRUE(HudShows("!! Wrong Way !!"));
    beacon->transform().setPosition(Vector3{0, 0, 100});  // ahead again
    Run(1.2f);
    EXPECT_TRUE(write->activeAlert);
    Run(0.2f);
    EXPECT_FALSE(write->activeAlert);
    EXPECT_FALSE(HudShows("!! Wrong Way !!"));
}

TEST_F(Hud, TypewriterStartsAfterItsDelayAndTypesALetterEverySixtyMs) {
    // The arguments are text, time open and delay. Nothing is typed for 0.5 s; at 0.95 s, 0.45 /
    // 0.06 = 7.5 letter times have passed.
    write->InstructionMsg("Hey Mark", 0, 0.5f);
    EXPECT_TRUE(Visible("InstructionCanvas"));
    Run(0.45f);
    EXPECT_EQ(write->InstructionShown(), "");
    Run(0.5f);
    // About 0.45 s of typing: seven letters.
    EXPECT_GE(write->InstructionShown().size(), 5u);
    EXPECT_LE(write->InstructionShown().size(), 8u);
    Run(2);
    EXPECT_EQ(write->InstructionShown(), "Hey Mark");
    EXPECT_TRUE(write->isInstruction) << "time 0 keeps the box open";
    EXPECT_EQ(TextOf("InstructionText"), "Hey Mark");

    // With time 1 and no delay the box closes by itself between 0.9 s and 1.1 s after the message.
    write->InstructionMsg("Bye", 1, 0);
    Run(0.9f);
    EXPECT_TRUE(write->isInstruction);
    Run(0.2f);
    EXPECT_FALSE(write->isInstruction);
    EXPECT_FALSE(Visible("InstructionCanvas"));
}

TEST_F(Hud, ArrowTurnsBesideTheObjective) {
    Config::showGUI = true;
    GameObject* beacon = GameObject::Create("Beacon");
    beacon->transform().setPosition(Vector3{100, 0, 0});
    car->transform().setPosition(Vector3{0, 0, 0});
    car->transform().setRotation(Quaternion::identity());
    write->ecrireTopLeft("Go", 0, true);
    Frame();
    Frame();
    // The car faces +z and the beacon lies at +x, a quarter turn; fabs leaves the sign open.
    EXPECT_NEAR(std::fabs(write->myParam2Point.angleXZ), 90, 0.5);
    EXPECT_NEAR(write->radarRectTopLeft.x, write->labelRectTopLeft.x - 0.9f * 54, 0.01);
    bool arrow = false;
    // The arrow is recognised by its texture name, and a matrix differing from the default one
    // proves it was turned. Were it drawn twice, the last command would decide.
    for (const GUICommand& c : GUI::LastFrame().commands())
        if (c.texture && c.texture->name() == "img/fleche") arrow = !(c.matrix == Matrix4x4{});
    EXPECT_TRUE(arrow) << "the arrow is drawn rotated";
}

}  // namespace
}  // namespace rc::test

#include "engine/core/Renderer.h"
#include "game/missions/Beacon.h"
#include "game/missions/Clignote.h"

namespace rc::test {
namespace {

TEST(Blinking, WarnColourForASecondThenWhiteForSixTenths) {
    ResetGame();
    Runtime rt;
    GameObject* gate = GameObject::Create("Gate");
    auto* r = gate->AddComponent<Renderer>();
    auto* blink = gate->AddComponent<Clignote>();
    blink->colorWarn = Color{1, 0, 0, 1};
    std::vector<std::pair<float, bool>> changes;  // time, warn colour
    bool last = false;
    // 120 frames are 4 s at thirty a second. One blink takes 1 + 0.6 = 1.6 s, so the changes fall
    // near 0, 1, 1.6, 2.6 and 3.2 s, one more than the four asked for.
    for (int i = 0; i < 120; ++i) {
        rt.Frame(kFrame);
        const bool warn = r->color == blink->colorWarn;
        if (i == 0 || warn != last) changes.push_back({Time::time, warn});
        last = warn;
    }
    ASSERT_GE(changes.size(), 4u);
    EXPECT_TRUE(changes[0].second);
    EXPECT_NEAR(changes[1].first - changes[0].first, 1.0f, 0.05f);
    EXPECT_NEAR(changes[2].first - changes[1].first, 0.6f, 0.05f);
    blink->setWarning(false);
    EXPECT_EQ(r->color, Color::white());
    // One step of 2 s is longer than either phase, so a timer left running would have changed the
    // colour by now.
    rt.Frame(2);
    EXPECT_EQ(r->color, Color::white()) << "no blink left pending";
    ResetGame();
}

TEST(BeaconRings, FlowDownAndWrapToTheTop) {
    ResetGame();
    Runtime rt;
    rt.BeginBatch();
    GameObject* beacon = GameObject::Create("Beacon");
    auto* b = beacon->AddComponent<Beacon>();
    b->minY = 0;
    b->maxY = 30;
    b->Speed = 30;
    GameObject* ring = GameObject::Create("Ring", beacon);
    ring->AddComponent<BeaconRing>();
    ring->transform().setLocalPosition(Vector3{0, 20, 0});
    rt.EndBatch();
    for (int i = 0; i < 15; ++i) rt.Frame(kFrame);  // half a second: down 15
    EXPECT_NEAR(ring->transform().localPosition().y, 5, 0.01);
    for (int i = 0; i < 15; ++i) rt.Frame(kFrame);  // below 0, back up by 30
    // 5 - 15 = -10, and adding the range of 30 gives 20: the overshoot is kept, and the ring is
    // not simply put at maxY.
    EXPECT_NEAR(ring->transform().localPosition().y, 20, 0.01);
    ResetGame();
}

}  // namespace
}  // namespace rc::test
