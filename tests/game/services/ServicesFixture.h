// A fresh game for each services test: runtime, data directory, preferences and settings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/services/analytics/GoogleAnalytics.h"

namespace rc::testing {

// Gives a test its own data directory and a runtime that it drives frame by frame. Log lines are
// collected in logs, where Logged() looks for them, and are printed only if the test fails.
// Derived fixtures call the base SetUp() first and the base TearDown() last.
class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name are both in the path, so test processes running side by
        // side do not share a directory.
        dir =
            std::filesystem::temp_directory_path() / ("rc-services-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Application::Reset();
        Application::persistentDataPath = dir;
        Time::Reset();
        Config::Reset();
        Settings::Reset();
        PlayerPrefs::Close();
        PlayerPrefs::DeleteAll();
        Log::SetLevel(LogLevel::Debug);
        // The sink captures this, so TearDown() has to remove it before the fixture is destroyed.
        Log::SetSink([this](LogLevel level, std::string_view line) { logs.push_back({level, std::string(line)}); });
        runtime = std::make_unique<Runtime>();
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : logs) std::fprintf(stderr, "log: %s\n", l.second.c_str());
        // The runtime goes first, while the sink, the preferences and the data directory still
        // exist.
        runtime.reset();
        Log::SetSink({});
        Log::SetLevel(LogLevel::Warning);
        PlayerPrefs::Close();
        std::filesystem::remove_all(dir);
    }

    // A new runtime, as the next run of the game sees it: same data directory and preferences.
    void Restart() {
        // The old runtime is destroyed before the new one is built; the assignment alone would
        // construct the second while the first was still alive. Component pointers from before the
        // call must not be used afterwards.
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        Time::Reset();
    }

    GoogleAnalytics* AddAnalytics() {
        GameObject* go = GameObject::Create("GoogleAnalytics");
        DontDestroyOnLoad(go);
        return go->AddComponent<GoogleAnalytics>();
    }

    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) runtime->Frame(dt);
    }
    // Frames with a little real time between them, so that local transfers can progress.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 600) {
        // With the default limit this sleeps for at least 1.2 seconds in total, 600 times 2 ms,
        // before it gives up.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            runtime->Frame(1.0f / 30.0f);
        }
        // The last frame may have met the condition, so it is tested once more.
        return done();
    }

    // Searches for a part of a line among the messages since logs was last cleared. Restart() does
    // not clear them.
    bool Logged(std::string_view text) const {
        for (const auto& l : logs)
            if (l.second.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir;
    std::unique_ptr<Runtime> runtime;
    std::vector<std::pair<LogLevel, std::string>> logs;
};

}  // namespace rc::testing
