// The meetings and the boss driver played by the autopilot, and the parts of its driving they
// lean on: routes over the lane graph, open-road speeds and the traffic in the way.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AutopilotFixture.h"
#include "game/autopilot/Driver.h"
#include "game/autopilot/RoadNetwork.h"
#include "game/autopilot/TrafficWatch.h"
#include "world/World.h"

namespace rc {
namespace {

namespace fs = std::filesystem;
using autopilot::CarView;
using autopilot::Flat;
using autopilot::TrafficWatch;

float Length(const std::vector<Vector3>& path) {
    float s = 0;
    for (size_t i = 1; i < path.size(); ++i) s += Flat(path[i - 1], path[i]);
    return s;
}

// Side roads that end at the highway's edge are joined to it: from the long straight into town by
// the south link, not round by the far end of the highway.
TEST(AutopilotRoads, SideRoadsMeetTheHighway) {
    const autopilot::RoadNetwork net = AutopilotRoads();
    const Vector3 from{-300, 20, -903}, to{203, 20, -200};
    std::vector<float> limits;
    const std::vector<Vector3> route = net.Route(from, Vector3{1, 0, 0}, to, &limits);
    // About 500 m of highway and 700 m of the link.
    EXPECT_LT(Length(route), 1400.0f);
    ASSERT_EQ(limits.size(), route.size());
    EXPECT_FLOAT_EQ(limits[route.size() / 4], 110.0f);  // the highway's posted limit
}

CarView Car(Vector3 at, Vector3 forward, float speed) {
    CarView c;
    c.position = at;
    c.forward = forward;
    c.up = {0, 1, 0};
    c.velocity = forward * speed;
    c.speed = speed;
    return c;
}

TEST(AutopilotDriving, OpenRoadLimitsRaiseTheSpeedOnlyWhereTheyAreHigh) {
    std::vector<Vector3> path;
    for (int i = 0; i <= 20; ++i) path.push_back({0, 0, 25.0f * static_cast<float>(i)});
    autopilot::DriveStyle style;
    style.maxSpeed = 22;
    style.roadLimitScale = 1.35f;
    const std::vector<float> highway(path.size(), 110.0f), street(path.size(), 50.0f);
    const Vector3 at = path[1];
    EXPECT_NEAR(autopilot::Driver::SpeedFor(path, highway, 1, at, style), 110.0f / 3.6f * 1.35f, 0.01f);
    EXPECT_FLOAT_EQ(autopilot::Driver::SpeedFor(path, street, 1, at, style), 22.0f);
    EXPECT_FLOAT_EQ(autopilot::Driver::SpeedFor(path, {}, 1, at, style), 22.0f);
    style.roadLimitScale = 0;  // not asked for: the limits change nothing
    EXPECT_FLOAT_EQ(autopilot::Driver::SpeedFor(path, highway, 1, at, style), 22.0f);
}

// A right-angle turn between two long legs (a crossing on a route) is taken as tight as its span says.
TEST(AutopilotDriving, CornerSpanTightensATurnBetweenLongLegs) {
    const std::vector<Vector3> path{{0, 0, 0}, {0, 0, 60}, {60, 0, 60}, {60, 0, 120}};
    autopilot::DriveStyle style;
    style.maxSpeed = 22;
    const Vector3 at{0, 0, 59};  // a metre short of the corner: its own speed rules, plus a metre of braking
    const float wide = autopilot::Driver::SpeedFor(path, 0, at, style);
    style.cornerSpan = 14;
    const float tight = autopilot::Driver::SpeedFor(path, 0, at, style);
    const auto corner = [&](float span) { return std::sqrt(style.cornerGrip * span / 1.5708f + 2 * style.braking); };
    EXPECT_NEAR(wide, corner(60), 0.1f);
    EXPECT_NEAR(tight, corner(14), 0.1f);
}

TEST(AutopilotDriving, TrafficInTheWay) {
    const std::vector<Vector3> path{{0, 0, 0}, {0, 0, 100}, {0, 0, 200}};
    const CarView car = Car({0, 0, 0}, {0, 0, 1}, 15);
    struct Case {
        const char* what;
        TrafficWatch::Other other;
        bool slows;
    };
    const Case cases[] = {
        {"stopped in the lane ahead", {{0.5f, 0, 30}, {0, 0, 0}}, true},
        {"in the lane beside", {{5.5f, 0, 30}, {0, 0, 0}}, false},
        {"behind", {{0, 0, -15}, {0, 0, 0}}, false},
        {"crossing into the way", {{-8, 0, 30}, {8, 0, 0}}, true},
        // Ten metres a second: 6 m between the looks 0.6 s apart, more than the path is wide.
        {"crossing fast from the side", {{-3.0f, 0, 30}, {10, 0, 0}}, true},
        {"crossing away from it", {{-4, 0, 30}, {-8, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        const float cap = TrafficWatch::CapFor(car, path, {c.other}, 5.0f);
        EXPECT_EQ(cap < 30.0f, c.slows) << c.what << ": " << cap;
    }
    // A car driving away ahead is followed at about its own speed, not stopped for.
    const float follow = TrafficWatch::CapFor(car, path, {{{0, 0, 12}, {0, 0, 12}}}, 5.0f);
    EXPECT_GE(follow, 12.0f);
    EXPECT_LT(follow, 15.0f);
}

// A town car standing in the way is passed on the left: along a straight street, round a corner
// only in a crossing's open square, and never by a way round that starts level with the car or
// behind it (it would turn the car round into the one standing there).
TEST(AutopilotDriving, WayRoundAStandingCar) {
    using V = Vector3;
    struct Case {
        const char* what;
        std::vector<Vector3> path;
        Vector3 standing;
        bool inCrossing;
        bool passes;
    };
    const Case cases[] = {
        {"along a straight street", {{0, 0, 0}, {100, 0, 0}}, {20, 0, 0.3f}, false, true},
        {"just round a corner in a street", {{0, 0, 0}, {4, 0, 0}, {4, 0, 30}}, {4.5f, 0, 5}, false, false},
        {"just round a corner in a crossing", {{0, 0, 0}, {4, 0, 0}, {4, 0, 30}}, {4.5f, 0, 5}, true, true},
        {"at a dead end, the route's last step across the lane", {{0, 0, 0}, {30, 0, 0}, {30.1f, 0, -2.5f}},
         {27, 0, 0.5f}, false, true},
        {"off to the side of the path", {{0, 0, 0}, {100, 0, 0}}, {20, 0, 6}, false, false},
    };
    const V from{0, 0, 0};
    for (const Case& c : cases) {
        const std::vector<V> round = autopilot::PassOnTheLeft(c.path, from, c.standing, c.inCrossing);
        EXPECT_EQ(round != c.path, c.passes) << c.what;
        if (!c.passes || round == c.path) continue;
        // The way the path runs at the standing car: the last leg that reaches past it.
        V dir;
        for (size_t i = 0; i + 1 < c.path.size(); ++i)
            if (Flat(c.path[i + 1], from) > Flat(c.standing, from)) {
                dir = autopilot::FlatDir(c.path[i + 1] - c.path[i]);
                break;
            }
        const V left{-dir.z, 0, dir.x};
        bool beside = false;
        for (size_t i = 1; i < round.size(); ++i) {
            EXPECT_GT(autopilot::FlatDot(round[i] - from, dir), 0.0f) << c.what << ": point " << i << " is behind";
            const V off = round[i] - c.standing;
            if (std::fabs(autopilot::FlatDot(off, dir)) < 1.0f && autopilot::FlatDot(off, left) > 3.5f) beside = true;
        }
        EXPECT_TRUE(beside) << c.what << ": no point of the way round passes it on the left";
    }
}

class ArriveMission : public ::testing::TestWithParam<int> {};

TEST_P(ArriveMission, IsWon) {
    const fs::path dir = fs::temp_directory_path() / ("rc-autopilot-arrive-" + std::to_string(GetParam()));
    const nlohmann::json r = test::PlayMission(dir, GetParam());
    fs::remove_all(dir);
    ASSERT_FALSE(r.is_null()) << "no report";
    EXPECT_EQ(r.value("result", ""), "won");
    EXPECT_GE(r.value("stars", 0), 1);
    EXPECT_FALSE(r.value("score", "").empty());
}

INSTANTIATE_TEST_SUITE_P(Meetings, ArriveMission, ::testing::Values(1, 4, 14, 20));
INSTANTIATE_TEST_SUITE_P(BossDriver, ArriveMission, ::testing::Values(18));

}  // namespace
}  // namespace rc
