// The device side of the audio system: mirrors voice states onto a sound device, or onto nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace rc {

class AudioClip;

// What one sounding voice (a source's clip, or one of its one-shots) should do this frame. The
// audio system owns playback state; a backend only follows it, so every backend behaves the same
// to game code.
struct VoiceState {
    const AudioClip* clip = nullptr;
    // Changes whenever playback jumps (play, restart, seek): the backend then moves to `offset`.
    uint32_t restart = 0;
    float offset = 0.0f;  // seconds into the clip
    bool loop = false;
    bool paused = false;  // by the source, the listener, or a zero pitch
    float gain = 1.0f;    // volume, mute, distance and listener volume already folded in
    float pitch = 1.0f;
    // Where the sound comes from in listener space (x right, y up, z ahead), as a direction:
    // straight ahead for 2D sounds.
    Vector3 direction{0.0f, 0.0f, 1.0f};
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;
    // Slots are small integers handed out by the system. A slot is set every frame it sounds and
    // released once when it falls silent.
    virtual void SetVoice(int slot, const VoiceState& state) = 0;
    virtual void ReleaseVoice(int slot) = 0;
};

// Plays nothing; used headless, in tests, and when no device opens.
class NullAudioBackend : public AudioBackend {
public:
    std::string_view name() const override { return "null"; }
    void SetVoice(int, const VoiceState&) override {}
    void ReleaseVoice(int) override {}
};

// Opens the default OpenAL device. Null, with the reason in `whyNot`, when there is none.
std::unique_ptr<AudioBackend> OpenOpenALBackend(std::string& whyNot);

}  // namespace rc
