/*
 * Checks that the tracker validates hits, keeps them in a queue file, and removes them once a
 * collector accepts them or they are written to the local log. Tests move the clock by hand
 * through Update, while HTTP replies arrive in real time, so Drain advances both. Trackers made by
 * one test share a queue path, which lets a second tracker stand for a later run of the game.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/net/Http.h"
#include "packages/LocalServer.h"
#include "packages/analytics/AnalyticsTracker.h"

using namespace rc;
using namespace rc::analytics;
using rc::testing::LocalServer;

namespace {

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes running side by side out of each
        // other's queue files.
        dir =
            std::filesystem::temp_directory_path() / ("rc-analytics-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<Tracker> Make(const std::string& collector) {
        // The last number is the sample rate: 100 keeps the hits, and the test with 0 expects them
        // all refused.
        return std::make_unique<Tracker>(TrackerSettings{"UA-1-1", "Game", "com.example.game", "1.0", 5, 100},
                                         dir / "UA-1-1.queue.jsonl", collector, &http);
    }
    // Runs frames of real time until the tracker has nothing in flight after at least one dispatch.
    void Drain(Tracker& t) {
        // The jump of 10 makes a dispatch due at once. The loop then takes small steps, giving up
        // after 500, so a failed request leaves its hit queued for the test to see.
        t.Update(now += 10);
        for (int i = 0; i < 500 && t.inFlightCount() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            t.Update(now += 0.01);
        }
    }
    static Hit Event(std::optional<std::string> label) {
        Hit h;
        h.category = "Mission Completed";
        h.action = "Level 3 -- 2 Star";
        // No label and an empty label must stay distinct, hence the optional.
        h.label = std::move(label);
        h.value = 0;
        return h;
    }
    std::size_t Lines(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

    std::filesystem::path dir;
    // Trackers hold a pointer to this, so it belongs to the fixture and outlives those made in a
    // test body.
    Http http;
    double now = 0;
};

TEST_F(TrackerTest, InvalidHitsAreDropped) {
    auto t = Make("");
    struct Case {
        const char* name;
        Hit hit;
        bool valid;
    };
    Hit screen;
    screen.type = Hit::Type::ScreenView;
    Hit namedScreen = screen;
    namedScreen.screenName = "Start";
    Hit emptyScreen = screen;
    emptyScreen.screenName = "";
    Hit noAction = Event("x");
    noAction.action.reset();
    Hit negative = Event("x");
    negative.value = -1;
    Hit exception;
    exception.type = Hit::Type::Exception;
    const Case cases[] = {
        {"screen without name", screen, false},      {"named screen", namedScreen, true},
        {"empty screen name", emptyScreen, false},   {"event", Event(std::nullopt), true},
        {"event without action", noAction, false},   {"negative value", negative, false},
        {"exception without text", exception, true},
    };
    std::size_t accepted = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(t->Send(c.hit), c.valid) << c.name;
        // A true adds one, so three of the seven hits are expected in the queue.
        accepted += c.valid;
    }
    EXPECT_EQ(t->queuedCount(), accepted);
}

TEST_F(TrackerTest, NullLabelIsLeftOutAndEmptyLabelIsSentEmpty) {
    LocalServer server;
    server.Route("/collect", {200, "", "text/plain"});
    auto t = Make(server.url("/collect"));
    t->Set(Fields::USER_ID, "-42");
    ASSERT_TRUE(t->Send(Event(std::nullopt)));
    ASSERT_TRUE(t->Send(Event("")));
    Drain(*t);
    ASSERT_EQ(t->queuedCount(), 0u);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    int withLabel = 0;
    for (const auto& s : seen) {
        EXPECT_EQ(s.params.find("uid")->second, "-42");
        EXPECT_EQ(s.params.find("ec")->second, "Mission Completed");
        EXPECT_EQ(s.params.find("ea")->second, "Level 3 -- 2 Star");
        // The two hits may arrive in either order, so the test counts the labels instead of
        // expecting one at a given position.
        if (auto it = s.params.find("el"); it != s.params.end()) {
            EXPECT_EQ(it->second, "");
            ++withLabel;
        }
    }
    EXPECT_EQ(withLabel, 1);
}

TEST_F(TrackerTest, HitsMadeOfflineAreSentByALaterRun) {
    {
        // Nothing listens on a closed port, so the requests fail quickly and without a real
        // network.
        auto offline = Make("http://127.0.0.1:" + std::to_string(rc::testing::ClosedPort()) + "/collect");
        for (int i = 0; i < 3; ++i) offline->Send(Event("run1-" + std::to_string(i)));
        Drain(*offline);
        EXPECT_EQ(offline->queuedCount(), 3u);
    }
    // The first tracker is gone by now; the file holds one line per unsent hit.
    EXPECT_EQ(Lines(dir / "UA-1-1.queue.jsonl"), 3u);

    LocalServer server;
    server.Route("/collect", {200, "", "text/plain"});
    auto online = Make(server.url("/collect"));
    // The saved hits are loaded on construction, before any Update.
    EXPECT_EQ(online->queuedCount(), 3u);
    Drain(*online);
    EXPECT_EQ(online->queuedCount(), 0u);
    EXPECT_EQ(server.count("/collect"), 3u);
    EXPECT_EQ(Lines(dir / "UA-1-1.queue.jsonl"), 0u);
}

TEST_F(TrackerTest, ACollectorErrorKeepsTheHit) {
    LocalServer server;
    server.Route("/collect", {503, "busy", "text/plain"});
    auto t = Make(server.url("/collect"));
    t->Send(Event("x"));
    Drain(*t);
    EXPECT_EQ(t->queuedCount(), 1u);
    // Any accepted hit leaves the queue, and 204 counts as success just as 200 does elsewhere.
    server.Route("/collect", {204, "", "text/plain"});
    Drain(*t);
    EXPECT_EQ(t->queuedCount(), 0u);
}

TEST_F(TrackerTest, WithoutCollectorHitsGoToTheLocalLog) {
    auto t = Make("");
    t->Send(Event("a"));
    t->Send(Event("b"));
    // One Update is enough here: with no collector there is no reply to wait for.
    t->Update(now += 10);
    EXPECT_EQ(t->queuedCount(), 0u);
    EXPECT_EQ(Lines(t->logFile()), 2u);
    std::ifstream in(t->logFile());
    std::string first;
    std::getline(in, first);
    auto j = nlohmann::json::parse(first);
    EXPECT_EQ(j["tid"], "UA-1-1");
    EXPECT_NE(j["hit"].get<std::string>().find("el=a"), std::string::npos);
}

TEST_F(TrackerTest, TheQueueIsBoundedAndDropsTheOldest) {
    {
        auto t = Make("");
        // Ten hits too many, n0 to n9, push out the same number of oldest ones, so the file must
        // begin with n10.
        for (std::size_t i = 0; i < Tracker::kMaxQueuedHits + 10; ++i) t->Send(Event("n" + std::to_string(i)));
        EXPECT_EQ(t->queuedCount(), Tracker::kMaxQueuedHits);
    }
    EXPECT_EQ(Lines(dir / "UA-1-1.queue.jsonl"), Tracker::kMaxQueuedHits);
    std::ifstream in(dir / "UA-1-1.queue.jsonl");
    std::string first;
    std::getline(in, first);
    // The trailing ampersand ends the value; without it n100 would match as well.
    EXPECT_NE(first.find("el=n10&"), std::string::npos) << first;
}

TEST_F(TrackerTest, SampleRateZeroKeepsNothing) {
    // Built directly, with neither queue path nor collector, since a refused hit needs nowhere to
    // go.
    Tracker t(TrackerSettings{"UA-1-1", "Game", "b", "1", 5, 0}, {}, "", &http);
    EXPECT_FALSE(t.Send(Event("x")));
    EXPECT_EQ(t.queuedCount(), 0u);
}

}  // namespace
