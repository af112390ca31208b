/*
 * Checks the sound bank's clips by measuring the samples they yield, not by comparing them with
 * stored audio. The tests walk the bank's list of names, take each clip from the cache or build a
 * fresh one, and judge it with the synth statistics. The cache is shared by the whole process, so
 * a test that looks at whether a cached clip has been made yet clears it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"

using namespace rc;

namespace {

TEST(SoundBank, EveryClipIsAudibleUnclippedAndLoopsWithoutASeam) {
    ASSERT_GE(SoundBank::Names().size(), 11u);
    for (std::string_view name : SoundBank::Names()) {
        SCOPED_TRACE(std::string(name));
        AudioClipPtr clip = SoundBank::Get(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(clip->frequency(), SoundBank::kFrequency);
        EXPECT_GT(clip->length(), 0.02f);
        const Synth::Stats st = Synth::Measure(clip->data());
        // The RMS floor catches a clip that came out silent or nearly so, and the 1e-6 on the peak
        // limit allows for float rounding.
        EXPECT_GT(st.rms, 0.03f);
        EXPECT_LE(st.peak, 0.95f + 1e-6f);
        EXPECT_EQ(st.clipped, 0);
        // Where a loop comes round, the jump is no bigger than the sound's ordinary steps.
        if (SoundBank::IsLoop(name)) {
            EXPECT_LE(st.seamStep, 4.0f * st.meanStep);
        } else {
            // One-shots start and end quietly instead of with a click.
            EXPECT_LT(std::fabs(clip->data().front()), 0.02f);
            EXPECT_LT(std::fabs(clip->data().back()), 0.02f);
        }
    }
}

TEST(SoundBank, ClipsAreCachedAndTheSameOnEveryBuild) {
    for (std::string_view name : SoundBank::Names()) {
        AudioClipPtr cached = SoundBank::Get(name);
        EXPECT_EQ(SoundBank::Get(name), cached) << name;
        AudioClipPtr fresh = SoundBank::Build(name);
        ASSERT_NE(fresh, nullptr) << name;
        // Build goes round the cache and gives a new object, so the equal samples below show that
        // synthesis repeats itself, not that one buffer was compared with itself.
        EXPECT_NE(fresh, cached);
        EXPECT_TRUE(std::equal(fresh->data().begin(), fresh->data().end(), cached->data().begin(), cached->data().end()))
            << name;
    }
    // Holding the old clip across Clear keeps it alive, so the rebuilt one cannot land on the same
    // address and look unchanged.
    AudioClipPtr before = SoundBank::Get("click");
    SoundBank::Clear();
    EXPECT_NE(SoundBank::Get("click"), before);
    EXPECT_EQ(SoundBank::Get("no such sound"), nullptr);
    EXPECT_FALSE(SoundBank::IsLoop("no such sound"));
}

TEST(SoundBank, ClipsKnowTheirLengthBeforeTheirSamplesAreMade) {
    for (std::string_view name : SoundBank::Names()) {
        SCOPED_TRACE(std::string(name));
        AudioClipPtr clip = SoundBank::Build(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->made());
        // The count has to be read before data() makes the samples, or it would say nothing about
        // what the clip knew beforehand.
        const int known = clip->samples();
        const size_t made = clip->data().size();
        EXPECT_TRUE(clip->made());
        EXPECT_EQ(static_cast<size_t>(known), made);
        EXPECT_EQ(clip->samples(), known);
    }
}

// Stands in for a sound device: anything but the null backend.
class DeviceLikeBackend : public AudioBackend {
public:
    std::string_view name() const override { return "device-like"; }
    void SetVoice(int, const VoiceState&) override {}
    void ReleaseVoice(int) override {}
};

TEST(SoundBank, CachedClipsAreMadeWhileLoadingOnlyWhenADeviceWillPlayThem) {
    SoundBank::Clear();
    {
        AudioSystem silent(AudioBackendKind::Null);
        EXPECT_FALSE(SoundBank::Get("click")->made());
    }
    // Get would hand back the clip cached by the case before, so the cache is emptied to have each
    // case build its clip under its own audio system.
    SoundBank::Clear();
    {
        AudioSystem device(std::make_unique<DeviceLikeBackend>());
        EXPECT_TRUE(SoundBank::Get("click")->made());
    }
    SoundBank::Clear();
    EXPECT_FALSE(SoundBank::Get("click")->made());  // no audio system at all
    SoundBank::Clear();
}

TEST(SoundBank, EngineLoopRunsOnIntoItsOwnStart) {
    ASSERT_TRUE(SoundBank::IsLoop("engine"));
    const auto s = SoundBank::Get("engine")->data();
    ASSERT_GT(s.size(), 3u);
    // Continuing the last two samples' slope lands about on the first one, as it does mid-clip.
    const size_t n = s.size();
    // Samples of 0.10 and 0.12 at the end, for example, predict 0.14 for the first one.
    const float predicted = 2.0f * s[n - 1] - s[n - 2];
    float worstInside = 0.0f;
    // The same prediction is tried at each sample inside the clip, and its worst miss becomes the
    // limit for the seam.
    for (size_t i = 2; i < n; ++i) worstInside = std::max(worstInside, std::fabs(2.0f * s[i - 1] - s[i - 2] - s[i]));
    EXPECT_LE(std::fabs(predicted - s[0]), worstInside);
    EXPECT_LE(std::fabs(s[0] - s[n - 1]), 2.0f * Synth::Measure(s).meanStep);
}

TEST(SoundBank, MenuMusicIsAShortLoopingTune) {
    ASSERT_TRUE(SoundBank::IsLoop("music"));
    const float length = SoundBank::Get("music")->length();
    EXPECT_GE(length, 20.0f);
    EXPECT_LE(length, 30.0f);
}

}  // namespace
