#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenALLibrary.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace rc;

namespace {

// Keeps the last state of every voice the system sets, so tests see what a device would get.
class RecordingBackend : public AudioBackend {
public:
    std::string_view name() const override { return "recording"; }
    void SetVoice(int slot, const VoiceState& s) override { voices[slot] = s; }
    void ReleaseVoice(int slot) override {
        voices.erase(slot);
        ++releases;
    }
    std::map<int, VoiceState> voices;
    int releases = 0;
};

// 1 s of a quiet constant at 1 kHz: long enough to step through in tenths.
AudioClipPtr Clip(float seconds = 1.0f) {
    return AudioClip::Create("test", std::vector<float>(static_cast<size_t>(seconds * 1000.0f), 0.1f), 1, 1000);
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        AudioListener::Reset();
        rt.AddSystem(&audio);
    }
    void TearDown() override { AudioListener::Reset(); }

    AudioSource* Source(AudioClipPtr clip, bool loop = false, float pitch = 1.0f) {
        GameObject* go = GameObject::Create("speaker");
        auto* s = go->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        s->loop = loop;
        s->pitch = pitch;
        return s;
    }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) rt.Frame(dt);
    }
    // The state of the one voice sounding, or null when there is not exactly one.
    const VoiceState* OnlyVoice() const {
        return backend->voices.size() == 1 ? &backend->voices.begin()->second : nullptr;
    }

    // The system outlives the runtime, whose teardown still reports removals to it.
    RecordingBackend* backend = new RecordingBackend;
    AudioSystem audio{std::unique_ptr<AudioBackend>(backend)};
    Runtime rt;
};

