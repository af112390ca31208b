// The engine's one seeded random generator; the same seed gives the same run on every platform.
#pragma once

#include <cstdint>

namespace rc {

class Random {
public:
    static void InitState(uint64_t seed);
    static uint64_t Seed();
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    static float value();
    static uint32_t NextU32();
};

}  // namespace rc
