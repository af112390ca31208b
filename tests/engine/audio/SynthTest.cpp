/*
 * Checks the synthesis functions against results that can be worked out by hand: zero crossings
 * for pitch, RMS and peak for level, and short buffers whose exact contents are known.
 * Oscillators, envelopes, filters and mixing are each tried on buffers built in memory, which then
 * go to Measure or to the crossing counter. The last tests join the pieces, parsing note text and
 * rendering it through an instrument into a one-shot or a loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/Synth.h"

using namespace rc;
using namespace rc::Synth;

namespace {

constexpr int kRate = 44100;

// Counts steps from below zero to zero or above, one for each cycle of a plain wave. A rise at the
// very first sample has nothing before it and is missed, so 50 whole cycles of a sine starting at
// zero give about 49, and callers allow for an error of one or two.
int RisingZeroCrossings(std::span<const float> b) {
    int n = 0;
    for (size_t i = 1; i < b.size(); ++i)
        if (b[i - 1] < 0.0f && b[i] >= 0.0f) ++n;
    return n;
}

float Rms(std::span<const float> b) { return Measure(b).rms; }

TEST(SynthOscillator, EveryWaveRunsAtItsFrequency) {
    for (Wave w : {Wave::Sine, Wave::Square, Wave::Saw, Wave::Triangle}) {
        for (float f : {50.0f, 440.0f, 3000.0f}) {
            Buffer b = Tone(w, f, 1.0f, kRate);
            ASSERT_EQ(b.size(), static_cast<size_t>(kRate));
            // The buffer lasts one second, so the number of rises is the frequency in hertz.
            EXPECT_NEAR(RisingZeroCrossings(b), f, 1.0) << static_cast<int>(w) << " at " << f;
            EXPECT_LE(Peak(b), 1.0f);
        }
    }
}

TEST(SynthOscillator, NoiseIsSeededAndHeldNoiseIsPitched) {
    // For noise the frequency is how often a new value is drawn, so kRate asks for one at every
    // sample. The last argument is the seed.
    Buffer a = Tone(Wave::Noise, kRate, 0.5f, kRate, 1.0f, 7);
    EXPECT_EQ(a, Tone(Wave::Noise, kRate, 0.5f, kRate, 1.0f, 7));
    EXPECT_NE(a, Tone(Wave::Noise, kRate, 0.5f, kRate, 1.0f, 8));
    double mean = 0.0;
    for (float s : a) mean += s;
    EXPECT_NEAR(mean / static_cast<double>(a.size()), 0.0, 0.02);
    // A uniform spread over -1..1 has a mean square of 1/3, hence an RMS of about 0.577.
    EXPECT_NEAR(Rms(a), 1.0f / std::sqrt(3.0f), 0.02f);  // uniform in -1..1
    EXPECT_LE(Peak(a), 1.0f);
    // Held at 100 Hz the value changes about 100 times a second.
    Buffer held = Tone(Wave::Noise, 100.0f, 1.0f, kRate, 1.0f, 7);
    int changes = 0;
    for (size_t i = 1; i < held.size(); ++i) changes += held[i] != held[i - 1];
    EXPECT_NEAR(changes, 100, 2);
}

TEST(SynthOscillator, SweepGlidesBetweenItsEnds) {
    // Exponential 100 -> 400 Hz over 1 s makes (400 - 100) / ln 4 cycles; linear makes 250.
    Buffer expo = Sweep(Wave::Sine, 100.0f, 400.0f, 1.0f, kRate, true);
    Buffer lin = Sweep(Wave::Sine, 100.0f, 400.0f, 1.0f, kRate, false);
    EXPECT_NEAR(RisingZeroCrossings(expo), 300.0 / std::log(4.0), 2.0);
    EXPECT_NEAR(RisingZeroCrossings(lin), 250.0, 2.0);
    const std::span<const float> s(expo);
    // The exponential sweep makes about 10.7 cycles in its first tenth of a second and 37 in its
    // last. A third of 37 is 12 in whole numbers, which still exceeds the first count.
    EXPECT_LT(RisingZeroCrossings(s.first(kRate / 10)), RisingZeroCrossings(s.last(kRate / 10)) / 3);
}

TEST(SynthEnvelope, AdsrShape) {
    const Adsr env{0.1f, 0.2f, 0.5f, 0.3f};
    struct Case {
        float t, held, level;
    };
    // Held is the time from the start of the note to its release. At 0.2 s the decay from 1 to 0.5
    // is half done, giving 0.75; at 1.15 s half the release has passed, giving 0.25. When held is
    // 0.05 the attack has only reached 0.5, and 0.15 s of the 0.3 s release halves that to 0.25.
    for (Case c : {Case{0.0f, 1.0f, 0.0f}, Case{0.05f, 1.0f, 0.5f}, Case{0.1f, 1.0f, 1.0f}, Case{0.2f, 1.0f, 0.75f},
                   Case{0.3f, 1.0f, 0.5f}, Case{0.8f, 1.0f, 0.5f}, Case{1.15f, 1.0f, 0.25f}, Case{1.3f, 1.0f, 0.0f},
                   Case{5.0f, 1.0f, 0.0f}, Case{-0.1f, 1.0f, 0.0f},
                   // Released during the attack: falls from where it got to.
                   Case{0.2f, 0.05f, 0.25f}}) {
        EXPECT_NEAR(env.At(c.t, c.held), c.level, 1e-5) << "t " << c.t << " held " << c.held;
    }
    // Without a release time the envelope ends with the buffer.
    Buffer b(kRate, 1.0f);
    ApplyEnvelope(b, env, kRate);
    EXPECT_NEAR(b[static_cast<size_t>(0.1f * kRate)], 1.0f, 1e-3);
    // The 0.3 s release has to start at 0.7 s to end with this one-second buffer, so halfway
    // through the level is still the sustain.
    EXPECT_NEAR(b[kRate / 2], 0.5f, 1e-3);
    EXPECT_LT(b.back(), 1e-3f);
}

TEST(SynthFilter, OnePolePassesOneEndAndCutsTheOther) {
    struct Case {
        bool high;
        float freq;
        float minRatio, maxRatio;  // output RMS over input RMS
    };
    // With a 500 Hz cutoff, an ideal one-pole low-pass keeps about 0.98 of a 100 Hz tone and 0.06
    // of an 8000 Hz one, and the high-pass keeps about 0.2 at 100 Hz. The limits leave room around
    // those figures.
    for (Case c : {Case{false, 100.0f, 0.95f, 1.0f}, Case{false, 8000.0f, 0.0f, 0.15f}, Case{true, 100.0f, 0.0f, 0.25f},
                   Case{true, 8000.0f, 0.95f, 1.0f}}) {
        Buffer b = Tone(Wave::Sine, c.freq, 0.5f, kRate);
        const float before = Rms(b);
        if (c.high) HighPass(b, 500.0f, kRate);
        else LowPass(b, 500.0f, kRate);
        const float ratio = Rms(b) / before;
        EXPECT_GE(ratio, c.minRatio) << (c.high ? "high" : "low") << " pass at " << c.freq;
        EXPECT_LE(ratio, c.maxRatio) << (c.high ? "high" : "low") << " pass at " << c.freq;
    }
}

TEST(SynthFilter, LoopModeGivesTheSteadyStateSoLoopsStaySeamless) {
    Buffer loop = Tone(Wave::Noise, kRate, 0.2f, kRate, 1.0f, 3);
    // What the filter gives once it has run over the loop many times.
    Buffer thrice;
    // The offset is read before Mix grows the buffer, so each copy is placed right after the one
    // before.
    for (int i = 0; i < 3; ++i) Mix(thrice, loop, 1.0f, thrice.size());
    for (bool high : {false, true}) {
        Buffer a = loop, steady = thrice;
        if (high) {
            HighPass(a, 800.0f, kRate, true);
            HighPass(steady, 800.0f, kRate);
        } else {
            LowPass(a, 800.0f, kRate, true);
            LowPass(steady, 800.0f, kRate);
        }
        // The third copy is the one compared, because by then the effect of the filter's start has
        // died away. Checking every 97th sample keeps the loop short.
        for (size_t i = 0; i < a.size(); i += 97) ASSERT_NEAR(a[i], steady[2 * loop.size() + i], 1e-4) << i;
    }
}

TEST(SynthMix, MixingGrowsLoopedMixingWrapsAndNormalisingCapsThePeak) {
    Buffer into(4, 0.0f);
    // Three samples placed at index 3 need six in all, so the buffer grows from 4 to 6.
    Mix(into, std::vector<float>{1, 1, 1}, 0.5f, 3);
    EXPECT_EQ(into, (Buffer{0, 0, 0, 0.5f, 0.5f, 0.5f}));
    Buffer ring(4, 0.0f);
    // From index 2 of 4, the values 1 and 2 fill the end and 3 wraps to index 0, while the size
    // stays 4.
    MixLooped(ring, std::vector<float>{1, 2, 3}, 1.0f, 2);
    EXPECT_EQ(ring, (Buffer{3, 0, 1, 2}));

    Buffer loud;
    for (float f : {220.0f, 330.0f, 440.0f, 550.0f}) Mix(loud, Tone(Wave::Square, f, 0.2f, kRate));
    EXPECT_GT(Measure(loud).clipped, 0);
    Normalize(loud, 0.9f);
    EXPECT_FLOAT_EQ(Peak(loud), 0.9f);
    EXPECT_EQ(Measure(loud).clipped, 0);
    // Silence has a peak of 0, which no gain can raise to the target, so it has to stay silent.
    Buffer silent(100, 0.0f);
    Normalize(silent);
    EXPECT_EQ(Peak(silent), 0.0f);
}

TEST(SynthMeasure, StatisticsOfAKnownBuffer) {
    // The steps are 0.5, 1.5 and 1.25, and the seam is the step from the last sample, 0.25, back
    // to the first, 0. The sample at -1 is at full scale and counts as clipped.
    const Stats st = Measure(std::vector<float>{0.0f, 0.5f, -1.0f, 0.25f});
    EXPECT_FLOAT_EQ(st.peak, 1.0f);
    EXPECT_EQ(st.clipped, 1);
    EXPECT_FLOAT_EQ(st.maxStep, 1.5f);
    EXPECT_FLOAT_EQ(st.meanStep, (0.5f + 1.5f + 1.25f) / 3.0f);
    EXPECT_FLOAT_EQ(st.seamStep, 0.25f);
    EXPECT_NEAR(st.rms, std::sqrt((0.25 + 1.0 + 0.0625) / 4.0), 1e-6);
}

TEST(SynthNotes, NamesAndNumbers) {
    struct Case {
        const char* name;
        int midi;
    };
    // Letters work in either case, and -1 means the name is no valid note. G9 is 127, the highest
    // number, so G#9 is refused although it is well formed.
    for (Case c : {Case{"A4", 69}, Case{"C4", 60}, Case{"C#4", 61}, Case{"Db4", 61}, Case{"B3", 59}, Case{"c5", 72},
                   Case{"C-1", 0}, Case{"G9", 127}, Case{"G#9", -1}, Case{"H4", -1}, Case{"C", -1}, Case{"A4x", -1},
                   Case{"", -1}}) {
        EXPECT_EQ(Midi(c.name), c.midi) << c.name;
    }
    EXPECT_FLOAT_EQ(MidiToFrequency(69), 440.0f);
    EXPECT_FLOAT_EQ(MidiToFrequency(81), 880.0f);
    EXPECT_NEAR(MidiToFrequency(60), 261.626f, 1e-3);
}

TEST(SynthSequencer, ParsesNotesRestsChordsAndVelocities) {
    // The second argument is the beat of the first note. C4 takes beat 1, E4 runs from 2 to 2.5,
    // and the rest moves on one beat to 3.5. Both notes of the chord start there and share its
    // length and velocity, which puts 72 at 5.5. The bar line and the unknown word take no time.
    const std::vector<Note> notes = ParseNotes("C4 E4:0.5 - | G4+B4:2@0.5 72 nonsense", 1.0f);
    ASSERT_EQ(notes.size(), 5u);
    struct Want {
        int midi;
        float beat, beats, velocity;
    };
    const Want want[] = {{60, 1, 1, 1}, {64, 2, 0.5f, 1}, {67, 3.5f, 2, 0.5f}, {71, 3.5f, 2, 0.5f}, {72, 5.5f, 1, 1}};
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].midi, want[i].midi) << i;
        EXPECT_FLOAT_EQ(notes[i].beat, want[i].beat) << i;
        EXPECT_FLOAT_EQ(notes[i].beats, want[i].beats) << i;
        EXPECT_FLOAT_EQ(notes[i].velocity, want[i].velocity) << i;
    }
}

TEST(SynthSequencer, PlacesNotesOnTheBeatAndWrapsTailsInLoops) {
    // A plain tone cut to the note plus a 0.25 s ring.
    const Instrument beep = [](float freq, float seconds, float velocity, int rate) {
        return Tone(Wave::Sine, freq, seconds + 0.25f, rate, velocity);
    };
    const auto notes = ParseNotes("- A4 - A5");  // at 120 bpm: 0.5 s and 1.5 s
    Buffer once = Sequence(notes, 120.0f, beep, kRate);
    // A5 starts at 1.5 s and sounds for its 0.5 s beat plus the 0.25 s ring, so the buffer ends at
    // 2.25 s.
    EXPECT_EQ(once.size(), Frames(2.25f, kRate));
    const std::span<const float> s(once);
    EXPECT_EQ(Peak(s.first(Frames(0.5f, kRate))), 0.0f);
    EXPECT_NEAR(RisingZeroCrossings(s.subspan(Frames(0.5f, kRate), Frames(0.5f, kRate))), 220, 2);
    EXPECT_NEAR(RisingZeroCrossings(s.subspan(Frames(1.75f, kRate), Frames(0.5f, kRate))), 440, 2);

    // Four beats at 120 bpm are 2 s, so the last 0.25 s of A5 passes the end. At 880 Hz that is
    // 220 cycles, looked for below at the start.
    Buffer looped = Sequence(notes, 120.0f, beep, kRate, 4.0f);
    ASSERT_EQ(looped.size(), Frames(2.0f, kRate));
    // The last note's ring comes round to the start instead of being cut off.
    EXPECT_NEAR(RisingZeroCrossings(std::span<const float>(looped).first(Frames(0.25f, kRate))), 220, 2);
}

}  // namespace
