/*
 * Holds one process-wide generator: a 64-bit seed is spread over the four state words, and each
 * draw steps that state once. The integer and float helpers both build on a single raw draw, so
 * the order of calls decides which value each caller gets. Seeding again restarts the sequence
 * from the beginning.
 */
#include "engine/core/Random.h"

namespace rc {
namespace {
// xoshiro128** (Blackman & Vigna): small, fast, and defined bit for bit, unlike std distributions.
uint32_t gState[4];
uint64_t gSeed = 0;
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint64_t splitmix(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Seeds with 1 during static initialisation, so draws made without an explicit InitState still
// repeat from run to run.
struct Init {
    Init() { Random::InitState(1); }
} gInit;
}  // namespace

void Random::InitState(uint64_t seed) {
    gSeed = seed;
    uint64_t s = seed;
    // An all-zero state would return 0 forever. Two successive splitmix outputs always differ, so
    // at least one state word is non-zero for any seed, including 0.
    uint64_t a = splitmix(s), b = splitmix(s);
    gState[0] = static_cast<uint32_t>(a);
    gState[1] = static_cast<uint32_t>(a >> 32);
    gState[2] = static_cast<uint32_t>(b);
    gState[3] = static_cast<uint32_t>(b >> 32);
}

uint64_t Random::Seed() { return gSeed; }

uint32_t Random::NextU32() {
    uint32_t result = rotl(gState[1] * 5, 7) * 9;
    uint32_t t = gState[1] << 9;
    gState[2] ^= gState[0];
    gState[3] ^= gState[1];
    gState[1] ^= gState[2];
    gState[0] ^= gState[3];
    gState[2] ^= t;
    gState[3] = rotl(gState[3], 11);
    return result;
}

// For Range(3, 10) the span is 7; a draw of 0x80000000 gives (2^31 * 7) >> 32 = 3, so the result
// is 6. An empty range returns early without using up a draw.
int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits before subtracting, since a range such as INT_MIN to INT_MAX overflows
    // int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-shift reduction: unbiased enough for game use and branch-free.
    uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int>(minInclusive + static_cast<int64_t>(r));
}

// Keeps the top 24 bits, which a float holds exactly; the largest, 16777215, maps to 1.
float Random::value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f); }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace rc
