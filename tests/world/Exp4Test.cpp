// The relief's four-at-a-time exponential against std::exp, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "world/Exp4.h"

namespace rc::world {
namespace {

// Every float whose bits are first, first + stride, ... (wrapping past 2^32 once), four at a time
// through Exp4 in batches of a few groups; the number of values unlike std::exp's, the first few
// reported.
uint64_t Mismatches(uint64_t first, uint64_t stride, uint64_t count) {
    constexpr int kGroups = 5;
    float in[4 * kGroups], out[4 * kGroups];
    uint64_t bad = 0;
    for (uint64_t done = 0; done < count;) {
        const int n = static_cast<int>(std::min<uint64_t>(4 * kGroups, count - done));
        for (int i = 0; i < 4 * kGroups; ++i)
            in[i] = std::bit_cast<float>(
                static_cast<uint32_t>(first + (done + static_cast<uint64_t>(std::min(i, n - 1))) * stride));
        Exp4(in, out, kGroups);
        for (int i = 0; i < n; ++i) {
            const float want = std::exp(in[i]);
            if (std::bit_cast<uint32_t>(out[i]) == std::bit_cast<uint32_t>(want)) continue;
            if (++bad <= 5)
                ADD_FAILURE() << "exp(" << in[i] << ") [bits 0x" << std::hex << std::bit_cast<uint32_t>(in[i])
                              << "]: 0x" << std::bit_cast<uint32_t>(out[i]) << ", std::exp 0x"
                              << std::bit_cast<uint32_t>(want);
        }
        done += static_cast<uint64_t>(n);
    }
    return bad;
}

TEST(Exp4, MatchesTheLibraryOnASpreadOfEveryFloat) {
    // An odd stride visits every stretch of the bit patterns: both signs, every exponent,
    // subnormals, infinities and NaN.
    EXPECT_EQ(Mismatches(12345, 257, (uint64_t{1} << 32) / 257), 0u);
}

TEST(Exp4, MatchesTheLibraryWhereItsPathsPart) {
    // Around each value where the library's expf changes course (the main path's limits at
    // |x| = 88 and the overflow and underflow thresholds), where its result turns subnormal and
    // where it reaches zero, and at zero, the infinities and NaN, a run of neighbouring floats.
    std::vector<float> edges{0.0f,
                             -0.0f,
                             88.0f,
                             -88.0f,
                             std::bit_cast<float>(uint32_t{0x42b17217}),
                             std::bit_cast<float>(uint32_t{0xc2cff1b4}),
                             std::bit_cast<float>(uint32_t{0xc2ce8ecf}),
                             -87.33654f,
                             -103.27893f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::min(),
                             -std::numeric_limits<float>::denorm_min(),
                             0x1p-25f,
                             -0x1p-25f};
    for (const float e : edges) {
        SCOPED_TRACE(::testing::Message() << "around " << e);
        const uint32_t bits = std::bit_cast<uint32_t>(e);
        EXPECT_EQ(Mismatches(bits - 2000u, 1, 4000), 0u);
    }
    const float nan[4] = {std::nanf(""), -std::nanf(""), std::bit_cast<float>(uint32_t{0x7fa00001}), 1.0f};
    float out[4];
    Exp4(nan, out, 1);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(std::bit_cast<uint32_t>(out[l]), std::bit_cast<uint32_t>(std::exp(nan[l])));
}

TEST(Exp4, TakesTheVectorPathWhereTheProcessorHasIt) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Falling back would still be exact, but it means the probes found the library disagreeing.
    if (__builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2")) {
        EXPECT_TRUE(Exp4Vectorised());
    }
#endif
    EXPECT_EQ(Mismatches(0xc1000000u, 4099, 1000), 0u);  // either way, the same values
}

}  // namespace
}  // namespace rc::world
