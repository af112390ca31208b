// The game's command line: flags, their values, and the usage text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rc {

struct Options {
    bool headless = false;
    std::filesystem::path dataDir;  // empty: the platform default
    std::string scene = "Menu";
    std::optional<long> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 30.0;
    int screenWidth = 1280, screenHeight = 720;
    bool screenGiven = false;
    std::optional<float> dpi;
    std::string platform = "desktop";
    uint64_t seed = 1;
    std::filesystem::path script;
    std::filesystem::path dumpState;
    std::filesystem::path settings;
    std::filesystem::path screenshot;  // render, save this PNG at the end of the run, exit  // empty: settings.json in the data directory
    std::string logLevel = "warning";
    bool fullscreen = false;
    bool autopilot = false;
    std::vector<int> missions;           // --mission N (repeatable) or --all-missions: 1..20
    std::filesystem::path report;        // autopilot report, without extension
    std::filesystem::path record;        // write the run's input here at exit
    std::filesystem::path replay;        // play a recorded run back
    double soak = 0;                     // autopilot: play the missions again and again for this long
    std::filesystem::path stats;         // write resource figures as CSV every simulated minute
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();
// $XDG_DATA_HOME/ridgecrawl, else ~/.local/share/ridgecrawl, else ./ridgecrawl-data.
std::filesystem::path DefaultDataDir();

}  // namespace rc
