// Sound for the engine: advances every AudioSource each frame and mirrors it onto a backend.
//
// Add one AudioSystem to the Runtime, and let it outlive the Runtime (or remove it first). In BeginFrame it advances playback by the frame's real
// time; in EndFrame (after every Update and removal) it pushes volume, pitch, pause and position
// relative to the listener to the backend: OpenAL Soft, or the null backend when headless or when
// no device opens. The listener pause is AudioListener::pause (engine/core/Application.h).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"

namespace rc {

enum class AudioBackendKind {
    Device,  // OpenAL Soft; falls back to null (with one log line) when no device opens
    Null,
};

class AudioSystem : public RuntimeSystem {
public:
    explicit AudioSystem(AudioBackendKind kind = AudioBackendKind::Device);
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The system sources report to; the most recently created one still alive.
    static AudioSystem* Current();

    std::string_view backendName() const { return backend_->name(); }
    AudioBackend& backend() { return *backend_; }
    // Backend voices now sounding.
    int activeVoices() const { return activeVoices_; }

    void BeginFrame(float unscaledDeltaTime) override;
    void EndFrame() override;

    // Pushes every source to the backend now (EndFrame does this each frame).
    void Sync();
    // Called by a source going away.
    void Forget(AudioSource& source);

    // Gain from distance alone, before the spatial blend.
    static float DistanceGain(float distance, float minDistance, float maxDistance);

private:
    void SyncVoice(AudioSource::Voice& v, const AudioSource& s, float gain, const Vector3& dir, bool paused);
    void Release(AudioSource::Voice& v);
    int TakeSlot();

    std::unique_ptr<AudioBackend> backend_;
    std::vector<int> freeSlots_;
    int nextSlot_ = 0;
    int activeVoices_ = 0;
    AudioSystem* previous_ = nullptr;
};

}  // namespace rc
