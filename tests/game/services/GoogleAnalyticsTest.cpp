/*
 * Checks how GoogleAnalytics keeps its device id and what its two trackers send. The id tests
 * restart the runtime around a preferences file in the test directory; the sending test points the
 * collector setting at a local server and compares the received parameters with a table.
 */
#include <fstream>

#include "ServicesFixture.h"
#include "game/services/analytics/GoogleAnalytics.h"
#include "packages/LocalServer.h"

using namespace rc;
using rc::testing::LocalServer;

namespace {

class GoogleAnalyticsTest : public rc::testing::ServicesFixture {};

TEST_F(GoogleAnalyticsTest, DeviceIdIsKeptAcrossRunsAndRenewedWhenPreferencesAreCleared) {
    ASSERT_TRUE(PlayerPrefs::Open(dir / "prefs.db"));
    GoogleAnalytics* ga = AddAnalytics();
    const std::string first = ga->clientID;
    ASSERT_FALSE(first.empty());
    // The round trip through a number rules out leading zeros, a plus sign and trailing text.
    EXPECT_EQ(std::to_string(std::stoll(first)), first);  // decimal text of an int
    EXPECT_EQ(ga->MobileTracker->Get(Field::USER_ID().parameter), first);
    EXPECT_EQ(ga->OVOMobileTracker->Get(Field::USER_ID().parameter), first);
    PlayerPrefs::Close();

    // Closing, restarting and opening the same file again stands for a second run, so the id can
    // only come from the stored preferences.
    Restart();
    ASSERT_TRUE(PlayerPrefs::Open(dir / "prefs.db"));
    EXPECT_EQ(AddAnalytics()->clientID, first);

    Restart();
    PlayerPrefs::DeleteAll();
    EXPECT_NE(AddAnalytics()->clientID, first);
}

TEST_F(GoogleAnalyticsTest, SecondComponentStaysWithoutEffect) {
    GoogleAnalytics* a = AddAnalytics();
    GoogleAnalytics* b = AddAnalytics();
    EXPECT_EQ(GoogleAnalytics::Instance.get(), a);
    // Only the component holding Instance gets trackers.
    EXPECT_EQ(b->MobileTracker, nullptr);
}

TEST_F(GoogleAnalyticsTest, CallsReachTheirTrackerAtTheCollector) {
    LocalServer server;
    server.Route("/collect", {200, "", "text/plain"});
    Settings::LoadJson(
        {{"services", {{"analytics", {{"collector", server.url("/collect")}, {"propertyId", "UA-77-1"}}}}}});
    GoogleAnalytics* ga = AddAnalytics();
    Frames(1);  // "Start"
    ga->LogEvent("Rate", "Rate the game", "", 0);
    // A missing label must leave "el" out of the request, whereas the empty label above is sent as
    // an empty "el".
    ga->LogEvent("Facebook", "Facebook button", std::nullopt, 0);
    ga->OVOLogEvent("OVO Views", "com.orvatune.RidgecrawlRally (main)", "com.orvatune.other", 0);
    ga->OVOLogError("JSON download error! Empty JSON!", false);
    // An empty category sends nothing, so five requests are expected: the start screen and four
    // calls.
    ga->LogEvent("", "dropped", "", 0);
    ASSERT_TRUE(FramesUntil([&] { return server.count("/collect") >= 5; }));
    // Gives a wrongly sent sixth request time to arrive before the exact count is checked.
    Frames(3);

    struct Expect {
        const char* tid;
        const char* t;
        const char* key;
        const char* value;
    } expected[] = {
        {"UA-77-1", "screenview", "cd", "Start"},
        {"UA-77-1", "event", "ec", "Rate"},
        {"UA-77-1", "event", "ec", "Facebook"},
        {"UA-864209751-3", "event", "el", "com.orvatune.other"},
        {"UA-864209751-3", "exception", "exd", "JSON download error! Empty JSON!"},
    };
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), std::size(expected));
    for (const auto& e : expected) {
        bool found = false;
        // Requests are matched by content, so their order of arrival does not matter.
        for (const auto& s : seen) {
            auto get = [&](const char* k) {
                auto it = s.params.find(k);
                // The marker keeps an absent parameter apart from an empty one.
                return it == s.params.end() ? std::string("<none>") : it->second;
            };
            if (get("tid") == e.tid && get("t") == e.t && get(e.key) == e.value) {
                found = true;
                EXPECT_EQ(get("uid"), ga->clientID);
                EXPECT_EQ(get("an"), "App Name Here");
                if (std::string(e.t) == "exception") {
                    // Matches the false passed to OVOLogError.
                    EXPECT_EQ(get("exf"), "0");
                }
                if (std::string(e.value) == "Facebook") {
                    EXPECT_EQ(get("el"), "<none>");
                }
                if (std::string(e.value) == "Rate") {
                    EXPECT_EQ(get("el"), "");
                }
            }
        }
        EXPECT_TRUE(found) << e.tid << " " << e.t << " " << e.value;
    }
}

}  // namespace
