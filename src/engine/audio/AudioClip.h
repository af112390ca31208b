// A sound held in memory: PCM frames, mono or stereo, at one sample rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace rc {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioClip : public std::enable_shared_from_this<AudioClip> {
public:
    // `samples` are interleaved frames (L R L R ... for stereo). Float samples are kept as given
    // (the mixer clamps to -1..1); 16-bit ones are scaled to -1..1. Null when channels is not 1 or 2,
    // the frequency is not positive or the sample count is not a whole number of frames.
    static AudioClipPtr Create(std::string name, std::vector<float> samples, int channels, int frequency);
    static AudioClipPtr Create(std::string name, std::span<const int16_t> samples, int channels, int frequency);
    // A clip `frames` long whose samples `make` produces the first time they are read (data()),
    // so a clip that is only timed, never heard, is never made. `make` must return exactly
    // frames × channels samples. Null on the same terms as Create, or without `make`.
    using SampleMaker = std::function<std::vector<float>()>;
    static AudioClipPtr CreateDeferred(std::string name, int frames, int channels, int frequency, SampleMaker make);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Frames, i.e. samples per channel.
    int samples() const { return frames_; }
    float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }
    // The samples, made now if they were deferred.
    std::span<const float> data() const;
    // Whether the samples exist yet.
    bool made() const { return !make_ || made_; }
    // Unique for the program's lifetime: backends key their uploaded copies on it.
    uint64_t id() const { return id_; }

    AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);
    AudioClip(std::string name, int frames, int channels, int frequency, SampleMaker make);

private:
    std::string name_;
    mutable std::vector<float> data_;
    SampleMaker make_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> made_{false};
    int frames_;
    int channels_;
    int frequency_;
    uint64_t id_;
};

}  // namespace rc
