// Plays missions with the autopilot in-process, as `ridgecrawl --headless --mission N` does, and
// reads the report back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/FreshProcess.h"
#include "app/Game.h"

namespace rc::test {

// The report's entry for mission `id` after playing it from a fresh data directory under `dir`
// (null json when the run did not report it). RC_TEST_LOG=debug shows the autopilot's trace.
inline nlohmann::json PlayMission(const std::filesystem::path& dir, int id, std::vector<std::string> extra = {}) {
    namespace fs = std::filesystem;
    const fs::path data = dir / ("mission" + std::to_string(id));
    fs::remove_all(data);
    std::vector<std::string> args{"--headless", "--mission", std::to_string(id), "--data-dir", data.string(),
                                  "--report", (data / "report").string()};
    if (const char* l = std::getenv("RC_TEST_LOG")) args.insert(args.end(), {"--log-level", l});
    args.insert(args.end(), extra.begin(), extra.end());
    FreshProcess();
    ParseResult parsed = ParseCommandLine(args);
    EXPECT_EQ(parsed.error, "");
    {
        Game game(parsed.options);
        std::string error;
        EXPECT_TRUE(game.Init(error)) << error;
        game.Run();
    }
    std::ifstream in(data / "report.json");
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    if (report.is_discarded() || !report.contains("missions")) return {};
    for (const nlohmann::json& m : report["missions"])
        if (m.value("mission", 0) == id) return m;
    return {};
}

}  // namespace rc::test
