// Every one of the 2^32 floats through the relief's four-at-a-time exponential, against std::exp.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "world/Exp4.h"

namespace rc::world {
namespace {

// Runs all bit patterns through Exp4 in 2^26 batches of 64. The counter is 64 bits wide because a
// 32-bit one would wrap to zero and never finish.
TEST(Exp4, MatchesTheLibraryOnEveryFloat) {
    constexpr int kGroups = 16;
    float in[4 * kGroups], out[4 * kGroups];
    uint64_t bad = 0;
    for (uint64_t first = 0; first < (uint64_t{1} << 32); first += 4 * kGroups) {
        for (int i = 0; i < 4 * kGroups; ++i)
            in[i] = std::bit_cast<float>(static_cast<uint32_t>(first + static_cast<uint64_t>(i)));
        Exp4(in, out, kGroups);
        // Comparing bits lets NaN match itself and tells -0 from 0. Every mismatch is counted, but
        // only five are printed.
        for (int i = 0; i < 4 * kGroups; ++i)
            if (std::bit_cast<uint32_t>(out[i]) != std::bit_cast<uint32_t>(std::exp(in[i])) && ++bad <= 5)
                ADD_FAILURE() << "exp of bits 0x" << std::hex << std::bit_cast<uint32_t>(in[i]) << ": 0x"
                              << std::bit_cast<uint32_t>(out[i]);
    }
    EXPECT_EQ(bad, 0u);
}

}  // namespace
}  // namespace rc::world
