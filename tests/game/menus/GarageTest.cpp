/*
 * Plays through the garage scene headless and checks what is shown and what is stored: locks and
 * their panels, buying with stars, paging, camera drift, painting and leaving. Where a test needs
 * saved values it writes PlayerPrefs before NewProcess(), then opens the scene and lets frames
 * pass before reading CamGarage fields, texts or preferences. Preferences and the fixture's clocks
 * run on through NewProcess(), while Config is reset, so the order of setup matters. Car numbers
 * are 1-based in Config and PlayerPrefs, but currentCar and the car list are 0-based.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/core/Toast.h"
#include "game/menus/CarInfo.h"
#include "game/menus/ColorWheel.h"
#include "game/menus/MenuFixture.h"

#include "CommitCutoff.h"

using namespace rc;
using rc::testing::MenuFixture;

namespace {

// Cars of the lineup by number (1-based), as the garage scene lists them.
constexpr int kFree = 1, kTwelveStars = 2, kOneDay = 4, kAllMissions = 6, kNextVersion = 8;

class GarageTest : public MenuFixture {
protected:
    // NeedCar is set after the scene is built and before its first frame; 0 asks for no car in
    // particular. The returned pointer belongs to the loaded scene, so fetch a new one after
    // another Open() or NewProcess().
    CamGarage* OpenGarage(int needCar = 0) {
        Open("Garage");
        Config::NeedCar = needCar;
        Frames(1);
        return Garage();
    }
    std::string Text(const char* object) const {
        auto* t = Find<ui::Text>(object);
        return t ? t->text : "<none>";
    }
    // A drag with the first finger from `from`, in `steps` moves of `step` pixels each.
    void Drag(Vector2 from, Vector2 step, int steps) {
        // Each event gets a frame of its own, so a drag lasts steps + 2 frames: press, moves,
        // release. With 5 steps that is 7 frames, and the drift check on the "<" button counts on
        // it.
        Input::sink().TouchEvent(0, TouchPhase::Began, from);
        Frames(1);
        Vector2 p = from;
        for (int i = 0; i < steps; ++i) {
            p += step;
            Input::sink().TouchEvent(0, TouchPhase::Moved, p);
            Frames(1);
        }
        Input::sink().TouchEvent(0, TouchPhase::Ended, p);
        Frames(1);
    }
};

TEST_F(GarageTest, FirstVisitIsWrittenOnce) {
    EXPECT_FALSE(PlayerPrefs::HasKey("secfirstlaunch"));
    const double first = since2010;
    CamGarage* g = OpenGarage();
    EXPECT_NEAR(g->TimeFirstLaunch, first, 0.1);
    const std::string stored = PlayerPrefs::GetString("secfirstlaunch");
    EXPECT_NEAR(std::stod(stored), first, 0.01);
    since2010 += 5000;
    NewProcess();
    g = OpenGarage();
    EXPECT_EQ(PlayerPrefs::GetString("secfirstlaunch"), stored);
    EXPECT_NEAR(g->TimeFirstLaunch, first, 0.01);
}

TEST_F(GarageTest, TimeLockCountsDownAndOpensAfterADay) {
    const double firstVisit = since2010;
    OpenGarage(kFree);  // the first visit starts the clock
    Seconds(0.5f);
    NewProcess();
    CamGarage* g = OpenGarage(kOneDay);
    EXPECT_EQ(g->currentCar, kOneDay - 1);
    EXPECT_TRUE(g->CalculUnlockTime);
    EXPECT_FALSE(Shown("LockTime"));  // the panel follows a moment later
    // 17 frames have passed since the first visit and 6 more follow: about 0.77 s of the day are
    // gone, 86399.2 s are left, and the fraction is cut off. Another 60 frames leave about 86397.2
    // s, hence 57.
    Seconds(0.2f);
    EXPECT_TRUE(Shown("LockTime"));
    EXPECT_EQ(Text("TimeUnlock"), "23h 59m 59s");
    Seconds(2);
    EXPECT_EQ(Text("TimeUnlock"), "23h 59m 57s");
    EXPECT_NE(Config::CAR, kOneDay);
    EXPECT_FALSE(Click("BtBuyStars"));

    since2010 = firstVisit + 86399.5;  // half a second short of a day
    NewProcess();
    g = OpenGarage(kOneDay);
    // Opening and waiting take 10 frames, a third of a second, so the clock stays below 86400; a
    // wait of more than half a second would cross the day.
    Seconds(0.3f);
    EXPECT_TRUE(Shown("LockTime"));
    since2010 = firstVisit + 86400.5;
    NewProcess();
    g = OpenGarage(kOneDay);
    Seconds(0.3f);
    EXPECT_FALSE(g->CalculUnlockTime);
    EXPECT_FALSE(Shown("LockTime"));
    EXPECT_EQ(Config::CAR, kOneDay);
    EXPECT_EQ(PlayerPrefs::GetInt("car"), kOneDay);
}

TEST(CountdownTest, Format) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Hours run past 24 instead of becoming days, and the fraction is dropped, not rounded:
    // 86399.6 stays at 59 seconds. A negative remainder keeps its sign in front of two digits,
    // -05, where printf's %02d would give -5.
    const Case cases[] = {{50 * 3600 + 7 * 60 + 3, "50h 07m 03s"}, {86399.6, "23h 59m 59s"}, {0, "0h 00m 00s"},
                          {59, "0h 00m 59s"},                      {-5, "0h 00m -05s"},       {3600, "1h 00m 00s"}};
    for (const Case& c : cases) EXPECT_EQ(CamGarage::FormatCountdown(c.seconds), c.text) << c.seconds;
}

TEST_F(GarageTest, LockPanelsInRuleOrder) {
    struct Case {
        int car;
        const char* panel;  // null: unlocked and selected
    };
    const Case cases[] = {{kFree, nullptr},
                          {kTwelveStars, "LockStars"},
                          {kOneDay, "LockTime"},
                          {kAllMissions, "LockMission"},
                          {kNextVersion, "LockDate"}};
    for (const Case& c : cases) {
        PlayerPrefs::DeleteAll();
        NewProcess();
        OpenGarage(c.car);
        Seconds(0.3f);
        // All four panels are checked, so none but the expected one may show. The && keeps
        // std::string from being built from a null panel.
        for (const char* p : {"LockStars", "LockTime", "LockMission", "LockDate"})
            EXPECT_EQ(Shown(p), c.panel && std::string(c.panel) == p) << c.car << " " << p;
        EXPECT_EQ(Config::CAR == c.car, c.panel == nullptr) << c.car;
    }
    // All missions done in this run opens the mission car; nothing opens the next version's.
    Config::allMissionsCompleted = true;
    // Opened again in the same run, because NewProcess() would call Config::Reset() on the flag
    // just set.
    Open("Garage");
    Config::NeedCar = kAllMissions;
    Seconds(0.3f);
    EXPECT_FALSE(Shown("LockMission"));
    EXPECT_EQ(Config::CAR, kAllMissions);
    EXPECT_EQ(Text("StarPrice"), "<none>");
}

// A crash after any number of the visit's commits: the car comes back owned, paid for and
// selected, or none of these.
TEST_F(GarageTest, BuyingSurvivesACrashWholeOrNotAtAll) {
    const std::filesystem::path file = dir / "prefs.sqlite";
    // One visit that buys the second car, its commits cut off after `allowed`; returns how many
    // the visit made.
    auto visit = [&](int allowed) {
        // SQLite keeps its write-ahead log and shared-memory index beside the database; a leftover
        // log could carry commits of the previous round into this one.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
        EXPECT_TRUE(PlayerPrefs::Open(file));
        // Saved before the cutoff exists, so the starting balance is neither counted nor cut off:
        // with 0 commits allowed the file still holds 12 stars.
        PlayerPrefs::SetInt("stars", 12);
        EXPECT_TRUE(PlayerPrefs::Save());
        rc::test::CommitCutoff cut(allowed);
        EXPECT_TRUE(PlayerPrefs::Open(file));
        NewProcess();
        OpenGarage(kTwelveStars);
        Seconds(0.3f);
        EXPECT_TRUE(Click("BtBuyStars"));
        EXPECT_EQ(Config::CAR, kTwelveStars);
        // Closing first lets a write made on closing enter the count. The cutoff object dies with
        // this call, so the checks below open the file without it.
        PlayerPrefs::Close();
        return cut.committed();
    };
    // The limit of 1000 is meant to let the whole visit through and so tell how many cut points
    // there are. If it made 3 commits, rounds 0, 1 and 2 must leave 12 stars and the old car, and
    // round 3 must leave 0 stars and the new one.
    const int commits = visit(1000);
    ASSERT_GT(commits, 0);
    for (int allowed = 0; allowed <= commits; ++allowed) {
        SCOPED_TRACE("commits let through: " + std::to_string(allowed) + " of " + std::to_string(commits));
        visit(allowed);
        ASSERT_TRUE(PlayerPrefs::Open(file));
        const bool owned = PlayerPrefs::GetInt("iap-gravelhawk", 0) == 1;
        // The default of -1 matches neither outcome, so a lost balance fails; a missing "car"
        // counts as the first car, the state without a purchase.
        EXPECT_EQ(PlayerPrefs::GetInt("stars", -1), owned ? 0 : 12);
        EXPECT_EQ(PlayerPrefs::GetInt("car", 1) == kTwelveStars, owned);
        EXPECT_EQ(owned, allowed == commits) << "the purchase is the visit's last commit";
        PlayerPrefs::Close();
    }
}

TEST_F(GarageTest, BuyingWithExactlyThePriceLeavesNothing) {
    PlayerPrefs::SetInt("stars", 11);
    NewProcess();
    OpenGarage(kTwelveStars);
    Seconds(0.3f);
    EXPECT_EQ(Text("StarPrice"), "or 12,000");
    EXPECT_EQ(Find<TextMesh>("StarBalance")->text, "11,000");
    ASSERT_TRUE(Click("BtBuyStars"));
    EXPECT_TRUE(Shown("Toast"));
    EXPECT_EQ(Text("ToastText"), "Not enough Stars");
    EXPECT_EQ(Config::STARS, 11);
    EXPECT_FALSE(PlayerPrefs::HasKey("iap-gravelhawk"));

    // Set in the running scene without reopening it, so the button has to compare with the current
    // balance: 12 against a price of 12 is enough.
    Config::STARS = 12;
    ASSERT_TRUE(Click("BtBuyStars"));
    EXPECT_EQ(Config::STARS, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("stars", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("iap-gravelhawk"), 1);
    EXPECT_EQ(Config::CAR, kTwelveStars);
    EXPECT_EQ(PlayerPrefs::GetInt("car"), kTwelveStars);
    EXPECT_FALSE(Shown("LockStars"));
    EXPECT_EQ(Find<TextMesh>("StarBalance")->text, "$0");
    // Owned from now on.
    Open("Garage");
    // No stars are left by now, so the hidden panel can only come from owning the car.
    Config::NeedCar = kTwelveStars;
    Seconds(0.3f);
    EXPECT_FALSE(Shown("LockStars"));
}

TEST_F(GarageTest, OpensOnTheNeededCarElseTheSelectedOne) {
    struct Case {
        int needCar, car, shown;
    };
    const Case cases[] = {{3, 1, 3}, {3, 5, 3}, {0, 5, 5}, {0, 1, 1}};
    for (const Case& c : cases) {
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("car", c.car);
        NewProcess();
        CamGarage* g = OpenGarage(c.needCar);
        EXPECT_EQ(g->currentCar, c.shown - 1) << c.needCar << " " << c.car;
        for (int i = 0; i < static_cast<int>(g->allCars.size()); ++i) {
            EXPECT_EQ(g->allCars[static_cast<size_t>(i)]->activeSelf(), i == c.shown - 1);
            EXPECT_EQ(g->allPoints[static_cast<size_t>(i)]->sprite, i == c.shown - 1 ? g->pointOn : g->pointOff);
        }
    }
}

TEST_F(GarageTest, PagingScalesBetweenCarsAndStopsAtTheEnds) {
    CamGarage* g = OpenGarage(kFree);
    ASSERT_TRUE(Click("BtPrevious"));
    EXPECT_EQ(g->currentCar, 0);
    EXPECT_EQ(g->carStep, 0);
    ASSERT_TRUE(Click("BtNext"));
    ASSERT_TRUE(Click("BtNext"));  // ignored: a transition runs
    EXPECT_EQ(g->currentCar, 1);
    EXPECT_EQ(g->carStep, 2);
    GameObject* oldCar = g->allCars[0].get();
    GameObject* newCar = g->allCars[1].get();
    EXPECT_EQ(newCar->transform().localScale().x, 0.0f);
    Frames(2);  // 0.67 of the clock: the old car gone small, the new one growing
    // The clock runs 10 a second, so two frames give 0.667: the old car shrinks as 1 - clock to
    // 0.333, the new one grows as clock - 0.5 to 0.167. At that rate it is full size at 1.5, which
    // the fifth frame (1.667) passes.
    EXPECT_NEAR(oldCar->transform().localScale().x, 1 - 20.0f / 30, 1e-3f);
    EXPECT_NEAR(newCar->transform().localScale().x, 20.0f / 30 - 0.5f, 1e-3f);
    Frames(3);
    EXPECT_EQ(g->carStep, 0);
    EXPECT_FALSE(oldCar->activeSelf());
    EXPECT_EQ(newCar->transform().localScale().x, 1.0f);
    EXPECT_EQ(Text("CarName"), "Gravel Hawk");
    // Six frames are enough for a transition, so a press is not lost to a running one: from index
    // 1, six presses reach 7 and the other four change nothing.
    for (int i = 0; i < 10; ++i) {
        Click("BtNext");
        Frames(6);
    }
    EXPECT_EQ(g->currentCar, 7);
}

TEST_F(GarageTest, DriftFollowsTheLastHorizontalDrag) {
    CamGarage* g = OpenGarage(kFree);
    const Vector2 centre{640, 360};
    struct Case {
        Vector2 step;
        int sens;
    };
    // The cases share one scene and their order matters: a purely vertical drag keeps the
    // direction of the case before it, so {0, 6} gives -1 after the leftward drag and {0, -6}
    // gives 1 after {6, 3}.
    const Case cases[] = {{{6, 0}, 1}, {{-6, 0}, -1}, {{0, 6}, -1}, {{6, 3}, 1}, {{0, -6}, 1}};
    for (const Case& c : cases) {
        Drag(centre, c.step, 5);
        EXPECT_EQ(g->lastSens, c.sens) << c.step.x << "," << c.step.y;
        EXPECT_TRUE(g->isRetourAngleNormal);
        const float yaw = g->rotateView.y;
        Seconds(1);
        EXPECT_NEAR(g->rotateView.y - yaw, 10.0f * static_cast<float>(c.sens), 0.5f);
        EXPECT_GE(g->rotateView.x, -10.0f);
        EXPECT_LE(g->rotateView.x, 15.0f);
    }
    // The camera keeps its distance and looks at the stage's target.
    GameObject* cam = GameObject::Find("Main Camera");
    EXPECT_NEAR((cam->transform().position() - g->Target).magnitude(), 5.6f, 1e-3f);
    // A drag that starts on a button does not turn the camera.
    const float yaw = g->rotateView.y;
    // The button's y is 245 * 1.5 = 367.5 from the top, while touches count from the bottom, hence
    // 352.5. The last case left the drift at +1, so the 7 frames of this drag turn the view by 10
    // * 7 / 30 = 2.33 degrees and the finger adds nothing.
    Drag({50, 720 - 245 * 1.5f}, {8, 0}, 5);  // on "<"
    EXPECT_NEAR(g->rotateView.y, yaw + 10.0f * 7 * kFrame, 0.3f);
}

TEST_F(GarageTest, ColourPicksClampToTheWheel) {
    CamGarage* g = OpenGarage(kFree);
    const float r = g->sizeColorPickBigDIV2;
    const Vector2 c{1280 - g->paddingColorPick - r, 720 - g->paddingColorPick - r};
    struct Case {
        Vector2 offset;
        Vector2 pixel;
    };
    // The offset is clamped by its length to 0.98 of the radius, keeping its direction, then
    // mapped from -1..1 to 0..280. Straight right gives 1.98 / 2 * 280 = 277.2, so 277; on the
    // diagonal each axis gets 0.98 * 0.707 = 0.693, so 237.
    const float diag = std::round((0.98f * std::sqrt(0.5f) + 1) / 2 * 280);
    const Case cases[] = {
        {{0, 0}, {140, 140}},          {{r * 0.5f, 0}, {210, 140}},      {{r * 3, 0}, {277, 140}},
        {{-r * 3, 0}, {3, 140}},       {{0, -r * 10}, {140, 3}},          {{r * 2, r * 2}, {diag, diag}},
    };
    for (const Case& k : cases) {
        const Vector2 px = g->ColorPickPixel({c.x + k.offset.x, c.y + k.offset.y});
        EXPECT_EQ(px.x, k.pixel.x) << k.offset.x << "," << k.offset.y;
        EXPECT_EQ(px.y, k.pixel.y) << k.offset.x << "," << k.offset.y;
    }
    ASSERT_GE(g->txtColorPick->width(), 281);
    ASSERT_GE(g->txtColorPick->height(), 281);
}

TEST_F(GarageTest, PaintingIsSavedPerCarAndGlobally) {
    CamGarage* g = OpenGarage(kFree);
    EXPECT_TRUE(g->guiColorPickShown);
    // Start in the small wheel, then drag far to the right of the enlarged one: the wheel's edge.
    const Rect small = g->guiColorPick;
    const Vector2 start{small.center().x, 720 - small.center().y};
    Input::sink().TouchEvent(0, TouchPhase::Began, start);
    Frames(1);
    EXPECT_TRUE(g->colorPickActive);
    EXPECT_GT(g->guiColorPick.width, small.width);
    const float yaw = g->rotateView.y;
    // The rectangle has grown, so its current centre is used; staying on the middle row makes the
    // clamped pick exactly (277, 140).
    Input::sink().TouchEvent(0, TouchPhase::Moved, {1279, 720 - g->guiColorPick.center().y});
    Frames(1);
    Input::sink().TouchEvent(0, TouchPhase::Ended, {1279, 720 - g->guiColorPick.center().y});
    Frames(1);
    EXPECT_FALSE(g->colorPickActive);
    EXPECT_EQ(g->guiColorPick, small);
    EXPECT_FALSE(g->leftClick);
    EXPECT_NEAR(g->rotateView.y, yaw + 10.0f * 2 * kFrame, 0.01f);  // only the drift moved it

    const Color picked = g->txtColorPick->GetPixel(277, 140);
    EXPECT_NEAR(picked.r, 1.0f, 0.01f);  // red sits at the right of the wheel
    EXPECT_LT(picked.g, 0.1f);
    EXPECT_EQ(Config::COLORCAR, picked);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("color-dustrunner-r"), picked.r);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("color-dustrunner-g"), picked.g);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("color-g"), picked.g);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("color-b"), picked.b);

    // The paint comes back on the next visit; an unpainted car keeps its own colour.
    NewProcess();
    g = OpenGarage(kFree);
    EXPECT_EQ(g->Info(0)->MainTexture->material.color, Color(picked.r, picked.g, picked.b, 1));
    // The shared "color-" keys are stored by now too, and they must not tint a car that has no
    // paint of its own.
    EXPECT_EQ(g->Info(1)->MainTexture->material.color, g->Info(1)->defaultColor);
}

TEST_F(GarageTest, LeavingCarriesTheMusicAndGoesWhereAsked) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case& c : {Case{"BtBack", "Menu"}, Case{"BtPlay", "FreeFlight"}}) {
        NewProcess();
        // Set after NewProcess(), which resets Config, and before the scene opens: the music
        // starts at 4 and the garage hands on about 5 a second later.
        Config::AudioTime = 4;
        OpenGarage(kFree);
        Seconds(1);
        ASSERT_TRUE(Click(c.button));
        Frames(1);
        EXPECT_EQ(SceneManager::GetActiveSceneName(), c.scene);
        EXPECT_NEAR(Config::AudioTime, 5.0f, 0.1f);
    }
    NewProcess();
    OpenGarage(kFree);
    PressKey(Key::Escape);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Menu");
}

TEST(ColorWheelTest, HueAroundSaturationOutward) {
    const TexturePtr wheel = ColorWheel::Make();
    ASSERT_EQ(wheel->width(), 281);
    // The side of 281 is odd, so (140, 140) is a true centre pixel, with saturation 0 and
    // therefore white. The corner lies 198 pixels away, outside the radius of 140; the two points
    // near the rim are 138 away, almost fully saturated.
    const Color centre = wheel->GetPixel(140, 140);
    EXPECT_NEAR(centre.r, 1, 0.01f);
    EXPECT_NEAR(centre.g, 1, 0.01f);
    EXPECT_NEAR(centre.b, 1, 0.01f);
    EXPECT_EQ(wheel->GetPixel(0, 0).a, 0.0f);  // outside the circle
    const Color top = wheel->GetPixel(140, 2);  // a quarter turn: yellow-green
    EXPECT_GT(top.g, 0.9f);
    EXPECT_LT(top.b, 0.1f);
    const Color left = wheel->GetPixel(2, 140);  // half a turn: cyan
    EXPECT_LT(left.r, 0.1f);
    EXPECT_GT(left.b, 0.9f);
}

}  // namespace
