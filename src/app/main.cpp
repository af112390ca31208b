// ridgecrawl: the game's entry point.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/core/Heap.h"

int main(int argc, char** argv) {
    rc::ReserveHeap(std::size_t{160} << 20);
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
    rc::Game game(options);
    std::string error;
    if (!game.Init(error)) {
        std::fprintf(stderr, "ridgecrawl: %s\n", error.c_str());
        return 2;
    }
    return game.Run();
}
