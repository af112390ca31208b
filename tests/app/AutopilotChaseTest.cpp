// The chase missions played whole by the autopilot: following a leader car, following the
// helicopter, and arresting a fleeing car. Each must be won from a fresh data directory, with a
// rating and a score the win dialog could really show for that mission.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "app/AutopilotFixture.h"

namespace rc {
namespace {

struct ChaseCase {
    int id;
    const char* name;
    // The number in the shown score ("Max Distance : 20.0 m", or the time left) lies in (low, high]:
    // a follow is lost past its distance limit, an arrest when its time runs out.
    float low, high;
    // The fewest stars the win may show: the copter chase is rated by its largest gap alone,
    // and a driver who keeps to the helicopter's streets stays within the two-star gap.
    int minStars = 1;
};

void PrintTo(const ChaseCase& c, std::ostream* os) { *os << "mission " << c.id; }

class AutopilotChase : public ::testing::TestWithParam<ChaseCase> {};

// The first number in a score text, NaN when there is none.
float ScoreNumber(const std::string& score) {
    const size_t at = score.find_first_of("0123456789");
    return at == std::string::npos ? NAN : std::strtof(score.c_str() + at, nullptr);
}

TEST_P(AutopilotChase, IsWonWithAStar) {
    const ChaseCase& c = GetParam();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("rc-chase-" + std::to_string(c.id));
    const nlohmann::json r = test::PlayMission(dir, c.id);
    ASSERT_FALSE(r.is_null()) << "no report for mission " << c.id;
    EXPECT_EQ(r.value("result", ""), "won") << r.dump();
    EXPECT_GE(r.value("stars", 0), c.minStars) << r.dump();
    const std::string score = r.value("score", "");
    const float n = ScoreNumber(score);
    EXPECT_GT(n, c.low) << score;
    EXPECT_LE(n, c.high) << score;
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Missions, AutopilotChase,
                         ::testing::Values(ChaseCase{2, "FollowFreddy", 0, 46}, ChaseCase{8, "Robbery", 0, 160},
                                           ChaseCase{12, "EscortBoss", 0, 46}, ChaseCase{13, "TheftAuto", 0, 110},
                                           ChaseCase{9, "CopterChase", 0, 50, 2}),
                         [](const ::testing::TestParamInfo<ChaseCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace rc
