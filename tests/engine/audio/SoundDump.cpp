// Writes every SoundBank clip to <folder>/<name>.wav and prints its sample statistics.
// Usage: sound_dump <folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "engine/audio/WavFile.h"

// Returns 2 when the arguments or the folder are unusable, 1 when at least one file could not be
// written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_dump <folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // With an error code passed in, failure is reported through ec instead of thrown, and a folder
    // that already exists is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "sound_dump: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 2;
    }
    std::printf("%-16s %7s %6s %6s %7s %8s %8s %8s\n", "name", "seconds", "peak", "rms", "clipped", "maxStep", "meanStep", "seam");
    int failures = 0;
    for (std::string_view name : rc::SoundBank::Names()) {
        rc::AudioClipPtr clip = rc::SoundBank::Get(name);
        const rc::Synth::Stats st = rc::Synth::Measure(clip->data());
        const std::filesystem::path file = dir / (std::string(name) + ".wav");
        // A failed write is only counted, so the remaining clips are still written and this one
        // still gets its row.
        if (!rc::WriteWav(*clip, file)) {
            std::fprintf(stderr, "sound_dump: cannot write %s\n", file.c_str());
            ++failures;
        }
        // A string_view need not end in a null, so its length is passed along with it. The seam is
        // cut to six characters, 0.012345 becoming 0.0123, and one-shots show a dash.
        std::printf("%-16.*s %7.2f %6.3f %6.3f %7d %8.4f %8.4f %8s\n", static_cast<int>(name.size()), name.data(), clip->length(),
                    st.peak, st.rms, st.clipped, st.maxStep, st.meanStep,
                    rc::SoundBank::IsLoop(name) ? std::to_string(st.seamStep).substr(0, 6).c_str() : "-");
    }
    return failures ? 1 : 0;
}
