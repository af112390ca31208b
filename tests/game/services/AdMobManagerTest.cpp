/*
 * Drives AdMob_Manager, and the AdmobController and WaitAdsScreen that work with it, one frame at
 * a time. Ad requests finish over later frames, so a typical test asks for an action, runs a few
 * frames and then reads the manager's flags, the ad object or the captured log. The ad network,
 * reachability, screen and settings are static state shared by the whole process, which is why the
 * fixture resets the ad network and reachability before and after each test.
 */
#include "ServicesFixture.h"
#include "engine/core/Application.h"
#include "game/services/ads/AdMob_Manager.h"
#include "game/services/ads/AdmobController.h"
#include "game/services/ads/WaitAdsScreen.h"
#include "packages/LocalServer.h"
#include "packages/ads/Reachability.h"

using namespace rc;

namespace {

class AdMobManagerTest : public rc::testing::ServicesFixture {
protected:
    // These values are static, so a lost connection or an odd screen size set by an earlier test
    // would otherwise carry over into this one.
    void SetUp() override {
        ServicesFixture::SetUp();
        ads::AdNetwork::Reset();
        Reachability::reachable = true;
        Screen::Reset();
    }
    void TearDown() override {
        ServicesFixture::TearDown();
        ads::AdNetwork::Reset();
        Reachability::reachable = true;
    }
    // The batch holds back the component's wake-up until EndBatch, so DebugLogging is already set
    // when the manager first runs and may log.
    AdMob_Manager* AddManager(bool debugLogging = true) {
        GameObject* go = GameObject::Create("Admob");
        DontDestroyOnLoad(go);
        runtime->BeginBatch();
        auto* m = go->AddComponent<AdMob_Manager>();
        m->DebugLogging = debugLogging;
        runtime->EndBatch();
        return m;
    }
    // Counts log entries containing the text, not occurrences: an entry that holds it twice still
    // adds one.
    int Count(std::string_view text) const {
        int n = 0;
        for (const auto& l : logs) n += l.second.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(AdMobManagerTest, ActionsRefusedByTheStateLogTheirReason) {
    AdMob_Manager* m = AddManager();
    m->LoadInterstitial(false, false);
    EXPECT_TRUE(m->IntIsLoading);
    m->LoadInterstitial(false, false);
    EXPECT_TRUE(Logged("AdMobManager LoadInterstitial failed - Already loading!"));
    // Two frames are enough for the load to arrive; the refusal then changes from "Already
    // loading!" to "Already ready!".
    Frames(2);
    ASSERT_TRUE(m->IntIsReady);
    EXPECT_FALSE(m->IntIsLoading);
    m->LoadInterstitial(false, false);
    EXPECT_TRUE(Logged("AdMobManager LoadInterstitial failed - Already ready!"));
    EXPECT_TRUE(Logged("AdMobManager LoadInterstitial called - DisplayImmediately: False"));

    m->ShowInterstitial(false);
    Frames(2);
    ASSERT_TRUE(m->IntIsVisible);
    m->ShowInterstitial(false);
    EXPECT_TRUE(Logged("AdMobManager ShowInterstitial failed - Already visible!"));

    // Refusals are quiet without the manager's logging switch.
    m->DebugLogging = false;
    // The refusals logged above also contain "failed -", so without clearing them the last check
    // could not tell old from new.
    logs.clear();
    m->ShowInterstitial(false);
    EXPECT_FALSE(Logged("failed -"));
}

TEST_F(AdMobManagerTest, ShowWhileLoadingShowsOnArrivalAndLoadWithDisplayShowsAReadyOne) {
    AdMob_Manager* m = AddManager();
    m->LoadInterstitial(false, false);
    // The ad is not there yet, so the call only records the wish in IntWantedVisible; the arrival
    // a few frames later acts on it.
    m->ShowInterstitial(false);
    EXPECT_TRUE(m->IntWantedVisible);
    EXPECT_FALSE(m->IntIsVisible);
    Frames(3);
    EXPECT_TRUE(m->IntIsVisible);
    EXPECT_TRUE(m->AdMobInterstitial->IsShowing());
    m->AdMobInterstitial->Close();
    Frames(2);
    EXPECT_FALSE(m->IntIsVisible);
    EXPECT_FALSE(m->IntIsReady);

    m->LoadInterstitial(false, false);
    Frames(2);
    ASSERT_TRUE(m->IntIsReady);
    // With false as first argument this call would be refused as "Already ready!"; with true it
    // shows the waiting ad.
    m->LoadInterstitial(true, false);
    Frames(2);
    EXPECT_TRUE(m->IntIsVisible);
}

TEST_F(AdMobManagerTest, TwoInterstitialsInARowHideTheBannerAndGiveItBack) {
    AdMob_Manager* m = AddManager();
    // The test never calls LoadInterstitial: the ad shown in round two is the one loaded when
    // round one's was closed.
    m->IntAutoReload = true;
    m->LoadBanner(ads::AdSize::Banner(), 0, true);
    Frames(3);
    ASSERT_TRUE(m->BannerIsReady);
    ASSERT_TRUE(m->AdMobBanner->IsVisible());
    EXPECT_TRUE(m->BannerIsVisible);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m->ShowInterstitial(false);
        Frames(3);
        ASSERT_TRUE(m->IntIsVisible);
        // The depth must be back at 0 after each close. If a close failed to lower it, round two
        // would read 2 here and the banner would stay hidden.
        EXPECT_EQ(m->BannerOverlayDepth, 1);
        EXPECT_TRUE(m->BannerPrevState);
        EXPECT_FALSE(m->AdMobBanner->IsVisible());
        m->AdMobInterstitial->Close();
        Frames(3);
        EXPECT_EQ(m->BannerOverlayDepth, 0);
        EXPECT_TRUE(m->BannerWantedVisible);
        EXPECT_TRUE(m->AdMobBanner->IsVisible());
        EXPECT_TRUE(m->IntIsReady);  // reloaded on close
    }
    EXPECT_TRUE(Logged("AdMobManager Banner wanted set to prev state: True"));
}

TEST_F(AdMobManagerTest, WaitScreenClosesThreeAndAHalfSecondsAfterALongAdvertWasShown) {
    // The overlay is a separate object from the one carrying WaitAdsScreen, so switching it off
    // does not deactivate the component.
    GameObject* overlay = GameObject::Create("WaitOverlay");
    overlay->SetActive(false);
    auto* wait = GameObject::Create("WaitAds")->AddComponent<WaitAdsScreen>();
    wait->adCanvas = overlay;
    AdMob_Manager* m = AddManager();
    m->LoadInterstitial(false, false);
    Frames(2);
    ASSERT_TRUE(m->IntIsReady);
    ASSERT_EQ(WaitAdsScreen::Instance.get(), wait);
    Time::timeScale = 0;  // a paused game does not hold the routine
    Config::showGUI = true;  // the HUD is up, as while driving
    m->ShowInterstitial(true);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FALSE(Config::showGUI);
    // -1 stands for "not seen yet", so the assertions after the loop also fail if the ad never
    // showed or the overlay never closed.
    float shownAt = -1, closedAt = -1;
    for (int i = 0; i < 30 * 8 && closedAt < 0; ++i) {
        Frames(1);
        // Unscaled time is needed because timeScale is 0 here and scaled time stands still.
        if (shownAt < 0 && m->AdMobInterstitial->IsShowing()) shownAt = Time::unscaledTime;
        if (!overlay->activeSelf()) closedAt = Time::unscaledTime;
    }
    ASSERT_GT(shownAt, 0.9f);
    ASSERT_GT(closedAt, 0);
    // Both moments are only sampled once a frame, hence a tolerance of two and a half frames,
    // about 0.08 s.
    EXPECT_NEAR(closedAt - shownAt, 3.5f, 2.5f / 30.0f);
    EXPECT_TRUE(Config::showGUI);
    EXPECT_FALSE(m->IntWantedVisible);
}

TEST_F(AdMobManagerTest, AFailedLoadIsRetriedOnlyWithNetwork) {
    rc::testing::LocalServer server;  // every unit answers 404
    Settings::LoadJson({{"services", {{"ads", {{"server", server.url("/ads")}}}}}});
    for (bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        // Each pass needs a manager of its own; one added beside a living manager would not become
        // the Instance.
        Restart();
        logs.clear();
        Reachability::reachable = reachable;
        AdMob_Manager* m = AddManager();
        m->LoadInterstitial(false, false);
        ASSERT_TRUE(FramesUntil([&] { return Logged("Interstitial failed to load - Error: "); }));
        EXPECT_FALSE(m->IntIsLoading);
        // The condition never holds, so this simply runs 90 frames: time for a retry to appear,
        // and for a second one to spoil the count of 1.
        FramesUntil([] { return false; }, 30 * 3);
        EXPECT_EQ(Count("Retrying interstitial load!"), reachable ? 1 : 0);
        if (!reachable) {
            // Another load asked for goes out again.
            const auto before = server.count("/ads");
            // This works only because the failure cleared IntIsLoading; otherwise the call would
            // be refused as already loading.
            m->LoadInterstitial(false, false);
            ASSERT_TRUE(FramesUntil([&] { return server.count("/ads") > before; }));
        }
    }
}

TEST_F(AdMobManagerTest, LoadingPageRectangleSitsLeftOfCentre) {
    Screen::width = 1280;
    Screen::height = 720;
    Screen::dpi = 320;  // two pixels a point: 0.5 points a pixel
    AdMob_Manager* m = AddManager();
    EXPECT_FLOAT_EQ(m->GetPixelToPointFactor(), 0.5f);
    m->RequestBanner();
    ASSERT_TRUE(m->bannerView);
    const Rect r = m->bannerView->ScreenRect();  // pixels
    // Halving turns pixels into points. The rectangle runs from 50 to 350 points across, while the
    // 1280 pixel screen is 640 points wide with its centre at 320.
    EXPECT_FLOAT_EQ(r.x / 2, 50);
    EXPECT_FLOAT_EQ(r.y / 2, 55);
    EXPECT_FLOAT_EQ(r.width / 2, 300);
    Frames(2);
    EXPECT_TRUE(m->bannerView->IsVisible());
    m->HideBanner(false);
    EXPECT_FALSE(m->bannerView->IsVisible());
}

TEST_F(AdMobManagerTest, CreationLogsAndDisabledManagerDoesNothing) {
    GameObject* go = GameObject::Create("Admob");
    runtime->BeginBatch();
    auto* m = go->AddComponent<AdMob_Manager>();
    m->EnableAdMob = false;
    runtime->EndBatch();
    EXPECT_TRUE(Logged("AdMobManager AdMob is NOT enabled! No adverts will be triggered!"));
    // Even a load that asks for immediate display must not create an ad object while EnableAdMob
    // is false.
    m->LoadInterstitial(true, true);
    m->RequestBanner();
    EXPECT_FALSE(m->AdMobInterstitial);
    EXPECT_FALSE(m->bannerView);

    // The first manager keeps the Instance although it is disabled; a later one does not replace
    // it.
    auto* dup = GameObject::Create("Admob2")->AddComponent<AdMob_Manager>();
    EXPECT_EQ(AdMob_Manager::Instance.get(), m);
    EXPECT_NE(dup, m);
}

TEST_F(AdMobManagerTest, ControllerAdaptsTheMenuCalls) {
    AdMob_Manager* m = AddManager();
    // Nothing hands the manager to the controller; it finds it by itself, and the flags of m show
    // that the calls arrived.
    auto* c = GameObject::Create("Admob")->AddComponent<AdmobController>();
    c->initInterstitial();
    EXPECT_TRUE(Logged("I WANT INIT"));
    EXPECT_TRUE(m->IntIsLoading);
    EXPECT_FALSE(c->isInterstitielLoaded());
    EXPECT_TRUE(Logged("RESPONSE: False"));
    Frames(2);
    EXPECT_TRUE(c->isInterstitielLoaded());
    // Set by hand so that killAd has a pending wish to withdraw.
    m->IntWantedVisible = true;
    c->killAd();
    EXPECT_FALSE(m->IntWantedVisible);
    c->showInterstitial();
    EXPECT_TRUE(Config::PauseBecauseInterstitial);
    Application::isEditor = true;
    EXPECT_FALSE(c->isAdMini());
}

}  // namespace
