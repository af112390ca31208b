// The game's ready-made sounds, synthesised on first use and kept: SoundBank::Get("engine").
#pragma once

#include <span>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace rc {

struct SoundBank {
    static constexpr int kFrequency = 44100;

    // The cached clip of that name, made on first use; null for an unknown name.
    static AudioClipPtr Get(std::string_view name);
    // A freshly made clip, not cached (the same samples as Get every time).
    static AudioClipPtr Build(std::string_view name);
    // Every name Get knows, in a stable order.
    static std::span<const std::string_view> Names();
    // Whether the sound is made to be played with loop on (its end runs into its start).
    static bool IsLoop(std::string_view name);
    // Forgets the cache (sources still playing keep their clips).
    static void Clear();
};

}  // namespace rc
