// Table-driven sine and cosine: 1024 steps per turn, no interpolation.
#pragma once

#include <array>

namespace rc {

class CosSinFast {
public:
    CosSinFast() = delete;

    static constexpr int lookupTableSize = 1024;
    static inline std::array<float, lookupTableSize> mSin{};
    static inline std::array<float, lookupTableSize> mCos{};
    static inline float mconst = 0;

    // Fills both tables; start-up calls it before any per-frame code reads them.
    static void InitTab();
    // The table value at the start of the 1/1024 turn that holds the angle (radians, any sign).
    static float Sine(float radians) { return mSin[Index(radians)]; }
    static float Cose(float radians) { return mCos[Index(radians)]; }
    static int Index(float radians);
};

}  // namespace rc
