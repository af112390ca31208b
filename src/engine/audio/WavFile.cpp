/*
 * Builds the whole WAV file in memory, a 44-byte header and then the samples as 16-bit integers,
 * and writes it to disk in one go.
 */
#include "engine/audio/WavFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace rc {

namespace {
// Puts the lowest byte first on any host, as WAV requires: 44100 in 4 bytes becomes 44 AC 00 00.
void Put(std::vector<char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put(std::vector<char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

bool WriteWav(const AudioClip& clip, const std::filesystem::path& path) {
    const auto data = clip.data();
    const uint32_t channels = static_cast<uint32_t>(clip.channels());
    const uint32_t rate = static_cast<uint32_t>(clip.frequency());
    const uint32_t dataBytes = static_cast<uint32_t>(data.size() * 2);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    Put(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
    Put(out, 36 + dataBytes, 4);
    Put(out, "WAVE");
    Put(out, "fmt ");
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, channels, 2);
    Put(out, rate, 4);
    Put(out, rate * channels * 2, 4);
    Put(out, channels * 2, 2);
    Put(out, 16, 2);
    Put(out, "data");
    Put(out, dataBytes, 4);
    for (float s : data) {
        // Clamping comes first because converting an out-of-range float to int16_t is undefined;
        // 1.5 is stored as 32767.
        const auto v = static_cast<int16_t>(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put(out, static_cast<uint16_t>(v), 2);
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

}  // namespace rc
