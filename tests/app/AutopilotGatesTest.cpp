// The slaloms and the races played by the autopilot from a fresh data directory: each is won, and
// the win dialog's score is the kind the mission rates by (a time, or a finishing position).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "AutopilotFixture.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

struct GatesCase {
    int id;
    const char* what;
    const char* score;  // the shape of the win dialog's score
};

void PrintTo(const GatesCase& c, std::ostream* os) { *os << "mission " << c.id << " (" << c.what << ")"; }

class AutopilotGates : public ::testing::TestWithParam<GatesCase> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rc-autopilot-gates-" + std::to_string(GetParam().id));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(AutopilotGates, WinsWithAStar) {
    const GatesCase& c = GetParam();
    const nlohmann::json r = test::PlayMission(dir_, c.id);
    ASSERT_FALSE(r.is_null()) << "no report for mission " << c.id;
    EXPECT_EQ(r.value("result", ""), "won");
    EXPECT_GE(r.value("stars", 0), 1);
    EXPECT_LE(r.value("stars", 0), 3);
    const std::string score = r.value("score", "");
    EXPECT_TRUE(std::regex_search(score, std::regex(c.score))) << "score \"" << score << "\"";
}

constexpr const char* kTime = R"(Time : [0-9]+\.[0-9] sec)";
constexpr const char* kPlace = R"(Position : [1-3]\b)";

INSTANTIATE_TEST_SUITE_P(SlalomsAndRaces, AutopilotGates,
                         ::testing::Values(GatesCase{3, "cone slalom south of town", kTime},
                                           GatesCase{6, "high-speed gates on the highway", kTime},
                                           GatesCase{10, "mountain slalom with grass borders", kTime},
                                           GatesCase{19, "cone slalom by the lake", kTime},
                                           GatesCase{7, "race in the hills", kPlace},
                                           GatesCase{15, "race round the lake road", kPlace}),
                         [](const ::testing::TestParamInfo<GatesCase>& i) {
                             return "Mission" + std::to_string(i.param.id);
                         });

}  // namespace
}  // namespace rc
