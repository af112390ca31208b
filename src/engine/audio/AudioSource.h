// A component that plays audio clips from its object's position.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace rc {

// Playback state lives here and is advanced by the AudioSystem each frame with real (unscaled)
// frame time times pitch, so a zero time scale does not stop sound, and the listener pause does.
// Without an AudioSystem in the runtime nothing advances.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    AudioClipPtr clip;  // changing it while playing stops the source
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed, 0..3; 0 holds the sound still
    bool loop = false;
    bool playOnAwake = true;  // plays each time the source becomes enabled
    bool mute = false;        // silent, but time still runs
    bool ignoreListenerPause = false;
    float spatialBlend = 0.0f;  // 0 = 2D (no panning or distance), 1 = fully 3D
    // Full volume up to minDistance, then falling as minDistance / distance, held from maxDistance.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    // Starts the clip from the start, or from where `setTime` put a stopped source; resumes a
    // paused one.
    void Play();
    // Stops the clip and every one-shot and rewinds.
    void Stop();
    void Pause();
    void UnPause();
    // Plays `clip` once over whatever is playing, at volume × volumeScale. A few may overlap;
    // a new one replaces the oldest when all are busy.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);

    // True while the clip or a one-shot sounds, the listener pause included; false once paused.
    bool isPlaying() const;
    // Position in the clip in seconds.
    float time() const { return static_cast<float>(main_.time); }
    void setTime(float seconds);

    void OnEnable() override;
    void OnDisable() override;

    // Every source that exists, in creation order (the audio system walks it each frame).
    static const std::vector<AudioSource*>& All();

private:
    friend class AudioSystem;
    struct Voice {
        AudioClipPtr clip;
        double time = 0.0;
        float volumeScale = 1.0f;
        uint32_t restart = 0;
        int slot = -1;  // backend voice while sounding
        bool active = false;
    };
    static constexpr size_t kOneShots = 4;

    // Advances playback by `seconds` of real time unless held by a pause.
    void Advance(float seconds, bool listenerPaused);
    void DropSwappedClip();

    Voice main_;
    std::array<Voice, kOneShots> shots_;
    double startAt_ = 0.0;
    bool paused_ = false;
};

// Marks the object the listener hears from, usually the camera's. Without one the listener sits
// at the origin facing +z.
class AudioListenerAnchor : public Component {
public:
    AudioListenerAnchor();
    ~AudioListenerAnchor() override;
    static const std::vector<AudioListenerAnchor*>& All();
};

}  // namespace rc
