// Building blocks for making sounds in code: oscillators, envelopes, filters, mixing, a sequencer.
//
// Everything works on mono float buffers at a sample rate given by the caller. Noise comes from
// a seed, never from the engine's generator, so a sound is the same on every run.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace rc::Synth {

using Buffer = std::vector<float>;

enum class Wave { Sine, Square, Saw, Triangle, Noise };

inline size_t Frames(float seconds, int rate) {
    return seconds > 0.0f ? static_cast<size_t>(static_cast<double>(seconds) * rate + 0.5) : 0;
}

// A phase-accumulating oscillator, so the frequency may change every sample without clicks.
// Noise ignores the phase when the frequency is at or above the sample rate (white noise) and
// otherwise holds each random value for one cycle (a pitched, grainy noise).
class Oscillator {
public:
    explicit Oscillator(Wave wave, uint32_t seed = 1, double phase = 0.0) : wave_(wave), phase_(phase), rng_(seed | 1u) {}
    float Next(float frequency, int rate);
    double phase() const { return phase_; }

private:
    float Random();
    Wave wave_;
    double phase_;  // 0..1
    uint32_t rng_;
    float held_ = 0.0f;
};

// One value of a waveform at phase 0..1 (noise excepted).
float WaveAt(Wave wave, double phase);

Buffer Silence(float seconds, int rate);
Buffer Tone(Wave wave, float frequency, float seconds, int rate, float amplitude = 1.0f, uint32_t seed = 1);
// A glide from `from` to `to` Hz, evenly in pitch when `exponential`, else evenly in Hz.
Buffer Sweep(Wave wave, float from, float to, float seconds, int rate, bool exponential = true, float amplitude = 1.0f,
             uint32_t seed = 1);

// Attack, decay and release in seconds; sustain is a level 0..1.
struct Adsr {
    float attack = 0.01f;
    float decay = 0.1f;
    float sustain = 0.7f;
    float release = 0.2f;
    // Level at `t` seconds for a note released at `held` seconds.
    float At(float t, float held) const;
};
// Shapes `b`; the release starts at `held` seconds, or so as to end with the buffer when negative.
void ApplyEnvelope(Buffer& b, const Adsr& env, int rate, float held = -1.0f);
// Exponential fall to 1/e every `tau` seconds.
void Decay(Buffer& b, float tau, int rate);
void FadeIn(Buffer& b, float seconds, int rate);
void FadeOut(Buffer& b, float seconds, int rate);

// One-pole filters. With `loop` the filter first runs over the buffer once to settle, so a
// seamless loop stays seamless.
void LowPass(Buffer& b, float cutoff, int rate, bool loop = false);
void HighPass(Buffer& b, float cutoff, int rate, bool loop = false);

void Gain(Buffer& b, float gain);
// Adds `src` × gain at frame `at`, growing `into` as needed.
void Mix(Buffer& into, std::span<const float> src, float gain = 1.0f, size_t at = 0);
// Adds `src` × gain at frame `at`, wrapping past the end of `into` back to its start.
void MixLooped(Buffer& into, std::span<const float> src, float gain = 1.0f, size_t at = 0);
float Peak(std::span<const float> b);
// Scales so the largest magnitude is `peak` (a silent buffer stays silent).
void Normalize(Buffer& b, float peak = 0.9f);

// Notes: "A4" is MIDI 69 (440 Hz); sharps '#', flats 'b'; -1 for anything else.
int Midi(std::string_view name);
float MidiToFrequency(float midi);

struct Note {
    int midi = -1;  // below 0: a rest
    float beat = 0.0f;
    float beats = 1.0f;
    float velocity = 1.0f;
};
// Parses notes played one after another from `startBeat`: tokens like "C4", "60", "C4+E4+G4"
// (a chord), "-" (a rest), each with an optional ":beats" (1 by default) and "@velocity";
// '|' marks bars and is skipped. Unknown tokens are skipped.
std::vector<Note> ParseNotes(std::string_view text, float startBeat = 0.0f);
// Makes one note: frequency in Hz, held for `seconds` (its tail may ring longer).
using Instrument = std::function<Buffer(float frequency, float seconds, float velocity, int rate)>;
// Renders notes at `bpm`. With `loopBeats` > 0 the result is exactly that long and tails ringing
// past the end wrap to the start, so the result loops without a seam.
Buffer Sequence(std::span<const Note> notes, float bpm, const Instrument& instrument, int rate, float loopBeats = 0.0f);

// Sample statistics, for checking sounds that nobody can listen to.
struct Stats {
    float peak = 0.0f;
    float rms = 0.0f;
    int clipped = 0;       // samples at full scale or beyond
    float maxStep = 0.0f;   // largest jump between neighbouring samples
    float meanStep = 0.0f;  // average jump between neighbouring samples
    float seamStep = 0.0f;  // jump from the last sample back to the first, for loops
};
Stats Measure(std::span<const float> b);

}  // namespace rc::Synth
