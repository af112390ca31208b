/*
 * Checks the dialogs around a mission: loading, win, pause and the car offer. The first tests call
 * static functions with tables of inputs and expected results; the later ones run the dialogs
 * frame by frame in the MissionScene fixture and read back texts, sprites and saved values. Config
 * and PlayerPrefs are global, so tests set the values they depend on first, and adverts are
 * replaced by counting callbacks in MissionServices.
 */
#include "MissionScene.h"
#include "engine/core/Random.h"
#include "game/missions/CarPopup.h"
#include "game/missions/LoadingMissionGui.h"
#include "game/missions/PauseGui.h"
#include "game/missions/WinGui.h"

namespace rc::test {
namespace {

// The saving rule of a win: only an improvement is written, and it pays 10 a star minus the old count.
TEST(WinSaving, OnlyAnImprovementIsStoredAndPaid) {
    struct Case {
        int before, won, paid, stored;
    };
    // From 1 to 3 stars pays 3 * 10 - 1 = 29, because the old count itself is taken off and not
    // ten times it.
    const Case cases[] = {{0, 3, 30, 3}, {1, 3, 29, 3}, {3, 3, 0, 3}, {3, 2, 0, 3}, {0, 1, 10, 1}, {2, 2, 0, 2}};
    for (const Case& c : cases) {
        ResetGame();
        Config::STARS = 100;
        if (c.before) PlayerPrefs::SetInt("mission_4", c.before);
        const OneMission& m = *Config::AllMissions[3];
        EXPECT_EQ(WinGui::SaveResult(m, c.won), c.paid) << c.before << " -> " << c.won;
        EXPECT_EQ(Config::STARS, 100 + c.paid);
        EXPECT_EQ(PlayerPrefs::GetInt("mission_4", 0), c.stored);
        // This relies on ResetGame removing the "stars" key: the 3 to 3 case comes right after one
        // that wrote it.
        EXPECT_EQ(PlayerPrefs::HasKey("stars"), c.paid > 0) << "an equal or worse win writes nothing";
    }
    ResetGame();
}

TEST(DialogGoals, ThreeStarLinesByMissionKind) {
    ResetGame();
    struct Case {
        int id;
        const char* loading;
        const char* win;
    };
    const Case cases[] = {
        {1, ": Timeleft = 0 sec", ": Damages bar > 70%"},     // meeting without damage option
        {2, ": Max Distance = 25 m", ": Damages bar > 70%"},  // follow
        {3, ": No Cones touched", ": No Cones touched"},      // slalom
        {6, ": No Grass touched", ": Reach 240km/h"},         // fast slalom
        {7, ": Position = 1 ", ": Position = 1 "},            // race: no unit
    };
    for (const Case& c : cases) {
        const OneMission& m = *Config::AllMissions[static_cast<size_t>(c.id - 1)];
        EXPECT_EQ(LoadingMissionGui::GoalLine3(m), c.loading) << c.id;
        EXPECT_EQ(WinGui::GoalLine3(m), c.win) << c.id;
    }
    ResetGame();
}

TEST(CarPopupOffer, BestAffordableCarAndNeverCarFive) {
    // Pairs sit on both sides of several thresholds: 15 stars offer nothing and 16 offer car 1.
    // Between 90 and 101 stars the answer goes from 4 straight to 6, leaving out 5.
    const std::pair<int, int> cases[] = {{15, 0}, {16, 1}, {40, 1},  {41, 2},  {66, 3},  {80, 3},
                                         {81, 4}, {90, 4}, {101, 6}, {151, 7}, {201, 8}, {250, 8}};
    for (auto [stars, car] : cases) EXPECT_EQ(CarPopup::CarForStars(stars), car) << stars;
}

TEST(LoadingCaption, DotsGoUpAndDown) {
    const char* expected[] = {"LOADING", "LOADING.", "LOADING..", "LOADING...", "LOADING..", "LOADING."};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(LoadingMissionGui::LoadingText(0, i), expected[i]);
    EXPECT_STREQ(LoadingMissionGui::LoadingText(1, 3), "REFUEL...");
}

using Dialogs = MissionScene;

TEST_F(Dialogs, LoadingCaptionAnimatesEveryFifthOfASecond) {
    PlaceCar(Vector3{100, 0, 0});
    EnterMarker(m1);
    Run(1.5f);
    std::vector<std::string> seen;
    for (int i = 0; i < 60; ++i) {
        Frame();
        const std::string t = TextOf("Loading");
        // A caption is stored when it differs from the last one, so the list shows the order of
        // captions however many frames each one lasts.
        if (seen.empty() || seen.back() != t) seen.push_back(t);
    }
    // ASSERT and not EXPECT, since begin() + 7 below would run past the end of a shorter list.
    // Seven entries are one full cycle of six and the return to its start.
    ASSERT_GE(seen.size(), 7u);
    const std::vector<std::string> firstSeven(seen.begin(), seen.begin() + 7);
    const std::vector<std::string> expected = {"LOADING",   "LOADING.", "LOADING..", "LOADING...",
                                               "LOADING..", "LOADING.", "LOADING"};
    EXPECT_EQ(firstSeven, expected);
}

TEST_F(Dialogs, SavedStarsShowOnTheLoadingDialog) {
    PlayerPrefs::SetInt("mission_1", 2);
    PlaceCar(Vector3{100, 0, 0});
    EnterMarker(m1);
    Run(1.6f);
    auto* gui = GameObject::Find("LoadingMissionBox")->GetComponent<LoadingMissionGui>();
    EXPECT_EQ(gui->Star1->sprite, gui->StarOn);
    EXPECT_EQ(gui->Star2->sprite, gui->StarOn);
    EXPECT_EQ(gui->Star3->sprite, gui->StarOff);
}

TEST_F(Dialogs, WinStarsGrowAndTurnForOneSecond) {
    StartMission1();
    Config::winNbStar = 2;
    manager->WinMission();
    Run(1.1f);
    auto* win = GameObject::Find("WinBox")->GetComponent<WinGui>();
    EXPECT_EQ(win->Star1->transform()->localScale().x, 0) << "stars start at scale 0";
    EXPECT_EQ(win->Star3->sprite, win->StarOff);
    Run(0.9f);  // the stars start 0.5 s after the dialog
    // The clock now stands 2.0 s after the win. A scale of 0.5 means half of the one-second growth
    // is done, so it began at about 1.5 s and must be over at 2.6 s.
    EXPECT_EQ(win->StepDraw, 1);
    EXPECT_NEAR(win->Star1->transform()->localScale().x, 0.5f, 0.07f);
    Run(0.6f);
    EXPECT_EQ(win->StepDraw, 0);
    // The end values are compared exactly, so the animation has to finish on them and not merely
    // come close.
    EXPECT_EQ(win->Star1->transform()->localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(win->Star1->transform()->localRotation(), Quaternion::identity());
}

TEST_F(Dialogs, WinAdvertPacing) {
    int loads = 0, shows = 0;
    bool loading = false;
    MissionServices::LoadInterstitial = [&](bool show, bool) { loads += show ? 1 : 0; };
    MissionServices::ShowInterstitial = [&](bool) { ++shows; };
    MissionServices::IntIsLoading = [&] { return loading; };
    // With PubHz at 2 the second win is due an advert. While nothing is loading the count stays at
    // 1, so the next win is still due.
    Config::PubHz = 2;
    auto* win = GameObject::Find("WinBox")->GetComponent<WinGui>();
    win->ShowWinDialog();  // count 0: preload only
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Config::nbMissionJouer, 1);
    win->ShowWinDialog();  // count 1, nothing loading: preload, the count stays
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(Config::nbMissionJouer, 1);
    loading = true;
    win->ShowWinDialog();  // count 1, one loading: shown
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(Config::nbMissionJouer, 2);
}

TEST_F(Dialogs, RefuelAdvertPacing) {
    int loads = 0, shows = 0;
    bool loading = false;
    MissionServices::LoadInterstitial = [&](bool, bool) { ++loads; };
    MissionServices::ShowInterstitial = [&](bool) { ++shows; };
    MissionServices::IntIsLoading = [&] { return loading; };
    auto* gui = GameObject::Find("LoadingMissionBox")->GetComponent<LoadingMissionGui>();
    // Here the advert falls due at count 2, not 1: the call at 1 preloads and moves on, the call
    // at 2 preloads and stays until something is loading, then shows and goes to 3.
    Config::nbMissionRefuel = 1;
    gui->ShowInt();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Config::nbMissionRefuel, 2);
    gui->ShowInt();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(Config::nbMissionRefuel, 2);
    loading = true;
    gui->ShowInt();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(Config::nbMissionRefuel, 3);
}

TEST_F(Dialogs, PauseByStep) {
    auto* pause = GameObject::Find("PauseBox")->GetComponent<PauseGui>();
    struct Case {
        int step;
        bool opens, audioPaused;
    };
    // Three groups: the dialog opens and stops sound and time; steps 2 and 6 pause the sound
    // without opening it; steps 8 to 10 change nothing.
    const Case cases[] = {{0, true, true},  {1, true, true},  {4, true, true},   {5, true, true},   {7, true, true},
                          {2, false, true}, {6, false, true}, {8, false, false}, {9, false, false}, {10, false, false}};
    for (const Case& c : cases) {
        Config::Step = c.step;
        // Reset for each case, because steps 2 and 6 leave the sound paused and skip the resume
        // below.
        AudioListener::pause = false;
        Time::timeScale = 1;
        pause->askForPause();
        Frame();
        EXPECT_EQ(Config::Step == Config::stepPause, c.opens) << c.step;
        EXPECT_EQ(Visible("PauseUI"), c.opens) << c.step;
        EXPECT_EQ(AudioListener::pause, c.audioPaused) << c.step;
        EXPECT_EQ(Time::timeScale, c.opens ? 0.0f : 1.0f) << c.step;
        if (!c.opens) continue;
        EXPECT_TRUE(HudShows("Pause"));
        pause->onClick_Resume();
        Frame();
        EXPECT_EQ(Config::Step, c.step == 7 ? 0 : c.step) << "an intro flight resumes as a fresh wait";
        EXPECT_FALSE(Visible("PauseUI"));
        EXPECT_EQ(Time::timeScale, 1.0f);
        EXPECT_FALSE(AudioListener::pause);
    }
}

TEST_F(Dialogs, PauseDuringAMissionOffersTheAbort) {
    StartMission1();
    Config::Step = Config::stepInGame;
    GameObject::Find("PauseBox")->GetComponent<PauseGui>()->askForPause();
    Frame();
    EXPECT_TRUE(HudShows("Pause : Mission 1"));
    EXPECT_EQ(TextOf("BtRespawnText"), "Abort Mission");
    EXPECT_TRUE(PlayerPrefs::HasKey("distancekm")) << "showing the pause dialog saves the odometer";
    ASSERT_TRUE(Press("BtRespawn"));
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(Config::MissionStep, Config::mstepNone);
    EXPECT_EQ(car->transform().position(), m1->ReSpawn->transform().position());
    Frame();
    EXPECT_EQ(GameObject::Find("M1-prefab"), nullptr);
}

TEST_F(Dialogs, ControlAndQualityChoicesAreStored) {
    auto* pause = GameObject::Find("PauseBox")->GetComponent<PauseGui>();
    // Starts outside the levels 0, 0.5 and 1 expected below, so a callback that was not called
    // shows up.
    float applied = -1;
    pause->setQuality = [&](float v) { applied = v; };
    Config::Step = Config::stepInGame;
    pause->askForPause();
    Frame();
    EXPECT_EQ(TextOf("textControl"), "Control : Gyro") << "the dialog shows the scheme in use";
    EXPECT_EQ(TextOf("textQuality"), "Quality : Normal");
    ASSERT_TRUE(Press("BtCtrlWheel"));
    EXPECT_EQ(Config::PadMode, 2);
    EXPECT_EQ(PlayerPrefs::GetInt("pad", -1), 2);
    EXPECT_EQ(pause->imgCtrlWheel->sprite, pause->ctrlWheel1);
    EXPECT_EQ(pause->imgCtrlButton->sprite, pause->ctrlButton2);
    struct Case {
        float v;
        int quality;
        float level;
        const char* text;
    };
    // The slider snaps to three choices: 0.2, 0.5 and 0.9 are stored as -1, 0 and 1 and handed to
    // setQuality as 0, 0.5 and 1. The default 99 below tells an unsaved value from these.
    const Case cases[] = {
        {0.2f, -1, 0, "Quality : Low"}, {0.5f, 0, 0.5f, "Quality : Normal"}, {0.9f, 1, 1, "Quality : High"}};
    for (const Case& c : cases) {
        pause->sliderQuality->setValue(c.v);
        EXPECT_EQ(Config::Quality, c.quality);
        EXPECT_EQ(applied, c.level);
        EXPECT_EQ(PlayerPrefs::GetInt("quality", 99), c.quality);
        Frame();
        EXPECT_EQ(TextOf("textQuality"), c.text);
    }
}

TEST_F(Dialogs, CarPopupAfterContinueHalfTheTime) {
    int opened = 0;
    auto* pop = GameObject::Find("CarPopup")->GetComponent<CarPopup>();
    for (int i = 0; i < 40; ++i) {
        // Closed first, so activeSelf() tells what this call did and not an earlier one.
        pop->HidePopUP();
        Config::STARS = 90;
        pop->CheckMoney();
        EXPECT_EQ(pop->car, 4);
        opened += pop->popUpCanvas->activeSelf() ? 1 : 0;
    }
    // The popup opens by chance, so the limits are wide: 6 to 34 of 40 pass where about 20 are
    // expected. The car is chosen whether or not it opens.
    EXPECT_GT(opened, 5);
    EXPECT_LT(opened, 35);
    pop->HidePopUP();
    Config::STARS = 15;
    // Cleared by hand, since the loop left car at 4 and 15 stars lie below the first threshold of
    // 16.
    pop->car = 0;
    pop->CheckMoney();
    EXPECT_EQ(pop->car, 0);
    EXPECT_FALSE(pop->popUpCanvas->activeSelf());
}

}  // namespace
}  // namespace rc::test
