/*
 * Makes sounds as mono float buffers in stages: an Oscillator fills a buffer sample by sample,
 * envelopes and filters rework it in place, and the mixers add it into a larger one. For music,
 * ParseNotes turns text into timed notes, and Sequence has an Instrument callback render each one
 * before mixing it in at its beat. Seconds become sample counts through Frames, so every stage of
 * one sound needs the same rate, or lengths and pitches no longer agree. The only state shared
 * between calls is the sine table.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace rc::Synth {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Coefficient of a one-pole low pass at `cutoff` Hz.
float PoleCoefficient(float cutoff, int rate) {
    // The limits keep the coefficient above 0, so the filter still moves, and the cutoff just
    // under half the sample rate. At 44100 Hz a 1000 Hz cutoff gives about 0.133.
    const double c = std::clamp(static_cast<double>(cutoff), 1.0, rate * 0.49);
    return static_cast<float>(1.0 - std::exp(-kTwoPi * c / rate));
}
}  // namespace

namespace {

// One sine period in a table, read with linear interpolation: the error stays below 1e-6 of full
// scale (-120 dB), far under what 16-bit output can carry, at a fraction of the cost of std::sin,
// which dominated synthesising the longer sounds at start-up.
constexpr int kSineTableSize = 4096;
const std::array<float, kSineTableSize + 1>& SineTable() {
    static const auto table = [] {
        // The extra last entry closes the period, so interpolating from entry 4095 can read its
        // right-hand neighbour.
        std::array<float, kSineTableSize + 1> t{};
        for (int i = 0; i <= kSineTableSize; ++i) t[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kSineTableSize));
        return t;
    }();
    return table;
}

float FastSine(double phase) {
    const double x = phase * kSineTableSize;
    // Keeps i + 1 inside the table even for a phase of exactly 1.0, which gives i = 4095 and f = 1
    // and so reads the last entry.
    const int i = std::clamp(static_cast<int>(x), 0, kSineTableSize - 1);
    const float f = static_cast<float>(x - i);
    const auto& t = SineTable();
    return t[static_cast<size_t>(i)] + (t[static_cast<size_t>(i) + 1] - t[static_cast<size_t>(i)]) * f;
}

}  // namespace

// The fractional part without a call into the maths library (floor is not inlined on the
// baseline instruction set, and this runs once per sample per voice).
inline double Wrap(double phase) {
    if (phase >= 0.0 && phase < 1.0) return phase;
    if (phase >= 1.0 && phase < 2.0) return phase - 1.0;
    // Reached for negative phases (-0.25 becomes 0.75) and for 2 or more; a wrapped phase plus a
    // step below 1 stays in the quick cases above.
    return phase - std::floor(phase);
}

// At phase 0 the sine is at 0, but the square starts at 1 and the saw and triangle at -1, so those
// begin with a jump unless faded in. Noise gives 0 here because its values need the generator
// state held by Oscillator.
float WaveAt(Wave wave, double phase) {
    phase = Wrap(phase);
    switch (wave) {
        case Wave::Sine: return FastSine(phase);
        case Wave::Square: return phase < 0.5 ? 1.0f : -1.0f;
        case Wave::Saw: return static_cast<float>(2.0 * phase - 1.0);
        case Wave::Triangle: return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case Wave::Noise: return 0.0f;
    }
    return 0.0f;
}

// The state must not become 0, where xorshift would stay for good. The constructor's seed | 1u
// ensures this, and also makes seeds 2 and 3 produce the same noise.
float Oscillator::Random() {
    // xorshift32: tiny, fast and the same everywhere.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 maps them to -1 up
    // to just below 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

float Oscillator::Next(float frequency, int rate) {
    const double step = static_cast<double>(frequency) / rate;
    if (wave_ == Wave::Noise) {
        if (step >= 1.0 || step <= 0.0) return Random();
        phase_ += step;
        // A held_ of 0 also means that nothing has been drawn yet, so the first call draws at
        // once. At 11025 Hz and a rate of 44100 the step is 0.25, so after that a new value comes
        // every four samples.
        if (phase_ >= 1.0 || held_ == 0.0f) {
            phase_ -= std::floor(phase_);
            held_ = Random();
        }
        return held_;
    }
    // The value is read before the phase moves, so the first sample lies at the starting phase and
    // the frequency only affects the samples after it.
    const float v = WaveAt(wave_, phase_);
    phase_ = Wrap(phase_ + step);
    return v;
}

Buffer Silence(float seconds, int rate) { return Buffer(Frames(seconds, rate), 0.0f); }

Buffer Tone(Wave wave, float frequency, float seconds, int rate, float amplitude, uint32_t seed) {
    Buffer b(Frames(seconds, rate));
    Oscillator osc(wave, seed);
    for (float& s : b) s = amplitude * osc.Next(frequency, rate);
    return b;
}

Buffer Sweep(Wave wave, float from, float to, float seconds, int rate, bool exponential, float amplitude, uint32_t seed) {
    Buffer b(Frames(seconds, rate));
    Oscillator osc(wave, seed);
    // Dividing by size - 1 makes the last sample land on `to`; the minimum of 1 avoids dividing by
    // zero for a single sample.
    const double n = std::max<double>(1.0, static_cast<double>(b.size()) - 1.0);
    const bool expo = exponential && from > 0.0f && to > 0.0f;
    for (size_t i = 0; i < b.size(); ++i) {
        const double u = static_cast<double>(i) / n;
        // Halfway from 200 to 800 Hz this gives 400 Hz when exponential and 500 Hz when linear.
        // The ratio needs both ends above 0, hence the linear fallback.
        const double f = expo ? from * std::pow(static_cast<double>(to) / from, u) : from + (to - from) * u;
        b[i] = amplitude * osc.Next(static_cast<float>(f), rate);
    }
    return b;
}

float Adsr::At(float t, float held) const {
    if (t < 0.0f) return 0.0f;
    auto sustained = [this](float u) {
        if (u < attack) return attack > 0.0f ? u / attack : 1.0f;
        u -= attack;
        if (u < decay) return 1.0f + (sustain - 1.0f) * (decay > 0.0f ? u / decay : 1.0f);
        return sustain;
    };
    if (t < held) return sustained(t);
    // The release falls from the level reached at `held`, not from the sustain level, so a note
    // let go during its attack doesn't jump. With the defaults and held = 1, the level at t = 1.1
    // is 0.7 * 0.5 = 0.35.
    const float from = sustained(held);
    const float r = t - held;
    if (release <= 0.0f || r >= release) return 0.0f;
    return from * (1.0f - r / release);
}

void ApplyEnvelope(Buffer& b, const Adsr& env, int rate, float held) {
    const float total = static_cast<float>(b.size()) / static_cast<float>(rate);
    // A 1 s buffer with a 0.2 s release gets held = 0.8; a buffer shorter than the release starts
    // releasing at 0.
    if (held < 0.0f) held = std::max(0.0f, total - env.release);
    for (size_t i = 0; i < b.size(); ++i) b[i] *= env.At(static_cast<float>(i) / static_cast<float>(rate), held);
}

void Decay(Buffer& b, float tau, int rate) {
    if (tau <= 0.0f) return;
    // The factor for one sample: after tau * rate samples the product is 1/e. A non-positive tau
    // leaves the buffer as it is.
    const double k = std::exp(-1.0 / (static_cast<double>(tau) * rate));
    double g = 1.0;
    for (float& s : b) {
        s = static_cast<float>(s * g);
        g *= k;
    }
}

void FadeIn(Buffer& b, float seconds, int rate) {
    const size_t n = std::min(b.size(), Frames(seconds, rate));
    for (size_t i = 0; i < n; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(n);
}

void FadeOut(Buffer& b, float seconds, int rate) {
    const size_t n = std::min(b.size(), Frames(seconds, rate));
    // Counts back from the end, so the last sample becomes exactly 0: with n = 4 the closing
    // factors are 0.75, 0.5, 0.25, 0.
    for (size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// Each output moves the fraction `a` of the way from the previous output to the input. Without
// `loop` it starts at the first sample, which avoids a ramp up from 0.
void LowPass(Buffer& b, float cutoff, int rate, bool loop) {
    if (b.empty()) return;
    const float a = PoleCoefficient(cutoff, rate);
    float y = 0.0f;
    if (loop)
        for (float s : b) y += a * (s - y);
    else
        y = b[0];
    for (float& s : b) s = y += a * (s - y);
}

// Subtracts a running low pass from the signal, so a constant offset disappears. Without `loop`
// the first output is 0.
void HighPass(Buffer& b, float cutoff, int rate, bool loop) {
    if (b.empty()) return;
    const float a = PoleCoefficient(cutoff, rate);
    float y = 0.0f;
    if (loop)
        for (float s : b) y += a * (s - y);
    else
        y = b[0];
    for (float& s : b) {
        y += a * (s - y);
        s -= y;
    }
}

void Gain(Buffer& b, float gain) {
    for (float& s : b) s *= gain;
}

// `src` must not view `into`, since growing the buffer may move its samples.
void Mix(Buffer& into, std::span<const float> src, float gain, size_t at) {
    if (into.size() < at + src.size()) into.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) into[at + i] += gain * src[i];
}

void MixLooped(Buffer& into, std::span<const float> src, float gain, size_t at) {
    if (into.empty()) return;
    // In a loop of 100 frames, at = 250 starts at frame 50. A source longer than the loop wraps as
    // often as it needs to.
    size_t j = at % into.size();
    for (float s : src) {
        into[j] += gain * s;
        if (++j == into.size()) j = 0;
    }
}

float Peak(std::span<const float> b) {
    float p = 0.0f;
    for (float s : b) p = std::max(p, std::fabs(s));
    return p;
}

void Normalize(Buffer& b, float peak) {
    const float p = Peak(b);
    if (p > 0.0f) Gain(b, peak / p);
}

int Midi(std::string_view name) {
    if (name.empty()) return -1;
    static constexpr int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // Clearing this bit turns lower case into upper case, so "a4" equals "A4".
    const char letter = static_cast<char>(name[0] & ~0x20);
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = kSteps[letter - 'A'];
    size_t i = 1;
    // An accidental may cross the octave: "Cb4" gives semitone -1 and so MIDI 59, the same as
    // "B3".
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) semitone += name[i++] == '#' ? 1 : -1;
    int octave = 0;
    auto [p, ec] = std::from_chars(name.data() + i, name.data() + name.size(), octave);
    // The octave is required and must use up the rest of the name, so "A" and "A4x" both give -1.
    if (ec != std::errc() || p != name.data() + name.size() || i == name.size()) return -1;
    // "C-1" gives 0, "A4" gives 5 * 12 + 9 = 69 and "G9" gives 127.
    const int midi = (octave + 1) * 12 + semitone;
    return midi >= 0 && midi <= 127 ? midi : -1;
}

float MidiToFrequency(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

// "C4:2 E4+G4 -" puts C4 at beat 0 for two beats, then E4 and G4 together at beat 2, and a rest
// from beat 3 to 4.
std::vector<Note> ParseNotes(std::string_view text, float startBeat) {
    std::vector<Note> out;
    float beat = startBeat;
    auto number = [](std::string_view s, float fallback) {
        float v = fallback;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && p == s.data() + s.size() ? v : fallback;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\t')) ++pos;
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '\t') ++end;
        std::string_view tok = text.substr(pos, end - pos);
        pos = end;
        if (tok.empty() || tok == "|") continue;
        float velocity = 1.0f;
        if (size_t at = tok.find('@'); at != std::string_view::npos) {
            velocity = number(tok.substr(at + 1), 1.0f);
            tok = tok.substr(0, at);
        }
        float beats = 1.0f;
        if (size_t colon = tok.find(':'); colon != std::string_view::npos) {
            beats = number(tok.substr(colon + 1), 1.0f);
            tok = tok.substr(0, colon);
        }
        if (tok == "-") {
            beat += beats;
            continue;
        }
        bool any = false;
        while (!tok.empty()) {
            size_t plus = tok.find('+');
            std::string_view one = tok.substr(0, plus);
            int midi = one.empty() || (one[0] >= '0' && one[0] <= '9') ? static_cast<int>(number(one, -1.0f)) : Midi(one);
            if (midi >= 0 && midi <= 127) {
                out.push_back({midi, beat, beats, velocity});
                any = true;
            }
            tok = plus == std::string_view::npos ? std::string_view{} : tok.substr(plus + 1);
        }
        // Moves on once per token, so the notes of a chord share a start; a token without a valid
        // note takes no time.
        if (any) beat += beats;
    }
    return out;
}

Buffer Sequence(std::span<const Note> notes, float bpm, const Instrument& instrument, int rate, float loopBeats) {
    const float secondsPerBeat = 60.0f / std::max(bpm, 1.0f);
    Buffer out;
    if (loopBeats > 0.0f) out.assign(Frames(loopBeats * secondsPerBeat, rate), 0.0f);
    for (const Note& n : notes) {
        if (n.midi < 0) continue;
        Buffer one = instrument(MidiToFrequency(static_cast<float>(n.midi)), n.beats * secondsPerBeat, n.velocity, rate);
        // Each start is worked out from the note's own beat, so rounding to frames doesn't add up
        // along the sequence.
        const size_t at = Frames(n.beat * secondsPerBeat, rate);
        if (loopBeats > 0.0f) MixLooped(out, one, 1.0f, at);
        else Mix(out, one, 1.0f, at);
    }
    return out;
}

Stats Measure(std::span<const float> b) {
    Stats st;
    // front() and back() below need at least one sample; an empty buffer reports all zeros.
    if (b.empty()) return st;
    double sum = 0.0, steps = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float a = std::fabs(b[i]);
        st.peak = std::max(st.peak, a);
        if (a >= 1.0f) ++st.clipped;
        sum += static_cast<double>(b[i]) * b[i];
        if (i > 0) {
            const float step = std::fabs(b[i] - b[i - 1]);
            st.maxStep = std::max(st.maxStep, step);
            steps += step;
        }
    }
    st.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(b.size())));
    // Best judged against meanStep and maxStep: a seam much larger than the ordinary steps can be
    // heard as a click.
    st.seamStep = std::fabs(b.front() - b.back());
    if (b.size() > 1) st.meanStep = static_cast<float>(steps / static_cast<double>(b.size() - 1));
    return st;
}

}  // namespace rc::Synth
