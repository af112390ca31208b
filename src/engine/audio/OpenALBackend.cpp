// OpenAL Soft output. Positions arrive in listener space, so the AL listener stays at the origin
// and distance attenuation is off: the audio system has already folded it into each gain.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/OpenALLibrary.h"
#include "engine/core/Log.h"

namespace rc {

namespace {

// Each slot in voices_ borrows an AL source, taken by SetVoice and handed back to freeSources_ by
// ReleaseVoice, so sources are reused and deleted only in the destructor. The backend owns the
// device and context but only refers to the function table, which must outlive it.
class OpenALBackend : public AudioBackend {
public:
    OpenALBackend(const OpenALApi& al, ALCdevice* device, ALCcontext* context)
        : al_(al), device_(device), context_(context) {
        al_.DistanceModel(AL_NONE);
        al_.Listener3f(AL_POSITION, 0, 0, 0);
        // The first three values point the listener down -z and the last three make +y up;
        // SetVoice negates z to match.
        const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
        al_.Listenerfv(AL_ORIENTATION, orientation);
        al_.Listenerf(AL_GAIN, 1.0f);
    }

    ~OpenALBackend() override {
        // Sources still held by slots join the free list so that one loop stops them all. The
        // order below matters: OpenAL refuses to delete a buffer attached to a source, and a
        // device cannot be closed while it still has a context.
        for (Voice& v : voices_)
            if (v.source) freeSources_.push_back(v.source);
        for (ALuint s : freeSources_) {
            al_.SourceStop(s);
            al_.Sourcei(s, AL_BUFFER, 0);
        }
        if (!freeSources_.empty()) al_.DeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
        for (auto& [id, b] : buffers_) al_.DeleteBuffers(1, &b.buffer);
        al_.MakeContextCurrent(nullptr);
        al_.DestroyContext(context_);
        al_.CloseDevice(device_);
    }

    std::string_view name() const override { return "openal"; }

    void SetVoice(int slot, const VoiceState& st) override {
        if (!st.clip || slot < 0) return;
        if (static_cast<size_t>(slot) >= voices_.size()) voices_.resize(static_cast<size_t>(slot) + 1);
        Voice& v = voices_[static_cast<size_t>(slot)];
        if (!v.source && !TakeSource(v.source)) return;  // out of device voices: this one stays silent
        const ALuint src = v.source;
        // Rebinding happens for a fresh slot, a changed restart value or another clip. Otherwise
        // only the parameters below are refreshed, so a call each frame does not interrupt the
        // sound.
        if (!v.bound || v.restart != st.restart || v.clipId != st.clip->id()) {
            ALuint buffer = Buffer(*st.clip);
            // Without a buffer v stays as it was, so the next SetVoice tries again.
            if (!buffer) return;
            // OpenAL rejects a new buffer on a playing or paused source, so the stop comes first;
            // the offset then takes effect at the next SourcePlay.
            al_.SourceStop(src);
            al_.Sourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
            al_.Sourcef(src, AL_SEC_OFFSET, st.offset);
            v.bound = true;
            v.started = false;
            v.restart = st.restart;
            v.clipId = st.clip->id();
        }
        al_.Sourcei(src, AL_LOOPING, st.loop ? AL_TRUE : AL_FALSE);
        al_.Sourcef(src, AL_GAIN, st.gain);
        al_.Sourcef(src, AL_PITCH, std::max(st.pitch, 0.01f));
        // Engine axes have z ahead; OpenAL looks down -z.
        al_.Source3f(src, AL_POSITION, st.direction.x, st.direction.y, -st.direction.z);
        ALint state = AL_INITIAL;
        al_.GetSourcei(src, AL_SOURCE_STATE, &state);
        // A voice bound while paused stays unstarted and begins at its offset once unpaused;
        // SourcePlay on a paused source resumes where it stopped.
        if (st.paused) {
            if (state == AL_PLAYING) al_.SourcePause(src);
        } else if (!v.started || state == AL_PAUSED) {
            // A clip that ran out on the device a moment before the engine's clock is not replayed.
            al_.SourcePlay(src);
            v.started = true;
        }
    }

    void ReleaseVoice(int slot) override {
        if (slot < 0 || static_cast<size_t>(slot) >= voices_.size()) return;
        Voice& v = voices_[static_cast<size_t>(slot)];
        if (v.source) {
            al_.SourceStop(v.source);
            al_.Sourcei(v.source, AL_BUFFER, 0);
            freeSources_.push_back(v.source);
        }
        // Clearing bound makes the slot's next SetVoice bind afresh, even for the same clip and
        // restart value.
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
        // A weak reference, so an upload does not keep its clip alive; Buffer tests it to find
        // copies to delete.
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };

    bool TakeSource(ALuint& out) {
        if (!freeSources_.empty()) {
            out = freeSources_.back();
            freeSources_.pop_back();
            return true;
        }
        // Clears any earlier error, so the check after GenSources sees only its own result.
        al_.GetError();
        al_.GenSources(1, &out);
        if (al_.GetError() != AL_NO_ERROR) {
            out = 0;
            return false;
        }
        al_.Sourcei(out, AL_SOURCE_RELATIVE, AL_TRUE);
        return true;
    }

    // Clips are uploaded once, as 16-bit, on first play; copies of clips gone from memory are
    // dropped when the next one is uploaded.
    ALuint Buffer(const AudioClip& clip) {
        if (auto it = buffers_.find(clip.id()); it != buffers_.end()) return it->second.buffer;
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                al_.DeleteBuffers(1, &it->second.buffer);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<int16_t> pcm(clip.data().size());
        // Clamping comes before scaling because 1.2 would become 39320, beyond int16_t; with it
        // 1.0 gives 32767 and 0.5 gives 16383, the fraction cut off.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::clamp(clip.data()[i], -1.0f, 1.0f) * 32767.0f);
        al_.GetError();
        ALuint b = 0;
        al_.GenBuffers(1, &b);
        al_.BufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                       static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip.frequency());
        if (al_.GetError() != AL_NO_ERROR) {
            al_.DeleteBuffers(1, &b);
            return 0;
        }
        buffers_[clip.id()] = {clip.weak_from_this(), b};
        return b;
    }

    const OpenALApi& al_;
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<Voice> voices_;
    std::vector<ALuint> freeSources_;
    std::unordered_map<uint64_t, Uploaded> buffers_;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenOpenALBackend(std::string& whyNot) {
    std::string why;
    const OpenALApi* al = LoadOpenAL(&why);
    if (!al) {
        whyNot = "OpenAL cannot be loaded: " + why;
        return nullptr;
    }
    ALCdevice* device = al->OpenDevice(nullptr);
    if (!device) {
        whyNot = "OpenAL could not open the default device";
        return nullptr;
    }
    ALCcontext* context = al->CreateContext(device, nullptr);
    // The context must be current before the backend is built, since its constructor already makes
    // AL calls. Each failure undoes what was opened; on success the backend takes over device and
    // context.
    if (!context || al->MakeContextCurrent(context) != ALC_TRUE) {
        if (context) al->DestroyContext(context);
        al->CloseDevice(device);
        whyNot = "OpenAL could not create a context";
        return nullptr;
    }
    return std::make_unique<OpenALBackend>(*al, device, context);
}

}  // namespace rc
