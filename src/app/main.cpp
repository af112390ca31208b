// ridgecrawl: the game's entry point.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    rc::ParseResult parsed = rc::ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "ridgecrawl: %s\nrun 'ridgecrawl --help' for the list of options\n", parsed.error.c_str());
        return 2;
    }
    rc::Options& options = parsed.options;
    if (options.help) {
        std::fputs(rc::UsageText().c_str(), stdout);
        return 0;
    }
    if (!options.headless) {
        // The window and renderer are not part of this build yet: run the same game headless so
        // that the start command still plays it, and say so.
        std::fputs("ridgecrawl: no desktop front end in this build; running headless\n", stderr);
        options.headless = true;
        if (!options.frames && !options.seconds) options.seconds = 10.0;
        if (options.dumpState.empty()) options.dumpState = "-";
    }
    rc::Game game(options);
    std::string error;
    if (!game.Init(error)) {
        std::fprintf(stderr, "ridgecrawl: %s\n", error.c_str());
        return 2;
    }
    return game.Run();
}
