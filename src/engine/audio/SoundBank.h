// The game's ready-made sounds, synthesised on first use and kept: SoundBank::Get("engine").
// A clip's length is known without its samples, so silent runs never synthesise them.
#pragma once

#include <span>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace rc {

struct SoundBank {
    static constexpr int kFrequency = 44100;

    // The cached clip of that name, made on first use; null for an unknown name. Its samples are
    // made at once when the current audio system plays on a device, else when first read.
    static AudioClipPtr Get(std::string_view name);
    // A fresh clip, not cached (the same samples as Get every time), made when first read.
    static AudioClipPtr Build(std::string_view name);
    // Every name Get knows, in a stable order.
    static std::span<const std::string_view> Names();
    // Whether the sound is made to be played with loop on (its end runs into its start).
    static bool IsLoop(std::string_view name);
    // Forgets the cache (sources still playing keep their clips).
    static void Clear();
};

}  // namespace rc
