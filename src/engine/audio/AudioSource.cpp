#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"

namespace rc {

namespace {
std::vector<AudioSource*>& Sources() {
    static std::vector<AudioSource*> all;
    return all;
}
std::vector<AudioListenerAnchor*>& Anchors() {
    static std::vector<AudioListenerAnchor*> all;
    return all;
}
template <class T>
void Unlist(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

AudioSource::AudioSource() { Sources().push_back(this); }

AudioSource::~AudioSource() {
    if (AudioSystem* sys = AudioSystem::Current()) sys->Forget(*this);
    Unlist(Sources(), this);
}

const std::vector<AudioSource*>& AudioSource::All() { return Sources(); }

void AudioSource::Play() {
    // A disabled source, or one on an inactive object, cannot play.
    if (!clip || !isActiveAndEnabled()) return;
    if (paused_ && main_.active && main_.clip == clip) {  // Play on a paused source resumes it
        paused_ = false;
        return;
    }
    main_.clip = clip;
    main_.time = std::clamp(startAt_, 0.0, static_cast<double>(clip->length()));
    main_.restart++;
    main_.active = true;
    startAt_ = 0.0;
    paused_ = false;
}

void AudioSource::Stop() {
    main_.active = false;
    main_.clip.reset();
    main_.time = 0.0;
    startAt_ = 0.0;
    for (Voice& s : shots_) {
        s.active = false;
        s.clip.reset();
    }
    paused_ = false;
}

void AudioSource::Pause() { paused_ = true; }

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    Voice* pick = &shots_[0];
    for (Voice& s : shots_) {
        if (!s.active) {
            pick = &s;
            break;
        }
        if (s.time > pick->time) pick = &s;
    }
    pick->clip = c;
    pick->time = 0.0;
    pick->volumeScale = std::max(0.0f, volumeScale);
    pick->restart++;
    pick->active = true;
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    if (main_.active && main_.clip == clip) return true;
    for (const Voice& s : shots_)
        if (s.active) return true;
    return false;
}

void AudioSource::setTime(float seconds) {
    double t = std::max(0.0, static_cast<double>(seconds));
    if (main_.active && main_.clip == clip) {
        main_.time = std::min(t, static_cast<double>(main_.clip->length()));
        main_.restart++;
    } else {
        // Remembered for the next Play, so a stopped source can resume where it was left.
        startAt_ = t;
        main_.time = clip ? std::min(t, static_cast<double>(clip->length())) : t;
    }
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::DropSwappedClip() {
    if (main_.active && main_.clip != clip) {
        main_.active = false;
        main_.clip.reset();
        main_.time = 0.0;
    }
}

void AudioSource::Advance(float seconds, bool listenerPaused) {
    DropSwappedClip();
    if (paused_ || (listenerPaused && !ignoreListenerPause)) return;
    const double step = static_cast<double>(seconds) * std::clamp(pitch, 0.0f, 3.0f);
    if (main_.active) {
        const double len = main_.clip->length();
        main_.time += step;
        if (loop && len > 0.0) {
            main_.time = std::fmod(main_.time, len);
        } else if (main_.time >= len) {
            main_.active = false;
            main_.clip.reset();
            main_.time = 0.0;
        }
    }
    for (Voice& s : shots_) {
        if (!s.active) continue;
        s.time += step;
        if (s.time >= s.clip->length()) {
            s.active = false;
            s.clip.reset();
        }
    }
}

AudioListenerAnchor::AudioListenerAnchor() { Anchors().push_back(this); }
AudioListenerAnchor::~AudioListenerAnchor() { Unlist(Anchors(), this); }
const std::vector<AudioListenerAnchor*>& AudioListenerAnchor::All() { return Anchors(); }

}  // namespace rc
