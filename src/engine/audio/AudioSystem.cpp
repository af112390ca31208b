#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace rc {

namespace {
AudioSystem* gCurrent = nullptr;

std::unique_ptr<AudioBackend> MakeBackend(AudioBackendKind kind) {
    if (kind == AudioBackendKind::Device) {
        std::string why;
        if (auto b = OpenOpenALBackend(why)) return b;
        Log::Warning("audio: no sound device (" + why + "), running silent");
    }
    return std::make_unique<NullAudioBackend>();
}

// Where the listener is and which way it faces; the first active anchor wins.
struct ListenerPose {
    Vector3 position;
    Quaternion inverseRotation;
};

ListenerPose FindListener() {
    for (AudioListenerAnchor* a : AudioListenerAnchor::All()) {
        if (!a->gameObject() || !a->isActiveAndEnabled()) continue;
        const Transform& t = a->gameObject()->transform();
        return {t.position(), Quaternion::Inverse(t.rotation())};
    }
    return {};
}
}  // namespace

AudioSystem::AudioSystem(AudioBackendKind kind) : AudioSystem(MakeBackend(kind)) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)), previous_(gCurrent) {
    if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
    // Room for every voice slot a busy scene hands back, so that releasing one never allocates.
    freeSlots_.reserve(256);
    gCurrent = this;
}

AudioSystem::~AudioSystem() {
    for (AudioSource* s : AudioSource::All()) Forget(*s);
    if (gCurrent == this) gCurrent = previous_;
}

AudioSystem* AudioSystem::Current() { return gCurrent; }

float AudioSystem::DistanceGain(float distance, float minDistance, float maxDistance) {
    minDistance = std::max(minDistance, 1e-3f);
    maxDistance = std::max(maxDistance, minDistance);
    return minDistance / std::clamp(distance, minDistance, maxDistance);
}

void AudioSystem::BeginFrame(float unscaledDeltaTime) {
    const bool paused = AudioListener::pause;
    for (AudioSource* s : AudioSource::All()) s->Advance(unscaledDeltaTime, paused);
}

void AudioSystem::EndFrame() { Sync(); }

void AudioSystem::Sync() {
    const ListenerPose listener = FindListener();
    const float listenerGain = std::clamp(AudioListener::volume, 0.0f, 1.0f);
    for (AudioSource* s : AudioSource::All()) {
        s->DropSwappedClip();
        const bool held = s->paused_ || (AudioListener::pause && !s->ignoreListenerPause) || s->pitch <= 0.0f;
        float gain = s->mute ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f) * listenerGain;
        Vector3 dir{0.0f, 0.0f, 1.0f};
        const float blend = std::clamp(s->spatialBlend, 0.0f, 1.0f);
        if (blend > 0.0f && s->gameObject()) {
            Vector3 rel = listener.inverseRotation * (s->gameObject()->transform().position() - listener.position);
            const float d = rel.magnitude();
            gain *= 1.0f + blend * (DistanceGain(d, s->minDistance, s->maxDistance) - 1.0f);
            // Between straight ahead (2D) and the true direction, so a half-3D sound pans half way.
            if (d > 1e-4f) dir = Vector3{0.0f, 0.0f, 1.0f} * (1.0f - blend) + rel * (blend / d);
        }
        SyncVoice(s->main_, *s, gain, dir, held);
        for (AudioSource::Voice& v : s->shots_) SyncVoice(v, *s, gain * v.volumeScale, dir, held);
    }
}

void AudioSystem::SyncVoice(AudioSource::Voice& v, const AudioSource& s, float gain, const Vector3& dir, bool paused) {
    if (!v.active) {
        Release(v);
        return;
    }
    if (v.slot < 0) {
        v.slot = TakeSlot();
        ++activeVoices_;
    }
    VoiceState st;
    st.clip = v.clip.get();
    st.restart = v.restart;
    st.offset = static_cast<float>(v.time);
    st.loop = (&v == &s.main_) && s.loop;
    st.paused = paused;
    st.gain = gain;
    st.pitch = std::clamp(s.pitch, 0.0f, 3.0f);
    st.direction = dir;
    backend_->SetVoice(v.slot, st);
}

void AudioSystem::Release(AudioSource::Voice& v) {
    if (v.slot < 0) return;
    backend_->ReleaseVoice(v.slot);
    freeSlots_.push_back(v.slot);
    v.slot = -1;
    --activeVoices_;
}

int AudioSystem::TakeSlot() {
    if (freeSlots_.empty()) return nextSlot_++;
    int s = freeSlots_.back();
    freeSlots_.pop_back();
    return s;
}

void AudioSystem::Forget(AudioSource& source) {
    Release(source.main_);
    for (AudioSource::Voice& v : source.shots_) Release(v);
}

}  // namespace rc
