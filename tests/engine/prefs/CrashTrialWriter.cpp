// The game's save patterns in a loop, for scripts/crash_trial.sh to kill at random moments.
//
//   prefs_crash_writer DIR   opens DIR/prefs.sqlite and saves until killed
//
// Every Save carries one counter value n, and every key a group writes is derived from the n of
// its last Save, so a reader can tell a torn group (keys from two different saves) from a whole
// one. After each successful Save the writer prints "saved n" on stdout (unbuffered), which is
// the promise the trial checks: a save that was reported must survive the kill.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/prefs/PlayerPrefs.h"

namespace {

using rc::PlayerPrefs;

// Exact in a float, so the reader compares bits, not tolerances.
float Channel(long n, int k) { return static_cast<float>((n * k) % 256) / 256.0f; }

// A value longer than one database page, so a torn write would show inside one string.
std::string LongText(long n) {
    std::string s = "n=" + std::to_string(n) + ";";
    while (s.size() < 6000) s += static_cast<char>('a' + (n + static_cast<long>(s.size())) % 26);
    return s;
}

void Saved(long n) {
    if (!PlayerPrefs::Save()) {
        std::fprintf(stderr, "prefs_crash_writer: save %ld failed\n", n);
        std::exit(1);
    }
    std::printf("saved %ld\n", n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_crash_writer DIR\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!PlayerPrefs::Open(std::filesystem::path(argv[1]) / "prefs.sqlite")) return 1;
    long n = 0;
    for (const auto& [key, value] : PlayerPrefs::All())
        if (key.rfind("seq.", 0) == 0) n = std::max<long>(n, std::get<int>(value));
    std::printf("ready %ld\n", n);
    // The group is chosen by n, so a restarted writer carries on the same cycle.
    for (;;) {
        ++n;
        switch (n % 5) {
            case 1:  // Garage: choosing a car writes the car and its paint in one save.
                PlayerPrefs::SetInt("car", static_cast<int>(n % 8 + 1));
                PlayerPrefs::SetFloat("colorR", Channel(n, 3));
                PlayerPrefs::SetFloat("colorG", Channel(n, 5));
                PlayerPrefs::SetFloat("colorB", Channel(n, 7));
                PlayerPrefs::SetInt("seq.select", static_cast<int>(n));
                break;
            case 2: {  // Garage paint: the car's own paint and the global one, one save.
                const std::string car = "color-Car" + std::to_string(n % 8 + 1);
                PlayerPrefs::SetFloat(car + "-r", Channel(n, 11));
                PlayerPrefs::SetFloat(car + "-g", Channel(n, 13));
                PlayerPrefs::SetFloat(car + "-b", Channel(n, 17));
                PlayerPrefs::SetFloat("colorR", Channel(n, 11));
                PlayerPrefs::SetFloat("colorG", Channel(n, 13));
                PlayerPrefs::SetFloat("colorB", Channel(n, 17));
                PlayerPrefs::SetInt("seq.paint", static_cast<int>(n));
                PlayerPrefs::SetInt("seq.paint.car", static_cast<int>(n % 8 + 1));
                break;
            }
            case 3:  // An unlock on its own (the store is tried here; the garage saves unlock and price together).
                PlayerPrefs::SetInt("iap-Car" + std::to_string(n % 8 + 1), 1);
                PlayerPrefs::SetInt("seq.iap", static_cast<int>(n));
                break;
            case 4:
                PlayerPrefs::SetInt("STARS", static_cast<int>(n % 60));
                PlayerPrefs::SetInt("seq.stars", static_cast<int>(n));
                break;
            default:  // A won mission, the odometer, the position and a long text, one save.
                PlayerPrefs::SetInt("M" + std::to_string(n % 20 + 1), static_cast<int>(n % 3 + 1));
                PlayerPrefs::SetFloat("distancekm", static_cast<float>(n) * 0.5f);
                PlayerPrefs::SetFloat("lastposX", static_cast<float>(n % 4096));
                PlayerPrefs::SetFloat("lastposY", static_cast<float>((n * 3) % 4096));
                PlayerPrefs::SetFloat("lastposZ", static_cast<float>((n * 5) % 4096));
                PlayerPrefs::SetString("journal", LongText(n));
                PlayerPrefs::SetInt("seq.drive", static_cast<int>(n));
                break;
        }
        Saved(n);
    }
}