TEST_F(AudioSourceTest, TimeAdvancesWithPitchAndRealFrameTime) {
    struct Case {
        float pitch;
        float timeScale;
        float expected;  // after 3 frames of 0.1 s
    };
    for (Case c : {Case{1.0f, 1.0f, 0.3f}, Case{2.0f, 1.0f, 0.6f}, Case{0.5f, 1.0f, 0.15f}, Case{1.0f, 0.0f, 0.3f},
                   Case{0.0f, 1.0f, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " timeScale " << c.timeScale);
        Time::timeScale = c.timeScale;
        AudioSource* s = Source(Clip(), false, c.pitch);
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        EXPECT_FLOAT_EQ(s->time(), 0.0f);
        Frames(3);
        EXPECT_NEAR(s->time(), c.expected, 1e-4);
        EXPECT_TRUE(s->isPlaying());
        Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(AudioSourceTest, LoopsWrapAndOneTimeClipsStopAtTheirEnd) {
    AudioSource* looped = Source(Clip(), true, 2.0f);
    AudioSource* once = Source(Clip(), false, 1.0f);
    looped->Play();
    once->Play();
    Frames(6);  // 1.2 s of the looped clip at pitch 2, 0.6 s of the other
    EXPECT_NEAR(looped->time(), 0.2f, 1e-4);
    EXPECT_TRUE(once->isPlaying());
    Frames(4);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_NEAR(looped->time(), 0.0f, 1e-3);  // 2.0 s: exactly twice round
    EXPECT_FALSE(once->isPlaying());
    EXPECT_FLOAT_EQ(once->time(), 0.0f);
    EXPECT_EQ(audio.activeVoices(), 1);
}

TEST_F(AudioSourceTest, DeferredClipsPlayOnTheirLengthWithoutBeingMade) {
    int made = 0;
    auto maker = [&made] {
        ++made;
        return std::vector<float>(1000, 0.1f);
    };
    AudioSource* looped = Source(AudioClip::CreateDeferred("looped", 1000, 1, 1000, maker), true, 2.0f);
    AudioSource* once = Source(AudioClip::CreateDeferred("once", 1000, 1, 1000, maker));
    looped->Play();
    once->Play();
    Frames(6);
    EXPECT_NEAR(looped->time(), 0.2f, 1e-4);
    Frames(5);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(made, 0);  // timing alone never makes the samples
    EXPECT_EQ(looped->clip->data().size(), 1000u);
    EXPECT_EQ(looped->clip->data().size(), 1000u);
    EXPECT_EQ(made, 1);
    // A deferred clip follows the same rules as any other, and needs something to make it.
    EXPECT_EQ(AudioClip::CreateDeferred("stereo?", 10, 3, 1000, maker), nullptr);
    EXPECT_EQ(AudioClip::CreateDeferred("none", 10, 1, 1000, nullptr), nullptr);
}

TEST_F(AudioSourceTest, ListenerPauseFreezesTimeButKeepsSourcesPlaying) {
    AudioSource* music = Source(Clip(), true);
    AudioSource* ui = Source(Clip());
    ui->ignoreListenerPause = true;
    music->Play();
    ui->Play();
    Frames(2);
    AudioListener::pause = true;
    Frames(5);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(music->time(), 0.2f, 1e-4);
    EXPECT_NEAR(ui->time(), 0.7f, 1e-4);
    ASSERT_EQ(backend->voices.size(), 2u);
    EXPECT_TRUE(backend->voices.begin()->second.paused);
    EXPECT_FALSE(std::next(backend->voices.begin())->second.paused);
    // Starting a sound during the pause leaves it waiting at its start.
    AudioSource* late = Source(Clip());
    late->Play();
    Frames(2);
    EXPECT_TRUE(late->isPlaying());
    EXPECT_FLOAT_EQ(late->time(), 0.0f);
    AudioListener::pause = false;
    Frames(1);
    EXPECT_NEAR(music->time(), 0.3f, 1e-4);
    EXPECT_NEAR(late->time(), 0.1f, 1e-4);
    for (auto& [slot, v] : backend->voices) EXPECT_FALSE(v.paused) << slot;
}

TEST_F(AudioSourceTest, PauseStopAndTimeControlPlayback) {
    AudioSource* s = Source(Clip(), true);
    s->Play();
    Frames(3);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    Frames(3);
    EXPECT_NEAR(s->time(), 0.3f, 1e-4);
    ASSERT_NE(OnlyVoice(), nullptr);
    EXPECT_TRUE(OnlyVoice()->paused);
    s->UnPause();
    Frames(1);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.4f, 1e-4);
    s->Pause();
    s->Play();  // resumes rather than restarts
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.4f, 1e-4);

    // Seeking while playing jumps there and tells the device to jump too.
    const uint32_t before = OnlyVoice()->restart;
    s->setTime(0.75f);
    Frames(1);
    EXPECT_NEAR(s->time(), 0.85f, 1e-4);
    EXPECT_NE(OnlyVoice()->restart, before);

    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    Frames(1);
    EXPECT_TRUE(backend->voices.empty());

    // A position set on a stopped source is where the next Play starts (music carried across scenes).
    s->setTime(0.5f);
    s->Play();
    Frames(1);
    EXPECT_NEAR(s->time(), 0.6f, 1e-4);
    ASSERT_NE(OnlyVoice(), nullptr);
    EXPECT_NEAR(OnlyVoice()->offset, 0.6f, 1e-4);
    // A plain Play afterwards starts over.
    s->Play();
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

TEST_F(AudioSourceTest, DisablingDeactivatingOrDestroyingStops) {
    rt.BeginBatch();
    AudioSource* s = Source(Clip(), true);
    s->playOnAwake = true;
    rt.EndBatch();
    EXPECT_TRUE(s->isPlaying());  // played on enable
    Frames(2);
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();  // a disabled source cannot play
    EXPECT_FALSE(s->isPlaying());
    Frames(1);
    EXPECT_EQ(audio.activeVoices(), 0);

    s->setEnabled(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(audio.activeVoices(), 1);

    const int releases = backend->releases;
    Destroy(s->gameObject());
    Frames(1);
    EXPECT_EQ(audio.activeVoices(), 0);
    EXPECT_TRUE(backend->voices.empty());
    EXPECT_EQ(backend->releases, releases + 1);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheSource) {
    AudioSource* s = Source(Clip());
    s->Play();
    Frames(1);
    s->clip = Clip(2.0f);
    EXPECT_FALSE(s->isPlaying());
    Frames(1);
    EXPECT_TRUE(backend->voices.empty());
    s->Play();
    Frames(1);
    ASSERT_NE(OnlyVoice(), nullptr);
    EXPECT_EQ(OnlyVoice()->clip, s->clip.get());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEndOnTheirOwn) {
    AudioSource* s = Source(nullptr);
    s->volume = 0.5f;
    s->PlayOneShot(Clip(0.3f), 0.5f);
    Frames(1);
    s->PlayOneShot(Clip(0.3f), 2.0f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);  // one-shots leave the clip's position alone
    Frames(1);
    ASSERT_EQ(backend->voices.size(), 2u);
    EXPECT_FLOAT_EQ(backend->voices.begin()->second.gain, 0.25f);
    EXPECT_FLOAT_EQ(std::next(backend->voices.begin())->second.gain, 1.0f);
    Frames(2);  // the first ended at 0.3 s
    EXPECT_EQ(backend->voices.size(), 1u);
    EXPECT_TRUE(s->isPlaying());
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(backend->voices.empty());

    // More than fit at once: the oldest gives way; Stop silences them all.
    for (int i = 0; i < 6; ++i) {
        s->PlayOneShot(Clip(), 1.0f);
        Frames(1);
    }
    EXPECT_EQ(audio.activeVoices(), 4);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    Frames(1);
    EXPECT_EQ(audio.activeVoices(), 0);
}

TEST_F(AudioSourceTest, GainAndDirectionFollowVolumeMuteDistanceAndListener) {
    GameObject* camera = GameObject::Create("Main Camera");
    camera->AddComponent<AudioListenerAnchor>();
    camera->transform().setPosition({0, 0, 0});
    AudioSource* s = Source(Clip(), true);
    s->gameObject()->transform().setPosition({10, 0, 0});  // 10 m to the listener's right
    s->volume = 0.8f;
    s->Play();
    struct Case {
        float blend;
        bool mute;
        float listenerVolume;
        float gain;
        float dirX;
    };
    // Full volume to 1 m, then 1/distance: 10 m away is a tenth.
    for (Case c : {Case{0.0f, false, 1.0f, 0.8f, 0.0f}, Case{1.0f, false, 1.0f, 0.08f, 1.0f},
                   Case{0.5f, false, 1.0f, 0.44f, 0.5f}, Case{1.0f, true, 1.0f, 0.0f, 1.0f},
                   Case{0.0f, false, 0.5f, 0.4f, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << "blend " << c.blend << " mute " << c.mute);
        s->spatialBlend = c.blend;
        s->mute = c.mute;
        AudioListener::volume = c.listenerVolume;
        Frames(1);
        ASSERT_NE(OnlyVoice(), nullptr);
        EXPECT_NEAR(OnlyVoice()->gain, c.gain, 1e-4);
        EXPECT_NEAR(OnlyVoice()->direction.x, c.dirX, 1e-4);
    }
    // Turning the listener to face the source puts it straight ahead.
    s->spatialBlend = 1.0f;
    camera->transform().setRotation(Quaternion::Euler({0, 90, 0}));
    Frames(1);
    EXPECT_NEAR(OnlyVoice()->direction.x, 0.0f, 1e-4);
    EXPECT_NEAR(OnlyVoice()->direction.z, 1.0f, 1e-4);
    EXPECT_TRUE(s->isPlaying());  // mute never stops time
}

TEST(AudioDistance, GainFallsAsOneOverDistanceBetweenTheLimits) {
    struct Case {
        float distance, min, max, gain;
    };
    for (Case c : {Case{0.5f, 1, 100, 1.0f}, Case{4, 1, 100, 0.25f}, Case{400, 1, 100, 0.01f}, Case{10, 5, 100, 0.5f},
                   Case{10, 5, 2, 1.0f}}) {
        EXPECT_NEAR(AudioSystem::DistanceGain(c.distance, c.min, c.max), c.gain, 1e-5) << c.distance << " " << c.min;
    }
}

// The device backend behaves like the null one to game code: same states after the same frames.
TEST(AudioDevice, OpensOrFallsBackAndPlaysLikeTheNullBackend) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    int logLines = 0;
    Log::SetSink([&](LogLevel, std::string_view) { ++logLines; });
    std::vector<float> times[2];
    for (AudioBackendKind kind : {AudioBackendKind::Device, AudioBackendKind::Null}) {
        Time::Reset();
        AudioListener::Reset();
        AudioSystem audio(kind);
        Runtime rt;
        rt.AddSystem(&audio);
        if (kind == AudioBackendKind::Device) {
            EXPECT_TRUE(audio.backendName() == "openal" || audio.backendName() == "null");
            EXPECT_LE(logLines, 1);
        }
        auto* s = GameObject::Create("speaker")->AddComponent<AudioSource>();
        s->clip = AudioClip::Create("tone", std::vector<float>(8000, 0.2f), 1, 8000);
        s->spatialBlend = 1.0f;
        s->Play();
        auto* shot = GameObject::Create("shot")->AddComponent<AudioSource>();
        shot->PlayOneShot(AudioClip::Create("stereo", std::vector<float>(4000, 0.1f), 2, 8000));
        auto& out = times[kind == AudioBackendKind::Null];
        for (int i = 0; i < 8; ++i) {
            if (i == 3) AudioListener::pause = true;
            if (i == 5) AudioListener::pause = false;
            if (i == 6) s->pitch = 1.5f;
            rt.Frame(0.05f);
            out.push_back(s->time());
            out.push_back(shot->isPlaying() ? 1.0f : 0.0f);
        }
    }
    Log::SetSink(nullptr);
    EXPECT_EQ(times[0], times[1]);
}

// Headless runs and tests that ask for no device never map OpenAL and its dependencies.
TEST(AudioDevice, OnlyTheDeviceBackendLoadsOpenAL) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process: another test here may have loaded it already.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "null", 0);
            auto loaded = [] { return dlopen(kOpenALLibrary, RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
            { AudioSystem silent(AudioBackendKind::Null); }
            const bool before = loaded();
            AudioSystem audio(AudioBackendKind::Device);
            std::exit(!before && loaded() && audio.backendName() == "openal" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AudioDevice, AMissingLibraryOrOneThatIsNotOpenALIsRefusedWithTheReason) {
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"libopenal-missing.so.1", "libopenal-missing.so.1"},
                          Case{"libc.so.6", "libc.so.6 has no alDistanceModel"}}) {
        OpenALApi api;
        std::string why;
        EXPECT_FALSE(LoadOpenALFrom(c.file, api, why)) << c.file;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(api.DistanceModel, nullptr) << c.file;
    }
}

TEST(AudioDevice, AMissingDeviceFallsBackToSilenceWithOneLogLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process, so the device library reads this driver list on its first call.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            int lines = 0;
            Log::SetSink([&](LogLevel, std::string_view) { ++lines; });
            AudioSystem audio(AudioBackendKind::Device);
            std::exit(audio.backendName() == "null" && lines == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
