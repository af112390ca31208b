// Writing clips to 16-bit PCM WAV files, to listen to sounds made in code.
#pragma once

#include <filesystem>

#include "engine/audio/AudioClip.h"

namespace rc {

// False when the file cannot be written.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& path);

}  // namespace rc
