// OpenAL Soft output. Positions arrive in listener space, so the AL listener stays at the origin
// and distance attenuation is off: the audio system has already folded it into each gain.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace rc {

namespace {

class OpenALBackend : public AudioBackend {
public:
    OpenALBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        alDistanceModel(AL_NONE);
        alListener3f(AL_POSITION, 0, 0, 0);
        const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, 1.0f);
    }

    ~OpenALBackend() override {
        for (Voice& v : voices_)
            if (v.source) freeSources_.push_back(v.source);
        for (ALuint s : freeSources_) {
            alSourceStop(s);
            alSourcei(s, AL_BUFFER, 0);
        }
        if (!freeSources_.empty()) alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
        for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string_view name() const override { return "openal"; }

    void SetVoice(int slot, const VoiceState& st) override {
        if (!st.clip || slot < 0) return;
        if (static_cast<size_t>(slot) >= voices_.size()) voices_.resize(static_cast<size_t>(slot) + 1);
        Voice& v = voices_[static_cast<size_t>(slot)];
        if (!v.source && !TakeSource(v.source)) return;  // out of device voices: this one stays silent
        const ALuint src = v.source;
        if (!v.bound || v.restart != st.restart || v.clipId != st.clip->id()) {
            ALuint buffer = Buffer(*st.clip);
            if (!buffer) return;
            alSourceStop(src);
            alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
            alSourcef(src, AL_SEC_OFFSET, st.offset);
            v.bound = true;
            v.started = false;
            v.restart = st.restart;
            v.clipId = st.clip->id();
        }
        alSourcei(src, AL_LOOPING, st.loop ? AL_TRUE : AL_FALSE);
        alSourcef(src, AL_GAIN, st.gain);
        alSourcef(src, AL_PITCH, std::max(st.pitch, 0.01f));
        // Engine axes have z ahead; OpenAL looks down -z.
        alSource3f(src, AL_POSITION, st.direction.x, st.direction.y, -st.direction.z);
        ALint state = AL_INITIAL;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        if (st.paused) {
            if (state == AL_PLAYING) alSourcePause(src);
        } else if (!v.started || state == AL_PAUSED) {
            // A clip that ran out on the device a moment before the engine's clock is not replayed.
            alSourcePlay(src);
            v.started = true;
        }
    }

    void ReleaseVoice(int slot) override {
        if (slot < 0 || static_cast<size_t>(slot) >= voices_.size()) return;
        Voice& v = voices_[static_cast<size_t>(slot)];
        if (v.source) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            freeSources_.push_back(v.source);
        }
        v = Voice{};
    }

private:
    struct Voice {
        ALuint source = 0;
        uint32_t restart = 0;
        uint64_t clipId = 0;
        bool bound = false;
        bool started = false;
    };
    struct Uploaded {
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };

    bool TakeSource(ALuint& out) {
        if (!freeSources_.empty()) {
            out = freeSources_.back();
            freeSources_.pop_back();
            return true;
        }
        alGetError();
        alGenSources(1, &out);
        if (alGetError() != AL_NO_ERROR) {
            out = 0;
            return false;
        }
        alSourcei(out, AL_SOURCE_RELATIVE, AL_TRUE);
        return true;
    }

    // Clips are uploaded once, as 16-bit, on first play; copies of clips gone from memory are
    // dropped when the next one is uploaded.
    ALuint Buffer(const AudioClip& clip) {
        if (auto it = buffers_.find(clip.id()); it != buffers_.end()) return it->second.buffer;
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<int16_t> pcm(clip.data().size());
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::clamp(clip.data()[i], -1.0f, 1.0f) * 32767.0f);
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip.frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            return 0;
        }
        buffers_[clip.id()] = {clip.weak_from_this(), b};
        return b;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<Voice> voices_;
    std::vector<ALuint> freeSources_;
    std::unordered_map<uint64_t, Uploaded> buffers_;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenOpenALBackend(std::string& whyNot) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        whyNot = "OpenAL could not open the default device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        whyNot = "OpenAL could not create a context";
        return nullptr;
    }
    return std::make_unique<OpenALBackend>(device, context);
}

}  // namespace rc
