#include "engine/audio/AudioClip.h"

#include <atomic>

namespace rc {

namespace {
std::atomic<uint64_t> gNextClipId{1};

bool Valid(size_t count, int channels, int frequency) {
    return (channels == 1 || channels == 2) && frequency > 0 && count % static_cast<size_t>(channels) == 0;
}
}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int frequency)
    : name_(std::move(name)),
      data_(std::move(samples)),
      frames_(static_cast<int>(data_.size()) / channels),
      channels_(channels),
      frequency_(frequency),
      id_(gNextClipId++) {}

AudioClip::AudioClip(std::string name, int frames, int channels, int frequency, SampleMaker make)
    : name_(std::move(name)),
      make_(std::move(make)),
      frames_(frames),
      channels_(channels),
      frequency_(frequency),
      id_(gNextClipId++) {}

std::span<const float> AudioClip::data() const {
    if (make_)
        std::call_once(once_, [this] {
            data_ = make_();
            made_ = true;
        });
    return data_;
}

AudioClipPtr AudioClip::CreateDeferred(std::string name, int frames, int channels, int frequency, SampleMaker make) {
    if (!make || frames < 0 || !Valid(0, channels, frequency)) return nullptr;
    return std::make_shared<AudioClip>(std::move(name), frames, channels, frequency, std::move(make));
}

AudioClipPtr AudioClip::Create(std::string name, std::vector<float> samples, int channels, int frequency) {
    if (!Valid(samples.size(), channels, frequency)) return nullptr;
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

AudioClipPtr AudioClip::Create(std::string name, std::span<const int16_t> samples, int channels, int frequency) {
    if (!Valid(samples.size(), channels, frequency)) return nullptr;
    std::vector<float> f(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) f[i] = static_cast<float>(samples[i]) / 32768.0f;
    return std::make_shared<AudioClip>(std::move(name), std::move(f), channels, frequency);
}

}  // namespace rc
