/*
 * Synthesises sound effects and music from oscillators, noise, filters and envelopes. kEntries
 * ties each name to a function that makes the samples and one that gives their frame count; Build
 * needs only the count to create a deferred clip, and Get caches clips by name. The count is
 * worked out apart from the samples, so a change to a sound's length must reach both. Random
 * placement and noise start from fixed seeds. Looping sounds fit whole cycles into their length,
 * pass the loop flag to their filters and wrap overhanging layers with MixLooped, so that the end
 * meets the start.
 */
#include "engine/audio/SoundBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"

namespace rc {

using namespace Synth;

namespace {

constexpr int R = SoundBank::kFrequency;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double Seconds(size_t frame) { return static_cast<double>(frame) / R; }

// A tiny seeded generator for placement and jitter (noise itself comes from Oscillator).
struct Dice {
    // The xorshift state. It must not start at zero, because shifts and xors of zero stay zero and
    // every draw would be 0.
    uint32_t s;
    float Next() {  // 0..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is
        // 16777215/16777216 and 1 is never reached.
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

Buffer Noise(float seconds, uint32_t seed) { return Tone(Wave::Noise, static_cast<float>(R), seconds, R, 1.0f, seed); }

// Phase (in cycles) of a tone at `centre` Hz swinging by ±`depth` Hz `rate` times a second.
// Over a whole number of swings it adds up to centre × time exactly, which keeps loops seamless.
double VibratoPhase(double t, double centre, double depth, double rate) {
    // This is the integral of centre + depth × sin(2π × rate × t). Multiplying the momentary
    // frequency by t instead would make the swing grow wider as t increases.
    return centre * t - depth / (kTwoPi * rate) * std::cos(kTwoPi * rate * t);
}

// A struck bell or chime: a few partials that die away at their own pace.
Buffer Bell(float freq, float seconds, float brightness = 1.0f) {
    // Each row is frequency ratio, loudness and decay time. Higher partials start quieter and die
    // sooner, so the tone mellows as it rings; at 1000 Hz they lie at 1000, 2000, 3010 and 4200
    // Hz.
    static constexpr std::array<std::array<float, 3>, 4> kPartials = {{
        {1.0f, 1.0f, 0.55f}, {2.0f, 0.5f, 0.3f}, {3.01f, 0.25f, 0.18f}, {4.2f, 0.15f, 0.1f}}};
    Buffer out = Silence(seconds, R);
    for (auto [ratio, amp, tau] : kPartials) {
        // Brightness scales only the partials above the fundamental.
        Buffer p = Tone(Wave::Sine, freq * ratio, seconds, R, amp * (ratio > 1.0f ? brightness : 1.0f));
        Decay(p, tau, R);
        Mix(out, p);
    }
    FadeIn(out, 0.002f, R);
    FadeOut(out, 0.02f, R);
    return out;
}

// --- engine and vehicle ----------------------------------------------------------------------

// One second of an engine at idle; the game raises the pitch with rpm. Every part repeats a whole
// number of times a second, so the loop has no seam.
constexpr float kEngineSeconds = 1.0f;
Buffer EngineLoop() {
    constexpr double f = 56.0;  // firing pulses a second at pitch 1
    constexpr int cycles = 56;
    const size_t n = Frames(kEngineSeconds, R);
    std::array<float, cycles> jitter{};
    Dice dice{0x5eed1u};
    // Each of the 56 pulses gets its own loudness, which makes the idle uneven; the pattern spans
    // the whole second and so repeats with the loop.
    for (float& j : jitter) j = dice.Range(0.8f, 1.0f);
    Buffer rumble = Noise(kEngineSeconds, 11);
    // Two passes of the same filter cut more steeply than one. Normalize then restores the level
    // the filtering took away, so the 0.3 weight below does not depend on the cutoff.
    LowPass(rumble, 600.0f, R, true);
    LowPass(rumble, 600.0f, R, true);
    Normalize(rumble, 1.0f);
    Buffer b(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = Seconds(i);
        const double cyc = f * t;
        // p is the position within the current pulse, from 0 up to 1, and k is the pulse's index.
        // At t = 0.26 s, cyc is 14.56, so p is 0.56 and k is 14.
        const double p = cyc - std::floor(cyc);
        const int k = static_cast<int>(std::floor(cyc)) % cycles;
        // Two sine cycles fit in each pulse, so it starts and ends at zero, and the decay has
        // fallen to about 0.007 by then. Neighbouring pulses of different loudness therefore join
        // without a step.
        const double pulse = std::exp(-p * 5.0) * std::sin(kTwoPi * 2.0 * p);
        const double v = jitter[static_cast<size_t>(k)] * pulse + 0.35 * std::sin(kTwoPi * f * 0.5 * t) +
                         0.25 * std::sin(kTwoPi * f * t + 0.3) + 0.12 * std::sin(kTwoPi * 2.0 * f * t) +
                         0.3 * rumble[i] * (0.4 + std::exp(-p * 4.0));
        b[i] = static_cast<float>(v);
    }
    LowPass(b, 1800.0f, R, true);
    Normalize(b, 0.8f);
    return b;
}

// Two seconds of rubber sliding: a wavering whine over hiss.
constexpr float kSquealSeconds = 2.0f;
Buffer TyreSqueal() {
    const size_t n = Frames(kSquealSeconds, R);
    Buffer hiss = Noise(kSquealSeconds, 23);
    HighPass(hiss, 900.0f, R, true);
    LowPass(hiss, 2800.0f, R, true);
    Normalize(hiss, 1.0f);
    Buffer b(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = Seconds(i);
        // The second call has centre 0 and adds only a faster ±25 Hz wobble. In two seconds the
        // swings number 6 and 15 and the tone completes 2300 cycles, all whole, so the loop
        // closes.
        const double ph = VibratoPhase(t, 1150.0, 60.0, 3.0) + VibratoPhase(t, 0.0, 25.0, 7.5);
        const double tone = std::sin(kTwoPi * ph) + 0.35 * std::sin(2.0 * kTwoPi * ph) + 0.12 * std::sin(3.0 * kTwoPi * ph);
        // Loudness moves between 0.6 and 1.0, ten times over the loop.
        const double am = 0.8 + 0.2 * std::sin(kTwoPi * 5.0 * t);
        b[i] = static_cast<float>(am * tone + 0.35 * hiss[i]);
    }
    Normalize(b, 0.7f);
    return b;
}

constexpr float kCrashSeconds = 1.4f;
// Layers a falling thump, a noise body, two metallic hits, two bursts of debris and six glass
// pings. All draws come from one Dice in sequence, so adding or removing one changes every random
// value after it.
Buffer Crash() {
    Buffer b = Silence(kCrashSeconds, R);
    Buffer thump = Sweep(Wave::Sine, 120.0f, 35.0f, 0.5f, R);
    Decay(thump, 0.15f, R);
    FadeIn(thump, 0.002f, R);
    Mix(b, thump, 0.9f);
    Buffer body = Noise(kCrashSeconds, 31);
    LowPass(body, 3000.0f, R);
    Decay(body, 0.22f, R);
    FadeIn(body, 0.001f, R);
    Mix(b, body, 0.8f);
    Dice dice{0xc4a54u};
    // The second hit comes 0.16 s after the first at 0.6 of its gain, with fresh detuning of up to
    // 3% and fresh decay times, so it is not a plain echo.
    for (float at : {0.0f, 0.16f}) {
        for (float freq : {430.0f, 697.0f, 1123.0f, 1710.0f, 2390.0f}) {
            Buffer metal = Tone(Wave::Sine, freq * dice.Range(0.97f, 1.03f), 0.9f, R, 0.25f);
            Decay(metal, dice.Range(0.1f, 0.3f), R);
            FadeIn(metal, 0.001f, R);
            Mix(b, metal, at > 0.0f ? 0.6f : 1.0f, Frames(at, R));
        }
    }
    for (auto [at, gain] : {std::pair{0.16f, 0.5f}, std::pair{0.33f, 0.3f}}) {
        // The start time doubles as the seed, 160 and 330, so the two bursts are different noise.
        Buffer debris = Noise(0.5f, static_cast<uint32_t>(at * 1000.0f));
        HighPass(debris, 1500.0f, R);
        Decay(debris, 0.08f, R);
        FadeIn(debris, 0.001f, R);
        Mix(b, debris, gain, Frames(at, R));
    }
    for (int i = 0; i < 6; ++i) {  // glass
        Buffer ping = Tone(Wave::Sine, dice.Range(3000.0f, 6500.0f), 0.2f, R, 0.15f);
        Decay(ping, 0.04f, R);
        FadeIn(ping, 0.001f, R);
        Mix(b, ping, 1.0f, Frames(dice.Range(0.05f, 0.7f), R));
    }
    // Fixes the length to what kEntries declares, even if a layer is changed to run past the end.
    // It precedes FadeOut so that the fade finishes on the last frame kept.
    b.resize(Frames(kCrashSeconds, R));
    FadeOut(b, 0.1f, R);
    Normalize(b, 0.95f);
    return b;
}

// Each blade pass is a soft thump of air; the turbine whines above it.
Buffer RotorAt(const std::function<double(double)>& bladePhase, const std::function<double(double)>& loudness,
               const std::function<double(double)>& whineFreq, float seconds, uint32_t seed, bool loop) {
    const size_t n = Frames(seconds, R);
    Buffer air = Noise(seconds, seed);
    LowPass(air, 700.0f, R, loop);
    LowPass(air, 700.0f, R, loop);
    Normalize(air, 1.0f);
    Buffer b(n);
    Oscillator whine(Wave::Sine);
    for (size_t i = 0; i < n; ++i) {
        const double t = Seconds(i);
        // bladePhase returns the number of blade passes so far, not a rate. A caller whose rate
        // changes must therefore pass its integral, as HelicopterStop does.
        const double cyc = bladePhase(t);
        const double p = cyc - std::floor(cyc);
        // The puff of air rises over the first 3% of a pass and then decays: about 0.45 at p =
        // 0.015, 0.81 at 0.03 and under 0.001 at the end, so the drop back to zero at the next
        // pass is not heard as a click.
        const double env = std::min(1.0, p / 0.03) * std::exp(-p * 7.0);
        const double thump = std::sin(kTwoPi * (2.0 * cyc));
        const double v = air[i] * env + 0.45 * thump * (0.3 + 0.7 * env) + 0.06 * whine.Next(static_cast<float>(whineFreq(t)), R);
        b[i] = static_cast<float>(v * loudness(t));
    }
    LowPass(b, 2500.0f, R, loop);
    Normalize(b, 0.8f);
    return b;
}

constexpr float kHelicopterSeconds = 1.0f, kHelicopterStopSeconds = 4.0f;
Buffer HelicopterLoop() {
    // One second holds 18 blade passes and 2300 whine cycles, both whole, so the ends meet.
    return RotorAt([](double t) { return 18.0 * t; }, [](double) { return 1.0; }, [](double) { return 2300.0; },
                   kHelicopterSeconds, 41, true);
}

// The rotor running down after landing.
Buffer HelicopterStop() {
    constexpr double tau = 1.6;
    // The integral of a rate that starts at 18 passes a second, as in HelicopterLoop, and falls by
    // exp(-t / 1.6). After four seconds about 26.4 passes have gone by and the rate is near 1.5 a
    // second. The whine likewise starts at the loop's 2300 Hz and sinks towards 400 Hz.
    Buffer b = RotorAt([](double t) { return 18.0 * tau * (1.0 - std::exp(-t / tau)); },
                       [](double t) { return std::exp(-t / 1.5); },
                       [](double t) { return 400.0 + 1900.0 * std::exp(-t / 0.8); }, kHelicopterStopSeconds, 43, false);
    FadeOut(b, 0.5f, R);
    Normalize(b, 0.8f);
    return b;
}

// A two-tone siren: `centre` ± `depth` Hz, `rate` swings a second, `seconds` long.
Buffer Siren(double centre, double depth, double rate, float seconds) {
    const size_t n = Frames(seconds, R);
    Buffer b(n);
    for (size_t i = 0; i < n; ++i) {
        // For a seamless loop both rate × seconds and centre × seconds must be whole: SirenYelp
        // has 4 swings and 1100 cycles in its second. The added harmonics are whole multiples of
        // the same phase, so they close as well.
        const double ph = kTwoPi * VibratoPhase(Seconds(i), centre, depth, rate);
        b[i] = static_cast<float>(std::sin(ph) + 0.2 * std::sin(3.0 * ph) + 0.08 * std::sin(5.0 * ph));
    }
    LowPass(b, 4000.0f, R, true);
    Normalize(b, 0.7f);
    return b;
}

constexpr float kWaterSeconds = 2.0f;
Buffer WaterSpray() {
    const float seconds = kWaterSeconds;
    Buffer b = Noise(seconds, 53);
    HighPass(b, 500.0f, R, true);
    LowPass(b, 6000.0f, R, true);
    Normalize(b, 1.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(i);
        // Loudness stays between 0.5 and 1.0. The two ripples complete 3 and 8 cycles in the two
        // seconds, so the level matches where the loop joins.
        b[i] *= static_cast<float>(0.75 + 0.15 * std::sin(kTwoPi * 1.5 * t) + 0.1 * std::sin(kTwoPi * 4.0 * t));
    }
    Dice dice{0xb0bb1eu};
    for (int i = 0; i < 30; ++i) {  // bubbles and drops
        Buffer drop = Sweep(Wave::Sine, dice.Range(500.0f, 800.0f), dice.Range(1300.0f, 2000.0f), 0.015f, R);
        Decay(drop, 0.006f, R);
        FadeIn(drop, 0.001f, R);
        // A drop may start anywhere in the loop. One that starts at 1.995 s lasts until 2.01 s,
        // and its final 10 ms wrap round to the beginning.
        MixLooped(b, drop, 0.3f, Frames(dice.Range(0.0f, seconds), R));
    }
    Normalize(b, 0.6f);
    return b;
}

// --- interface -------------------------------------------------------------------------------

constexpr float kClickSeconds = 0.045f;
Buffer Click() {
    Buffer b = Tone(Wave::Sine, 1900.0f, kClickSeconds, R);
    Decay(b, 0.007f, R);
    Buffer tick = Noise(kClickSeconds, 61);
    HighPass(tick, 3000.0f, R);
    Decay(tick, 0.003f, R);
    Mix(b, tick, 0.3f);
    // Applied after the mix, so the tone and the noise share one ramp up from zero; at 0.7 ms it
    // keeps the attack sharp.
    FadeIn(b, 0.0007f, R);
    FadeOut(b, 0.005f, R);
    Normalize(b, 0.7f);
    return b;
}

constexpr float kTickSeconds = 0.03f;
// One key stroke. It draws its ping from the caller's dice, so strokes in a row differ, and it
// leaves normalising to the caller, so Typewriter can keep its keys at uneven levels.
Buffer Tick(Dice& dice, uint32_t seed) {
    Buffer b = Noise(kTickSeconds, seed);
    HighPass(b, 2500.0f, R);
    Decay(b, 0.003f, R);
    Buffer ping = Tone(Wave::Sine, dice.Range(2200.0f, 3100.0f), kTickSeconds, R, 0.5f);
    Decay(ping, 0.004f, R);
    Mix(b, ping);
    Buffer thunk = Tone(Wave::Sine, 180.0f, kTickSeconds, R, 0.3f);
    Decay(thunk, 0.008f, R);
    Mix(b, thunk);
    FadeIn(b, 0.0005f, R);
    FadeOut(b, 0.004f, R);
    return b;
}

// Keys struck every 0.06 s, as fast as the HUD's letters appear; loops while text types.
constexpr int kTypewriterKeys = 16;
constexpr float kTypewriterEvery = 0.06f;
Buffer Typewriter() {
    constexpr int keys = kTypewriterKeys;
    constexpr float every = kTypewriterEvery;
    Buffer b = Silence(keys * every, R);
    Dice dice{0x7e7e7u};
    for (int i = 0; i < keys; ++i) {
        Buffer t = Tick(dice, 70u + static_cast<uint32_t>(i));
        // Each key comes up to 8 ms late to sound typed by hand. The last starts by 0.908 s and
        // lasts 0.03 s, so it ends inside the 0.96 s loop.
        MixLooped(b, t, dice.Range(0.6f, 1.0f), Frames(i * every + dice.Range(0.0f, 0.008f), R));
    }
    Normalize(b, 0.7f);
    return b;
}

Buffer SingleTick() {
    // The same seeds as Typewriter's first key, so this is that stroke on its own, at its own
    // level.
    Dice dice{0x7e7e7u};
    Buffer b = Tick(dice, 70u);
    Normalize(b, 0.7f);
    return b;
}

constexpr float kStarSeconds = 1.1f;
Buffer StarChime() {
    Buffer b = Silence(kStarSeconds, R);
    int i = 0;
    for (const char* note : {"E6", "B6", "E7"}) {
        // The three bells start 0.07 s apart; the last begins at 0.14 s, together with the shimmer
        // below, and ends at 1.04 s, within the 1.1 s clip.
        Mix(b, Bell(MidiToFrequency(static_cast<float>(Midi(note))), 0.9f), 0.6f, Frames(0.07f * static_cast<float>(i++), R));
    }
    Buffer shimmer = Tone(Wave::Sine, 5200.0f, 0.5f, R, 0.1f);
    Decay(shimmer, 0.12f, R);
    FadeIn(shimmer, 0.002f, R);
    Mix(b, shimmer, 1.0f, Frames(0.14f, R));
    b.resize(Frames(kStarSeconds, R));
    FadeOut(b, 0.15f, R);
    Normalize(b, 0.8f);
    return b;
}

constexpr float kCheckpointSeconds = 0.8f;
Buffer Checkpoint() {
    Buffer b = Silence(kCheckpointSeconds, R);
    Mix(b, Bell(MidiToFrequency(81.0f), 0.7f), 0.6f);  // A5
    // 0.12 s plus 0.68 s comes to exactly the clip's 0.8 s; the resize below takes off any frame
    // that rounding adds.
    Mix(b, Bell(MidiToFrequency(88.0f), 0.68f), 0.6f, Frames(0.12f, R));  // E6
    b.resize(Frames(kCheckpointSeconds, R));
    FadeOut(b, 0.1f, R);
    Normalize(b, 0.8f);
    return b;
}

// --- music -----------------------------------------------------------------------------------

// How long each instrument's notes ring past their release, in seconds.
constexpr float kLeadTail = 0.15f, kPadTail = 0.8f, kBassTail = 0.1f, kPluckTail = 0.4f;

// Like the other instruments, it returns the note's length plus its tail, and the envelope's
// release lasts as long as that tail. The tail constants also feed the length sums for the jingle,
// so change them there and not inside an instrument.
Buffer Lead(float freq, float seconds, float velocity, int rate) {
    const float tail = kLeadTail;
    Buffer b = Silence(seconds + tail, rate);
    Oscillator sq(Wave::Square), tri(Wave::Triangle), lfo(Wave::Sine);
    for (float& s : b) {
        // Both oscillators follow one wavering frequency, so they stay in step. The waver is 0.4%
        // five times a second, or ±1.76 Hz at 440 Hz.
        const float f = freq * (1.0f + 0.004f * lfo.Next(5.0f, rate));
        s = 0.35f * sq.Next(f, rate) + 0.65f * tri.Next(f, rate);
    }
    LowPass(b, 2800.0f, rate);
    ApplyEnvelope(b, {0.01f, 0.12f, 0.55f, tail}, rate, seconds);
    Gain(b, velocity);
    return b;
}

Buffer Pad(float freq, float seconds, float velocity, int rate) {
    const float tail = kPadTail;
    Buffer b = Tone(Wave::Sine, freq, seconds + tail, rate);
    Mix(b, Tone(Wave::Triangle, freq, seconds + tail, rate), 0.4f);
    // A second sine 0.4% sharp drifts in and out of phase with the first: at 250 Hz they beat once
    // a second, which gives the pad slow movement.
    Mix(b, Tone(Wave::Sine, freq * 1.004f, seconds + tail, rate), 0.5f);
    LowPass(b, 2000.0f, rate);
    ApplyEnvelope(b, {0.25f, 0.3f, 0.7f, tail}, rate, seconds);
    Gain(b, velocity);
    return b;
}

Buffer Bass(float freq, float seconds, float velocity, int rate) {
    const float tail = kBassTail;
    Buffer b = Tone(Wave::Triangle, freq, seconds + tail, rate);
    Mix(b, Tone(Wave::Sine, freq, seconds + tail, rate));
    LowPass(b, 800.0f, rate);
    ApplyEnvelope(b, {0.005f, 0.15f, 0.6f, tail}, rate, seconds);
    Gain(b, velocity);
    return b;
}

Buffer Pluck(float freq, float seconds, float velocity, int rate) {
    Buffer b = Tone(Wave::Sine, freq, seconds + kPluckTail, rate);
    Mix(b, Tone(Wave::Triangle, freq * 2.0f, seconds + kPluckTail, rate), 0.2f);
    // The decay starts at the strike and there is no held level, so the written note length only
    // sets how much of the ring is kept.
    Decay(b, 0.22f, rate);
    FadeIn(b, 0.003f, rate);
    FadeOut(b, 0.05f, rate);
    Gain(b, velocity);
    return b;
}

// Frames in notes played at `bpm` by an instrument ringing `tail` seconds past each note, as
// Sequence renders them without a loop: up to the end of the last tail.
size_t SequenceFrames(std::span<const Note> notes, float bpm, float tail) {
    // The floor of 1 keeps a zero or negative tempo from dividing by zero or giving negative
    // times.
    const float secondsPerBeat = 60.0f / std::max(bpm, 1.0f);
    size_t end = 0;
    // Start and length are rounded to frames separately and then added; rounding their sum once
    // could differ by a frame. Notes with a negative midi add no length.
    for (const Note& n : notes)
        if (n.midi >= 0)
            end = std::max(end, Frames(n.beat * secondsPerBeat, R) + Frames(n.beats * secondsPerBeat + tail, R));
    return end;
}

constexpr float kMenuBpm = 112.0f;
constexpr int kMenuBars = 12;
constexpr float kMenuBeats = kMenuBars * 4.0f;

// 48 beats at 112 a minute last about 25.71 s. The two expressions multiply and divide in a
// different order, so float rounding may put them a frame apart.
size_t MenuMusicFrames() {
    // The mix is as long as the silence it starts from or the looped parts, whichever is longer.
    return std::max(Frames(kMenuBeats * 60.0f / kMenuBpm, R),
                    Frames(kMenuBeats * (60.0f / std::max(kMenuBpm, 1.0f)), R));
}

// A light tune for the menu: twelve bars in C at 112 beats a minute, about 26 s, looping.
Buffer MenuMusic() {
    constexpr float bpm = kMenuBpm;
    constexpr int bars = kMenuBars;
    constexpr float beats = kMenuBeats;
    struct Chord {
        const char* pad;
        const char* bass;
        std::array<const char*, 3> arp;
    };
    const Chord C{"C4+E4+G4", "C3:1.5 C3:0.5 G2 C3", {"C5", "E5", "G5"}};
    const Chord G{"B3+D4+G4", "G2:1.5 G2:0.5 D3 G2", {"B4", "D5", "G5"}};
    const Chord Am{"A3+C4+E4", "A2:1.5 A2:0.5 E3 A2", {"A4", "C5", "E5"}};
    const Chord F{"A3+C4+F4", "F2:1.5 F2:0.5 C3 F2", {"A4", "C5", "F5"}};
    const std::array<const Chord*, bars> progression = {&C, &G, &Am, &F, &C, &G, &F, &G, &Am, &F, &C, &G};
    // Each bar must add up to four beats, where a note without a number counts as one: the first
    // is 1 + 0.5 + 0.5 + 1 + 1. A bar of another length would shift every later note against the
    // chords.
    const char* melody =
        "E5 G5:0.5 A5:0.5 G5 E5 | D5 G5:0.5 B4:0.5 D5:2 | C5 E5:0.5 A5:0.5 G5 E5 | F5:1.5 E5:0.5 C5:2 |"
        "E5:0.5 G5:0.5 C6 B5:0.5 A5:0.5 G5 | B5 A5:0.5 G5:0.5 D5:2 | A5 G5:0.5 F5:0.5 E5 C5 | D5 E5:0.5 F5:0.5 G5:2 |"
        "A5:1.5 G5:0.5 E5 C5 | F5 A5 G5 F5 | E5 G5 C6 G5 | D5 B4 D5 -";

    std::string pad, bass, arp;
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& ch = *progression[static_cast<size_t>(bar)];
        pad += std::string(ch.pad) + ":4 ";
        bass += std::string(ch.bass) + " ";
        // The arpeggio joins in the second half, so the loop has a quieter and a fuller part.
        for (int e = 0; e < 8; ++e) {
            // Runs up the chord and back down, twice a bar: over C that is C5 E5 G5 E5.
            static constexpr int kOrder[8] = {0, 1, 2, 1, 0, 1, 2, 1};
            // The arpeggio enters at bar index 4, the fifth bar. Earlier bars get eight half-beat
            // rests, which keep the later notes in their place.
            arp += bar >= 4 ? std::string(ch.arp[static_cast<size_t>(kOrder[e])]) + ":0.5@0.8 " : std::string("-:0.5 ");
        }
    }
    Buffer out = Silence(beats * 60.0f / bpm, R);
    auto add = [&](const std::string& notes, const Instrument& inst, float gain) {
        // Passing beats gives Sequence the loop's length, so tails ringing past beat 48 carry over
        // into the start.
        Buffer part = Sequence(ParseNotes(notes), bpm, inst, R, beats);
        Mix(out, part, gain);
    };
    add(pad, Pad, 0.16f);
    add(bass, Bass, 0.45f);
    add(melody, Lead, 0.3f);
    add(arp, Pluck, 0.12f);

    // Drums: kick on 1 and 3, snare on 2 and 4 from the fifth bar, hats on every half beat.
    const float beatSeconds = 60.0f / bpm;
    Buffer kick = Sweep(Wave::Sine, 140.0f, 45.0f, 0.22f, R);
    Decay(kick, 0.07f, R);
    FadeIn(kick, 0.002f, R);
    Buffer snare = Noise(0.18f, 81);
    HighPass(snare, 1200.0f, R);
    Mix(snare, Tone(Wave::Sine, 190.0f, 0.18f, R, 0.6f));
    Decay(snare, 0.05f, R);
    FadeIn(snare, 0.001f, R);
    Buffer hat = Noise(0.05f, 83);
    HighPass(hat, 7000.0f, R);
    Decay(hat, 0.015f, R);
    FadeIn(hat, 0.0005f, R);
    for (int b = 0; b < static_cast<int>(beats); ++b) {
        const size_t at = Frames(static_cast<float>(b) * beatSeconds, R);
        if (b % 2 == 0) MixLooped(out, kick, 0.5f, at);
        // b counts beats from zero, so 16 is the first beat of the fifth bar, where the arpeggio
        // also enters, and the first snare falls on 17.
        if (b % 2 == 1 && b >= 16) MixLooped(out, snare, 0.22f, at);
        MixLooped(out, hat, 0.07f, at);
        MixLooped(out, hat, 0.04f, Frames((static_cast<float>(b) + 0.5f) * beatSeconds, R));
    }
    Normalize(out, 0.8f);
    return out;
}

// A rising fanfare ending on a held chord.
struct JinglePart {
    std::string_view notes;
    Buffer (*instrument)(float, float, float, int);
    // Must equal the tail that the instrument adds itself, because WinJingleFrames works out the
    // length from this value.
    float tail;
    float gain;
};
constexpr float kWinBpm = 160.0f;
constexpr std::array<JinglePart, 4> kWinParts = {{
    {"G4:0.5 C5:0.5 E5:0.5 G5 E5:0.5 G5:0.5 C6:3", Lead, kLeadTail, 0.5f},
    {"C3:2 G2:1.5 C3:3", Bass, kBassTail, 0.5f},
    {"- - - - C4+E4+G4:3", Pad, kPadTail, 0.22f},
    {"- - - - C6:0.5@0.6 G5:0.5@0.5 E5:0.5@0.4", Pluck, kPluckTail, 0.3f},
}};

size_t WinJingleFrames() {
    size_t end = 0;
    // The pad decides the length: its chord ends at beat 7, which at 160 beats a minute is 2.625
    // s, and its 0.8 s tail brings that to 3.425 s.
    for (const JinglePart& p : kWinParts) end = std::max(end, SequenceFrames(ParseNotes(p.notes), kWinBpm, p.tail));
    return end;
}

Buffer WinJingle() {
    // Starts empty, so Mix grows it to the longest part, and the fade below then falls on the end
    // of that part.
    Buffer out;
    for (const JinglePart& p : kWinParts) {
        Buffer part = Sequence(ParseNotes(p.notes), kWinBpm, p.instrument, R);
        Mix(out, part, p.gain);
    }
    FadeOut(out, 0.2f, R);
    Normalize(out, 0.85f);
    return out;
}

struct Entry {
    std::string_view name;
    bool loop;
    Buffer (*make)();
    // The frames `make` returns, known without making them.
    size_t (*frames)();
};

constexpr float kSirenWailSeconds = 4.0f, kSirenYelpSeconds = 1.0f;
Buffer SirenWail() { return Siren(900.0, 350.0, 0.25, kSirenWailSeconds); }
Buffer SirenYelp() { return Siren(1100.0, 400.0, 4.0, kSirenYelpSeconds); }

// Turns a duration into a plain function without arguments, as Entry::frames requires. Inside it
// the parameter Seconds hides the function of that name.
template <float Seconds>
size_t FramesOf() {
    return Frames(Seconds, R);
}

// A new sound needs a row here and a larger array size. Names lists the sounds in this order.
constexpr std::array<Entry, 15> kEntries = {{
    {"engine", true, EngineLoop, FramesOf<kEngineSeconds>},
    {"squeal", true, TyreSqueal, FramesOf<kSquealSeconds>},
    {"crash", false, Crash, FramesOf<kCrashSeconds>},
    {"click", false, Click, FramesOf<kClickSeconds>},
    {"star", false, StarChime, FramesOf<kStarSeconds>},
    {"checkpoint", false, Checkpoint, FramesOf<kCheckpointSeconds>},
    {"win", false, WinJingle, WinJingleFrames},
    {"siren", true, SirenWail, FramesOf<kSirenWailSeconds>},
    {"siren_yelp", true, SirenYelp, FramesOf<kSirenYelpSeconds>},
    {"typewriter", true, Typewriter, FramesOf<kTypewriterKeys * kTypewriterEvery>},
    {"tick", false, SingleTick, FramesOf<kTickSeconds>},
    {"water", true, WaterSpray, FramesOf<kWaterSeconds>},
    {"helicopter", true, HelicopterLoop, FramesOf<kHelicopterSeconds>},
    {"helicopter_stop", false, HelicopterStop, FramesOf<kHelicopterStopSeconds>},
    {"music", true, MenuMusic, MenuMusicFrames},
}};

// The pointer leads into the constant table and stays valid; an unknown name gives null, which
// Build passes on and IsLoop turns into false.
const Entry* Find(std::string_view name) {
    for (const Entry& e : kEntries)
        if (e.name == name) return &e;
    return nullptr;
}
std::map<std::string, AudioClipPtr, std::less<>>& Cache() {
    // Created on first use, so it does not depend on the order in which globals are set up.
    // std::less<> lets Get search by string_view without building a string.
    static std::map<std::string, AudioClipPtr, std::less<>> cache;
    return cache;
}
std::array<std::string_view, kEntries.size()> MakeNames() {
    std::array<std::string_view, kEntries.size()> names{};
    for (size_t i = 0; i < kEntries.size(); ++i) names[i] = kEntries[i].name;
    return names;
}
}  // namespace

AudioClipPtr SoundBank::Build(std::string_view name) {
    const Entry* e = Find(name);
    if (!e) return nullptr;
    // Made when first heard (or read): headless, and until then, only the length is needed.
    return AudioClip::CreateDeferred(std::string(name), static_cast<int>(e->frames()), 1, kFrequency, e->make);
}

AudioClipPtr SoundBank::Get(std::string_view name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    AudioClipPtr clip = Build(name);
    // An unknown name is not cached, so the map holds only real clips.
    if (!clip) return nullptr;
    // With a device to hear it, the sound is made now, while loading, not in the frame it first
    // plays; silent, it is made only if its samples are ever read.
    if (const AudioSystem* sys = AudioSystem::Current(); sys && sys->backendName() != "null") clip->data();
    cache.emplace(std::string(name), clip);
    return clip;
}

std::span<const std::string_view> SoundBank::Names() {
    // Kept static because the returned span only points at the array.
    static const auto names = MakeNames();
    return names;
}

bool SoundBank::IsLoop(std::string_view name) {
    const Entry* e = Find(name);
    return e && e->loop;
}

// Drops only the cache's own references: a clip still held elsewhere lives on, while the next Get
// of its name builds a new one.
void SoundBank::Clear() { Cache().clear(); }

}  // namespace rc
