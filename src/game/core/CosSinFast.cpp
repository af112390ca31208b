#include "game/core/CosSinFast.h"

#include <cmath>

#include "game/core/Config.h"

namespace rc {

void CosSinFast::InitTab() {
    mconst = static_cast<float>(lookupTableSize) / 6.2831855f;
    const float step = 6.2831855f / static_cast<float>(lookupTableSize);
    float angle = 0.0f;
    for (int i = 0; i < lookupTableSize; ++i) {
        mSin[i] = std::sin(angle);
        mCos[i] = std::cos(angle);
        angle += step;
    }
}

int CosSinFast::Index(float radians) {
    // fmod keeps the dividend's sign; a negative remainder moves up one turn.
    float a = std::fmod(radians, Config::TwoPi);
    if (a < 0.0f) a += Config::TwoPi;
    const float f = std::floor(a * mconst);
    if (!(f >= 0.0f)) return 0;  // also NaN
    if (f > static_cast<float>(lookupTableSize - 1)) return lookupTableSize - 1;
    return static_cast<int>(f);
}

}  // namespace rc
