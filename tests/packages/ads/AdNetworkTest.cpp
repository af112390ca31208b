/*
 * Drives interstitials and banners through loading, showing and closing, and compares the events
 * they raise, as strings in order, with the expected ones. A load finishes on a later frame, so a
 * test starts it and then pumps the Runtime until its condition holds. With no server in the
 * settings the advert still loads; with one set, a LocalServer supplies creatives and failures.
 * Settings, Application, AdNetwork and Screen keep static state, which is reset so that one test
 * cannot affect the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/Settings.h"
#include "packages/LocalServer.h"
#include "packages/ads/AdNetwork.h"
#include "packages/packagelister/PackageLister.h"

using namespace rc;
using namespace rc::ads;
using rc::testing::LocalServer;

namespace {

class AdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::Reset();
        Application::Reset();
        AdNetwork::Reset();
    }
    void TearDown() override { AdNetwork::Reset(); }
    // Real time has to pass for the loading work and frames have to run for its events, so each
    // round does both. The condition is tested before the first frame and once more after the
    // last; 500 rounds of 2 ms give a load at least a second before the test fails.
    bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            rt.Frame(1.0f / 30.0f);
        }
        return done();
    }
    Runtime rt;
};

// Every event of one advert, in order.
struct Recorder {
    std::vector<std::string> seen;
    // The callbacks keep this recorder's address, so it must not move and must stay alive while
    // the advert can still raise events.
    void Bind(Advert& a) {
        a.events.OnAdLoaded = [this] { seen.push_back("loaded"); };
        a.events.OnAdFailedToLoad = [this](const std::string& m) { seen.push_back("failed: " + m); };
        a.events.OnAdOpening = [this] { seen.push_back("opening"); };
        a.events.OnAdClosed = [this] { seen.push_back("closed"); };
        a.events.OnAdLeavingApplication = [this] { seen.push_back("leaving"); };
    }
};

TEST_F(AdNetworkTest, HouseInterstitialRunsItsWholeLifeOfflineOnLaterFrames) {
    InterstitialAd ad("unit");
    Recorder r;
    r.Bind(ad);
    ad.LoadAd(AdRequest::Builder().AddTestDevice("SIMULATOR").Build());
    EXPECT_TRUE(r.seen.empty());  // never from inside the call
    ASSERT_TRUE(PumpUntil([&] { return ad.IsLoaded(); }));
    ad.Show();
    ad.Click();
    ad.Close();
    // Show, Click and Close queue their events; this one frame hands over all three.
    rt.Frame(1.0f / 30.0f);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));
    ASSERT_EQ(Application::openedURLs.size(), 1u);
    // rfind with start 0 can match at the front alone, so a result of 0 means the URL begins with
    // the store scheme.
    EXPECT_EQ(Application::openedURLs[0].rfind("market://details?id=", 0), 0u);
    EXPECT_FALSE(ad.IsLoaded());
}

TEST_F(AdNetworkTest, ServerCreativesAndTheirFailures) {
    LocalServer server;
    // A real 3 by 2 image is encoded so that the good case has bytes that decode; bad.png differs
    // in content, not in its declared type.
    Texture2D img(3, 2);
    auto png = img.EncodeToPNG();
    server.Route("/creative.png", {200, std::string(png.begin(), png.end()), "image/png"});
    server.Route("/bad.png", {200, "GIF89a not really", "image/png"});
    Settings::LoadJson({{"services", {{"ads", {{"server", server.url("/ads")}}}}}});
    struct Case {
        const char* name;
        LocalServer::Reply reply;
        std::string expected;
    } cases[] = {
        {"creative",
         {200, nlohmann::json{{"image", server.url("/creative.png")}, {"link", "https://x"}}.dump()},
         "loaded"},
        {"no fill", {204, ""}, "failed: No fill"},
        {"server error", {500, "x"}, "failed: Network Error: HTTP 500"},
        {"not json", {200, "<html>"}, "failed: Invalid response"},
        {"not an image",
         {200, nlohmann::json{{"image", server.url("/bad.png")}}.dump()},
         "failed: Invalid response: the creative is not an image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the previous case; a fresh banner and recorder then make seen[0]
        // the first event of this load.
        server.Route("/ads", c.reply);
        BannerView banner("unit", AdSize::MediumRectangle(), 10, 20);
        Recorder r;
        r.Bind(banner);
        banner.LoadAd({});
        ASSERT_TRUE(PumpUntil([&] { return !r.seen.empty(); }));
        EXPECT_EQ(r.seen[0], c.expected);
    }
}

TEST_F(AdNetworkTest, BannerRectanglesFollowPositionAndDensity) {
    Screen::width = 1000;
    Screen::height = 600;
    // 320 dpi gives two pixels per unit, so the 320 by 50 banner becomes 640 by 100. Centred in
    // 1000 pixels it starts at (1000 - 640) / 2 = 180, at the right edge at 360, and at the bottom
    // at 600 - 100 = 500.
    Screen::dpi = 320;
    struct Case {
        AdPosition pos;
        Rect expected;
    } cases[] = {{AdPosition::Top, {180, 0, 640, 100}},
                 {AdPosition::Bottom, {180, 500, 640, 100}},
                 {AdPosition::TopLeft, {0, 0, 640, 100}},
                 {AdPosition::BottomRight, {360, 500, 640, 100}}};
    for (const auto& c : cases) {
        BannerView b("u", AdSize::Banner(), c.pos);
        EXPECT_EQ(b.ScreenRect(), c.expected) << static_cast<int>(c.pos);
    }
    EXPECT_EQ(BannerView("u", AdSize::SmartBanner(), AdPosition::Top).GetWidthInPixels(), 1000.0f);
    // Explicit offsets scale with the density as the size does: 5, 6 becomes 10, 12.
    EXPECT_EQ(BannerView("u", AdSize::Custom(100, 40), 5, 6).ScreenRect(), (Rect{10, 12, 200, 80}));
    Screen::Reset();
}

TEST_F(AdNetworkTest, ADestroyedAdvertRaisesNothingMore) {
    Recorder r;
    {
        // The advert dies at the end of this scope with its load still pending, while the recorder
        // outlives it to catch a late event.
        InterstitialAd ad("unit");
        r.Bind(ad);
        ad.LoadAd({});
    }
    rt.Frame(1.0f / 30.0f);
    rt.Frame(1.0f / 30.0f);
    EXPECT_TRUE(r.seen.empty());
}

TEST(PackageLister, EmptyOnTheDesktopOrTheSettingsListFilteredByPrefix) {
    Settings::Reset();
    EXPECT_EQ(PackageLister::GetPackageList("com.orvatune."), "");
    // The 7 is not a string and must be skipped without spoiling the list. Each match is followed
    // by a comma, the last one too.
    Settings::LoadJson({{"packages", {{"installed", {"com.orvatune.a", "com.other.b", "com.orvatune.c", 7}}}}});
    EXPECT_EQ(PackageLister::GetPackageList("com.orvatune."), "com.orvatune.a,com.orvatune.c,");
    EXPECT_EQ(PackageLister::GetPackageList("org."), "");
    Settings::Reset();
}

}  // namespace
