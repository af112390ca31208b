/*
 * Takes the menu scene through its pages and checks what they show, where the back key leads, and
 * what reaches Config, PlayerPrefs and the next scene. Tests change page with Menu46::SelectUi()
 * or a click, run frames where the result needs time, then compare StepDraw and the visible
 * objects. Saved values go into PlayerPrefs before NewProcess(), so that the new run starts with
 * them. Loading a scene replaces the Menu46 object, so Menu() is asked again afterwards. Two tests
 * at the end run turning components on a bare Runtime without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/menus/CreditText.h"
#include "game/menus/RotateHeliMenu.h"
#include "game/menus/RotateYMenu.h"
#include "engine/gui/GUI.h"
#include "game/menus/MenuFixture.h"

using namespace rc;
using rc::testing::MenuFixture;

namespace {

// ShownPanels() reports in this order and the expected lists are compared as whole vectors, so
// those lists have to follow any change of order here.
const char* const kPanels[] = {"uiMenu",       "uiOption",    "uiAbout",     "uiPub",     "uiPubOvo",
                               "uiPubQuit",    "uiPubQuitYN", "uiPubQuitYNR", "uiLoading", "uiAds"};

class MenuTest : public MenuFixture {
protected:
    Menu46* OpenMenu() {
        Open("Menu");
        Frames(1);
        return Menu();
    }
    std::vector<std::string> ShownPanels() const {
        std::vector<std::string> shown;
        for (const char* p : kPanels)
            if (Shown(p)) shown.emplace_back(p);
        return shown;
    }
};

// Recorded calls of the advert adapter, with an interstitial that may or may not be loaded.
struct FakeAdapter final : MenuAdAdapter {
    bool loaded = false;
    int requests = 0, shows = 0;
    bool isAdMini() const override { return false; }
    void showAdmob() override {}
    void hideAd() override {}
    void pauseAd() override {}
    void resumeAd() override {}
    bool isInterstitialLoaded() const override { return loaded; }
    void requestInterstitial() override { ++requests; }
    void showInterstitial() override { ++shows; }
};

TEST_F(MenuTest, EachPageShowsItsPanelsAndBackground) {
    Menu46* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* page;
        std::vector<std::string> panels;
        bool car;
        bool background1;
    };
    const std::vector<Case> cases = {
        {"Menu", {"uiMenu"}, true, true},
        {"Option", {"uiOption"}, false, false},
        {"About", {"uiAbout"}, false, false},
        {"Pub", {"uiPub", "uiPubOvo"}, false, false},
        {"Quit", {"uiPub", "uiPubQuit", "uiPubQuitYN"}, false, false},
        {"Loading", {"uiLoading"}, false, false},
        {"Ads", {"uiAds"}, false, true},
        {"None", {}, false, true},
        {"Nowhere", {}, false, true},
    };
    for (const Case& c : cases) {
        // Each page is entered from the menu, so a menu panel that fails to hide shows up as an
        // extra. An unknown name such as "Nowhere" hides all the listed panels and is still kept
        // in StepDraw.
        menu->SelectUi("Menu");
        menu->SelectUi(c.page);
        EXPECT_EQ(ShownPanels(), c.panels) << c.page;
        EXPECT_EQ(Shown("Player"), c.car) << c.page;
        EXPECT_EQ(menu->background->sprite == menu->background1, c.background1) << c.page;
        EXPECT_EQ(menu->StepDraw, c.page);
    }
}

TEST_F(MenuTest, BackKeyByPage) {
    struct Case {
        const char* page;
        const char* after;
    };
    // Menu and Ads lead to the quit question, the others to Menu. Quit is among the others, so
    // pressing back twice on the menu ends where it began and does not leave the game.
    const Case cases[] = {{"Menu", "Quit"},  {"Ads", "Quit"},  {"Option", "Menu"},
                          {"About", "Menu"}, {"Pub", "Menu"},  {"Quit", "Menu"}};
    Menu46* menu = OpenMenu();
    for (const Case& c : cases) {
        menu->SelectUi(c.page);
        PressKey(Key::Escape);
        EXPECT_EQ(menu->StepDraw, c.after) << c.page;
    }
}

TEST_F(MenuTest, BackKeyOnTheLoadingPageAbandonsTheLoad) {
    OpenMenu();
    ASSERT_TRUE(Click("BtPlay"));
    Seconds(1);
    EXPECT_EQ(Menu()->StepDraw, "Loading");
    PressKey(Key::Escape);
    Seconds(1);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Menu");
    // One build from OpenMenu() and one after the back key: abandoning a load builds the menu
    // scene again, so a Menu46 pointer from before it is dead.
    EXPECT_EQ(menuBuilds, 2);
    EXPECT_EQ(worldBuilds, 0);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Menu()->StepDraw, "Menu");
    // A new load after the abandoned one still reaches the world.
    ASSERT_TRUE(Click("BtPlay"));
    Seconds(4.5f);
    ASSERT_TRUE(Click("BtGo"));
    Frames(3);
    EXPECT_EQ(worldBuilds, 1);
}

TEST_F(MenuTest, GoButtonNeverBeforeTheMinimumWaitAndThenEntersTheWorld) {
    // Loads that finish at once, in a third of a second, and long after the minimum wait.
    for (int loadFrames : {1, 10, 200}) {
        NewProcess();
        OpenMenu();
        SceneManager::asyncLoadFrames = loadFrames;
        ASSERT_TRUE(Click("BtPlay"));
        double shownAt = -1;
        // The search stops at the first frame that shows BtGo. If 400 frames (13.3 s) pass without
        // it, shownAt stays -1 and the comparisons below fail.
        for (int f = 1; f <= 400 && shownAt < 0; ++f) {
            Frames(1);
            if (Shown("BtGo")) shownAt = f * kFrame;
            EXPECT_EQ(Shown("BtLoading"), shownAt < 0);
        }
        EXPECT_GT(shownAt, Menu46::kMinLoadingSeconds) << loadFrames;
        // The button must also wait for 0.8 / 0.9 of the load: with 200 frames that is 177.8
        // frames or 5.9 s. For 1 and 10 frames it is at most 0.3 s, and the minimum wait decides.
        EXPECT_GT(shownAt, loadFrames * 0.8 / 0.9 * kFrame) << loadFrames;
        EXPECT_EQ(SceneManager::GetActiveSceneName(), "Menu");
        ASSERT_TRUE(Click("BtGo"));
        // BtGo may show some 22 frames before a 200-frame load is complete, hence 30 frames here;
        // the short loads are long done and need 2.
        Frames(loadFrames > 100 ? 30 : 2);  // the world opens once its load is complete
        EXPECT_EQ(SceneManager::GetActiveSceneName(), "FreeFlight") << loadFrames;
        EXPECT_EQ(Menu46::loadingLevel, nullptr);
    }
}

TEST_F(MenuTest, LoadingCaptionCycles) {
    Menu46* menu = OpenMenu();
    ASSERT_TRUE(Click("BtPlay"));
    std::vector<std::string> captions;
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        // Only changes are recorded, so the exact pace of the animation does not matter. The dots
        // count up to three and down again, six captions a cycle; the size check below keeps
        // begin() + 6 inside the vector.
        if (captions.empty() || captions.back() != menu->Loading->text) captions.push_back(menu->Loading->text);
    }
    const std::vector<std::string> start = {"LOADING", "LOADING.", "LOADING..", "LOADING...", "LOADING..", "LOADING."};
    ASSERT_GE(captions.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 6), start);
}

TEST_F(MenuTest, RatingIsOfferedFromSevenStoredStarsUntilRated) {
    struct Case {
        int m1, m2;
        bool rated;
        bool offered;
    };
    // The stars of the missions are added: 3 + 3 = 6 is one short, 3 + 4 = 7 is enough, and a
    // rating already given outweighs them.
    const Case cases[] = {{3, 3, false, false}, {3, 4, false, true}, {3, 4, true, false}, {0, 0, false, false}};
    for (const Case& c : cases) {
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("mission_1", c.m1);
        PlayerPrefs::SetInt("mission_7", c.m2);
        if (c.rated) PlayerPrefs::SetInt("already_rate", 1);
        NewProcess();
        Menu46* menu = OpenMenu();
        EXPECT_EQ(menu->showRate, c.offered) << c.m1 + c.m2;
        menu->SelectUi("Quit");
        EXPECT_EQ(Shown("uiPubQuitYNR"), c.offered);
        EXPECT_EQ(Shown("uiPubQuitYN"), !c.offered);
    }
    // Rating once: the store page opens, the menu stays, and the next visit asks no more.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("mission_1", 7);
    NewProcess();
    OpenMenu()->SelectUi("Quit");
    ASSERT_TRUE(Click("BtQuitRate"));
    EXPECT_EQ(PlayerPrefs::GetInt("already_rate"), 1);
    EXPECT_EQ(Application::openedURLs, std::vector<std::string>{"market://details?id=com.orvatune.RidgecrawlRally"});
    EXPECT_FALSE(Application::quitRequested);
    Open("Menu");
    Frames(1);
    EXPECT_FALSE(Menu()->showRate);
}

TEST_F(MenuTest, TotalsAndSettings) {
    PlayerPrefs::SetInt("stars", 12);
    PlayerPrefs::SetFloat("distancekm", 123.46f);
    PlayerPrefs::SetFloat("maxspeed", 30.4f);
    PlayerPrefs::SetInt("findstars", 4);
    NewProcess();
    Menu46* menu = OpenMenu();
    EXPECT_EQ(menu->KMtext->text, "Total Distance : 123.5 km");
    // The expected 122 is what 30.4 * 4 = 121.6 rounds to; the distance keeps one decimal, so
    // 123.46 becomes 123.5.
    EXPECT_EQ(menu->Speedtext->text, "Max Speed : 122 km/h");
    EXPECT_EQ(menu->Startext->text, "Bonus $$$ found : 4 / 20");
    EXPECT_EQ(menu->StarNbLabel->text, "$12,000");

    ASSERT_TRUE(Click("BtOption"));
    menu->optSound->setIsOn(true);
    // The sound toggle is reversed: on means muted. The default of -1 in the checks below tells a
    // stored 0 from a key that was not written.
    EXPECT_TRUE(Config::muteAll);
    EXPECT_TRUE(AudioListener::pause);
    EXPECT_EQ(PlayerPrefs::GetInt("muteall", -1), 1);
    menu->optSound->setIsOn(false);
    EXPECT_FALSE(AudioListener::pause);
    EXPECT_EQ(PlayerPrefs::GetInt("muteall", -1), 0);
    menu->optLefthand->setIsOn(true);
    EXPECT_TRUE(Config::leftHand);
    EXPECT_EQ(PlayerPrefs::GetInt("lefthand", -1), 1);
    // The toggles show the saved settings on the next visit.
    Open("Menu");
    Frames(1);
    EXPECT_TRUE(Menu()->optLefthand->isOn());
    EXPECT_FALSE(Menu()->optSound->isOn());
}

TEST_F(MenuTest, MusicPositionCarriesToTheGarageAndBack) {
    OpenMenu();
    Seconds(2);
    ASSERT_TRUE(Click("BtGarage"));
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Garage");
    // The scene being left stores its music position and the next one starts from it; the margins
    // take up the extra frames spent on changing scenes.
    EXPECT_NEAR(Config::AudioTime, 2.0f, 0.1f);
    Frames(1);
    auto* garageMusic = Find<AudioSource>("Main Camera");
    ASSERT_NE(garageMusic, nullptr);
    EXPECT_TRUE(garageMusic->isPlaying());
    EXPECT_NEAR(garageMusic->time(), 2.0f, 0.15f);
    Seconds(1);
    ASSERT_TRUE(Click("BtBack"));
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Menu");
    EXPECT_NEAR(Config::AudioTime, 3.0f, 0.15f);
    auto* menuMusic = Find<AudioSource>("Menu");
    ASSERT_NE(menuMusic, nullptr);
    EXPECT_NEAR(menuMusic->time(), 3.0f, 0.2f);
    // With the music switched off nothing plays.
    Config::muteMusic = true;
    Open("Menu");
    Frames(1);
    EXPECT_FALSE(Find<AudioSource>("Menu")->isPlaying());
}

TEST_F(MenuTest, InterstitialPacing) {
    FakeAdapter ads;
    MenuServices::adapter = &ads;
    Menu46* menu = OpenMenu();
    struct Step {
        int hz;
        bool force;
        bool loaded;
        int countBefore;
        bool shown;
        int countAfter;
    };
    // Without force an advert shows when countBefore % hz is 1: 1 % 2 shows, 2 % 2 does not, and a
    // remainder by 1 is always 0. The count goes up when an advert is loaded, shown or not, and
    // stays put when none is, even if forced.
    const Step steps[] = {
        {1, false, true, 0, false, 1},  {1, false, true, 1, false, 2},  // 1: the remainder is never 1
        {1, true, true, 5, true, 6},    {2, false, true, 1, true, 2},   {2, false, true, 2, false, 3},
        {2, false, false, 1, false, 1}, {3, true, false, 4, false, 4},
    };
    for (const Step& s : steps) {
        Config::PubHz = s.hz;
        Config::nbMissionMenu = s.countBefore;
        ads.loaded = s.loaded;
        const int shows = ads.shows;
        // A step that showed an advert leaves the page at Ads, which would spoil the page check of
        // the next step.
        menu->SelectUi("Menu");
        menu->LoadAndDisplayInt(s.force);
        EXPECT_EQ(ads.shows - shows, s.shown ? 1 : 0) << s.hz << " " << s.countBefore;
        EXPECT_EQ(Config::nbMissionMenu, s.countAfter) << s.hz << " " << s.countBefore;
        EXPECT_EQ(menu->StepDraw, s.shown ? "Ads" : "Menu");
    }
    // The advert page returns to the menu on its own, or at once when the focus changes.
    Seconds(1.6f);
    EXPECT_EQ(menu->StepDraw, "Menu");
    menu->SelectUi("Ads");
    rt->ApplicationFocus(false);
    EXPECT_EQ(menu->StepDraw, "Menu");
    Seconds(2);
    EXPECT_EQ(menu->StepDraw, "Menu");
}

TEST_F(MenuTest, QuitAndGarageButtons) {
    OpenMenu();
    ASSERT_TRUE(Click("BtGarage"));
    // The page empties at once, but the scene changes with the next frame, so Menu() still answers
    // here.
    EXPECT_EQ(Menu()->StepDraw, "None");
    Frames(1);
    EXPECT_EQ(garageBuilds, 1);
    Open("Menu");
    Frames(1);
    Menu()->SelectUi("Quit");
    ASSERT_TRUE(Click("BtQuitYes"));
    EXPECT_TRUE(Application::quitRequested);
}

TEST_F(MenuTest, ShowcaseCarAndCredits) {
    PlayerPrefs::SetInt("car", 3);
    NewProcess();
    OpenMenu();
    GameObject* car = GameObject::Find("Player");
    ASSERT_NE(car, nullptr);
    EXPECT_NE(car->transform().Find("Body"), nullptr);
    const float yaw0 = GameObject::Find("Showcase")->transform().eulerAngles().y;
    Seconds(1);
    // DeltaAngle takes the short way round, so a turn across 360 still reads as 30 degrees. The
    // margin of 1 degree is one frame's turn at 30 degrees a second.
    EXPECT_NEAR(Mathf::DeltaAngle(yaw0, GameObject::Find("Showcase")->transform().eulerAngles().y), 30.0f, 1.0f);

    ASSERT_TRUE(Click("BtAbout"));
    // The frame lets the About page draw its texts, which ToJson() then lists. Their number is
    // asserted before they are read by index.
    Frames(1);
    std::vector<std::string> texts;
    for (const auto& item : GUI::ToJson()) texts.push_back(item["text"].get<std::string>());
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[2], "hello@orvatune.example");
    EXPECT_EQ(texts[3], "Music");
    EXPECT_EQ(texts.back(), "Thank you for playing");
}

TEST(RotateHeliMenuTest, RotorsTurnAndWrap) {
    Runtime rt;
    GameObject* heli = GameObject::Create("Heli");
    GameObject* main = GameObject::Create("Main", heli);
    GameObject* tail = GameObject::Create("Tail", heli);
    main->transform().setLocalEulerAngles({5, 10, 0});
    auto* r = heli->AddComponent<RotateHeliMenu>();
    r->transform1 = main;
    r->transform2 = tail;
    for (int i = 0; i < 60; ++i) rt.Frame(0.05f);  // 3 s: 600 degrees then wrapped
    // The first rotor turns 200 degrees a second from its own y angle: 10 + 600 = 610, wrapped to
    // 250. The second turns 300 a second from 0: 900, less two full turns, is 180. The first one's
    // tilt of 5 about x must survive.
    EXPECT_NEAR(r->angle1, 10 + 600 - 360, 0.1f);
    EXPECT_NEAR(r->angle2, 900 - 720, 0.1f);
    const Vector3 e = main->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 5, 0.1f);
    EXPECT_NEAR(e.y, 250, 0.1f);
}

TEST(RotateYMenuTest, OnlyTheChosenCarTurns) {
    Runtime rt;
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    auto* r = GameObject::Create("Turner")->AddComponent<RotateYMenu>();
    r->Car1 = a;
    r->Car2 = b;
    r->objectToRotate = a;
    r->SetCarActive(1);
    // Index 1 picked Car2, and 7 matches no car, so the choice stays: b turns 30 degrees in the
    // one second that follows, and a, the object set at first, does not turn.
    r->SetCarActive(7);
    for (int i = 0; i < 10; ++i) rt.Frame(0.1f);
    EXPECT_NEAR(a->transform().eulerAngles().y, 0, 0.01f);
    EXPECT_NEAR(b->transform().eulerAngles().y, 30, 0.1f);
}

}  // namespace
