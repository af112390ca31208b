/*
 * Turns the argument list into the Options that Game runs with, or into an error text.
 * ParseCommandLine walks the arguments once, with ParseNumber and ParseScreen checking the numeric
 * values on the way, and judges conflicting options only after the walk, when the whole set is
 * known. Nothing here prints or opens a file: texts and paths go back to the caller.
 * DefaultDataDir reads the environment and serves Game::Init when no --data-dir was given.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rc {

namespace {

// Accepts s only if the whole text is one number of type T. std::from_chars ignores the locale and
// takes no leading space or plus sign, so " 5" and "+5" fail. out may already be written when
// trailing characters make the result false, so use it only on true.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // An overflow shows up in ec, leftover text in p: "12abc" parses as 12 but stops before end,
    // so it is refused.
    return ec == std::errc() && p == end;
}

// Splits at the first lower-case 'x': "1280x720" gives "1280" and "720". "1280x" leaves an empty
// height and "800x600x2" leaves "600x2", and ParseNumber refuses both. Each side must be 1 to
// 16384. w can be changed even when h then fails.
bool ParseScreen(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos) return false;
    return ParseNumber(s.substr(0, x), w) && ParseNumber(s.substr(x + 1), h) && w > 0 && h > 0 && w <= 16384 &&
           h <= 16384;
}

}  // namespace

// Kept by hand: a new option needs a line here as well as a branch in ParseCommandLine, and
// defaults quoted here have to follow the initial values in Options.
std::string UsageText() {
    return "usage: ridgecrawl [options]\n"
           "  --headless             no window, sound or devices; fixed frame time\n"
           "  --data-dir DIR         where saves and caches live (default $XDG_DATA_HOME/ridgecrawl,\n"
           "                         else ~/.local/share/ridgecrawl)\n"
           "  --scene NAME           first scene: Menu (default), Garage or FreeFlight\n"
           "  --frames N             stop after N frames\n"
           "  --seconds S            stop after S seconds of run time (pauses included)\n"
           "  --dt S                 headless frame time in seconds (default 0.0333)\n"
           "  --screen WxH           screen or window size in pixels (default 1280x720)\n"
           "  --dpi D                screen density in dots per inch (default 96)\n"
           "  --fullscreen           start in fullscreen (F11 toggles)\n"
           "  --platform P           desktop (keyboard scheme) or android (touch scheme)\n"
           "  --seed N               seed of the game's random generator (default 1)\n"
           "  --script FILE          scripted input: a JSON array of timed events\n"
           "  --dump-state FILE      write the game state as JSON at exit\n"
           "  --screenshot FILE      save the last frame as a PNG (with --frames or --seconds)\n"
           "  --settings FILE        settings file (default settings.json in the data directory)\n"
           "  --autopilot            let the autopilot drive the player's car through the missions\n"
           "                         not yet won (in the FreeFlight world)\n"
           "  --mission N            the autopilot plays mission N (repeat for several)\n"
           "  --all-missions         the autopilot plays the twenty missions in order\n"
           "  --report FILE          autopilot report: FILE.json and FILE.md (default\n"
           "                         autopilot-report in the data directory)\n"
           "  --record FILE          save the run's input (with its seed and version) at exit\n"
           "  --replay FILE          play a recorded run back, frame for frame\n"
           "  --soak S               the autopilot plays the twenty missions over and over for S\n"
           "                         simulated seconds (for endurance runs)\n"
           "  --stats FILE           write memory, object, timed-call and routine counts as CSV\n"
           "                         every simulated minute\n"
           "  --log-level L          error, warning (default), info or debug\n"
           "  --help                 show this text\n";
}

// Reads left to right and stops at the first error, with the options parsed so far still in the
// result. args must not include the program name, which would be taken for an unknown option. A
// repeated option overwrites its earlier value, except --mission, which appends.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](std::string msg) {
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. It does not look at the text: in "--report --headless" the file is named
        // "--headless". At the end of the list it returns false and leaves out alone, so messages
        // then show ''.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a bad option behind it still gives an error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--all-missions") {
            o.autopilot = true;
            // Drops missions named earlier, so that "--mission 3 --all-missions" plays 3 once, in
            // its place among the twenty.
            o.missions.clear();
            for (int id = 1; id <= 20; ++id) o.missions.push_back(id);
        } else if (a == "--mission") {
            int n = 0;
            // value has to run first, as it fills v for ParseNumber and for the message.
            if (!value(v) || !ParseNumber(v, n) || n < 1 || n > 20)
                return fail("--mission needs a mission number from 1 to 20, got '" + v + "'");
            o.autopilot = true;
            // Keeps the order given and any repeats: "--mission 5 --mission 2" plays 5, then 2.
            o.missions.push_back(n);
        } else if (a == "--soak") {
            double sec = 0;
            // from_chars also reads "inf" and "nan". A NaN would slip past sec <= 0, since
            // comparisons with it are false, hence the isfinite test.
            if (!value(v) || !ParseNumber(v, sec) || !std::isfinite(sec) || sec <= 0)
                return fail("--soak needs a number of simulated seconds > 0, got '" + v + "'");
            o.soak = sec;
            o.autopilot = true;
            // Missions already named are kept: "--mission 5 --soak 600" repeats only mission 5.
            if (o.missions.empty())
                for (int id = 1; id <= 20; ++id) o.missions.push_back(id);
        } else if (a == "--stats") {
            // An empty value is refused because an empty path in Options means the option was not
            // given.
            if (!value(v) || v.empty()) return fail("--stats needs a file");
            o.stats = v;
        } else if (a == "--report") {
            if (!value(v) || v.empty()) return fail("--report needs a file");
            o.report = v;
        } else if (a == "--record") {
            if (!value(v) || v.empty()) return fail("--record needs a file");
            o.record = v;
        } else if (a == "--replay") {
            if (!value(v) || v.empty()) return fail("--replay needs a file");
            o.replay = v;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a directory");
            o.dataDir = v;
        } else if (a == "--scene") {
            // Only emptiness is checked here. Game::Init looks the name up once the world's scenes
            // are registered.
            if (!value(v) || v.empty()) return fail("--scene needs a scene name");
            o.scene = v;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v) || !ParseNumber(v, n) || n < 0) return fail("--frames needs a whole number >= 0, got '" + v + "'");
            // Zero is a real limit, not "no limit": the optional is then set, and
            // Game::LimitReached is true before the first frame.
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !ParseNumber(v, s) || !std::isfinite(s) || s < 0)
                return fail("--seconds needs a number of seconds >= 0, got '" + v + "'");
            o.seconds = s;
        } else if (a == "--dt") {
            double s = 0;
            // Zero is excluded because simulated time would stand still. Game::LoadReplay holds a
            // recorded dt to the same range.
            if (!value(v) || !ParseNumber(v, s) || !std::isfinite(s) || s <= 0 || s > 1)
                return fail("--dt needs a frame time in seconds in (0, 1], got '" + v + "'");
            o.dt = s;
        } else if (a == "--screen") {
            if (!value(v) || !ParseScreen(v, o.screenWidth, o.screenHeight))
                return fail("--screen needs WIDTHxHEIGHT in pixels, got '" + v + "'");
            // Tells an explicit 1280x720 from the default of the same size.
            o.screenGiven = true;
        } else if (a == "--dpi") {
            float d = 0;
            if (!value(v) || !ParseNumber(v, d) || !std::isfinite(d) || d < 0 || d > 10000)
                return fail("--dpi needs a density >= 0, got '" + v + "'");
            // Without --dpi the optional stays empty and Game::Init leaves Screen::dpi as it is.
            o.dpi = d;
        } else if (a == "--platform") {
            // Game::Init compares only with "android" and treats any other text as desktop, so a
            // misspelt name has to be caught here.
            if (!value(v) || (v != "desktop" && v != "android"))
                return fail("--platform must be desktop or android, got '" + v + "'");
            o.platform = v;
        } else if (a == "--seed") {
            uint64_t s = 0;
            // For an unsigned type from_chars takes no minus sign, so "-1" fails instead of
            // wrapping round.
            if (!value(v) || !ParseNumber(v, s)) return fail("--seed needs a whole number >= 0, got '" + v + "'");
            o.seed = s;
        } else if (a == "--script") {
            if (!value(v) || v.empty()) return fail("--script needs a file");
            o.script = v;
        } else if (a == "--dump-state") {
            if (!value(v) || v.empty()) return fail("--dump-state needs a file");
            o.dumpState = v;
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file");
            o.screenshot = v;
        } else if (a == "--settings") {
            if (!value(v) || v.empty()) return fail("--settings needs a file");
            o.settings = v;
        } else if (a == "--log-level") {
            // Game::Init ignores the result of Log::ParseLevel, so this is where a wrong level
            // name gets reported.
            if (!value(v) || (v != "error" && v != "warning" && v != "info" && v != "debug"))
                return fail("--log-level must be error, warning, info or debug, got '" + v + "'");
            o.logLevel = v;
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    // Tests whether both were given, not their values: "--frames 0 --seconds 5" is refused too.
    if (o.frames && o.seconds) return fail("--frames and --seconds cannot be used together");
    // A replay feeds its events through the same ScriptInput slot that --script fills, and the
    // autopilot would force its own scene. --soak and --all-missions also set autopilot, so they
    // are caught here as well.
    if (!o.replay.empty() && (o.autopilot || !o.script.empty()))
        return fail("--replay plays recorded input: leave out --autopilot, --mission and --script");
    if (!o.replay.empty() && !o.record.empty()) return fail("--replay and --record cannot be used together");
    if (!o.screenshot.empty() && o.headless) return fail("--screenshot needs the window: leave out --headless");
    // Game::Run takes the shot on the frame that reaches the limit, so a run without one would
    // never save it.
    if (!o.screenshot.empty() && !o.frames && !o.seconds) return fail("--screenshot needs --frames or --seconds");
    return r;
}

// A variable that is set but empty counts as unset. The last fallback is relative, so it depends
// on the working directory.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "ridgecrawl";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ridgecrawl";
    return std::filesystem::path("ridgecrawl-data");
}

}  // namespace rc
