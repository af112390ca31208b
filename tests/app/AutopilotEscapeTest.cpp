// The shake-offs, the demolition and the obstacle course played by the autopilot from a fresh
// data directory: each is won with at least one star, and the score shows what was done.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AutopilotFixture.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

struct EscapeCase {
    int id;
    const char* scoreLabel;  // the win dialog's score line starts with it
    int bound;               // the number after the label is at least this...
    bool atMost;             // ...or at most, for the arrest percentage
    int minStars = 1;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << "mission " << c.id; }

class AutopilotEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(AutopilotEscape, WinsWithAStarAndAScore) {
    const EscapeCase& c = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("rc-autopilot-escape-" + std::to_string(c.id));
    const nlohmann::json r = test::PlayMission(dir, c.id);
    fs::remove_all(dir);
    ASSERT_FALSE(r.is_null()) << "no report entry";
    EXPECT_EQ(r.value("result", ""), "won");
    EXPECT_GE(r.value("stars", 0), c.minStars) << r.dump();
    const std::string score = r.value("score", "");
    ASSERT_EQ(score.rfind(c.scoreLabel, 0), 0u) << score;
    const int value = std::atoi(score.c_str() + std::string(c.scoreLabel).size());
    if (c.atMost)
        EXPECT_LE(value, c.bound) << score;
    else
        EXPECT_GE(value, c.bound) << score;
}

// A shake-off is won once the police is left behind; the arrest gauge must not have filled past
// the two-star mark. The demolition is "won" when its time runs out whatever the count, so the
// wrecks must reach three: alone, the seeds after this one make four to six, but this one loses
// ten seconds turning back and forth at a crossing while its target drives past (town cars no
// longer circle in crossings, where they used to pile up into wrecks of their own). The course
// needs one star to be worth more than a drive.
INSTANTIATE_TEST_SUITE_P(Missions, AutopilotEscape,
                         ::testing::Values(EscapeCase{5, "Arrest : ", 60, true},
                                           EscapeCase{11, "Destroyed Cars : ", 3, false},
                                           EscapeCase{16, "Stars collected : ", 1, false},
                                           EscapeCase{17, "Arrest : ", 60, true}),
                         [](const auto& info) { return "Mission" + std::to_string(info.param.id); });

}  // namespace
}  // namespace rc
