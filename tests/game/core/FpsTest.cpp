#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/core/Config.h"
#include "game/core/Fps.h"

namespace rc {
namespace {

// Runs `seconds` whole seconds, each at the given frame rate.
void RunSeconds(Runtime& rt, const std::vector<int>& rates) {
    for (int fps : rates)
        for (int i = 0; i < fps; ++i) rt.Frame(1.0f / static_cast<float>(fps));
}

struct FpsCase {
    const char* name;
    bool startLow, forced;
    std::vector<int> rates;
    bool low, veryLow;
};

TEST(Fps, OneSecondWindowsSwitchTheFlags) {
    const FpsCase cases[] = {
        {"steady 25 fps sets LOW after the fourth second", false, false, {25, 25, 25, 25, 25, 25}, true, false},
        {"three slow seconds are not enough", false, false, {25, 25, 25, 60}, false, false},
        {"steady 15 fps sets both", false, false, {15, 15, 15, 15, 15, 15}, true, true},
        // Windows start at the frame that ends the previous one, so they slide against the seconds;
        // two-second blocks keep each slow window slow.
        {"slow windows count in total, not in a row", false, false, {25, 25, 60, 60, 25, 25, 60, 60, 60}, true, false},
        {"three slow windows then fast ones do not switch", false, false, {25, 25, 60, 60, 25, 60, 60, 60}, false,
         false},
        {"good frame rates clear LOW after four windows", true, false, {60, 60, 60, 60, 60, 60}, false, false},
        {"forced LOW never clears", true, true, {60, 60, 60, 60, 60, 60, 60, 60}, true, false},
    };
    for (const FpsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Config::Reset();
        Time::Reset();
        Config::LOW_FPS = c.startLow;
        Config::forceLOWFPS = c.forced;
        Runtime rt;
        GameObject::Create("Fps")->AddComponent<Fps>();
        RunSeconds(rt, c.rates);
        EXPECT_EQ(Config::LOW_FPS, c.low);
        EXPECT_EQ(Config::VERY_LOW_FPS, c.veryLow);
    }
    Config::Reset();
}

TEST(Fps, CountsTheFramesOfTheLastWindow) {
    Config::Reset();
    Time::Reset();
    Runtime rt;
    Fps* fps = GameObject::Create("Fps")->AddComponent<Fps>();
    RunSeconds(rt, {30, 30, 30});
    // Each completed window counts the frames strictly inside it; the completing frame is not one.
    EXPECT_GE(fps->nbFPS, 28);
    EXPECT_LE(fps->nbFPS, 30);
}

}  // namespace
}  // namespace rc
