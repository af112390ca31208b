/*
 * Copies one row of a preset table into the shared QualitySettings fields, leaving vSyncCount
 * alone.
 */
#include "engine/core/Application.h"

#include <algorithm>

namespace rc {

void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
    struct Level {
        float shadowDistance, lodBias;
        int pixelLights, aa;
    };
    static constexpr Level kLevels[] = {
        {0, 0.3f, 0, 0}, {20, 0.4f, 0, 0}, {40, 0.7f, 1, 0}, {60, 1.0f, 2, 0}, {80, 1.5f, 3, 2}, {120, 2.0f, 4, 4},
    };
    // Keeps the lookup inside the six rows: -1 becomes 0 and 9 becomes 5.
    level = std::clamp(index, 0, 5);
    const Level& l = kLevels[level];
    shadowDistance = l.shadowDistance;
    lodBias = l.lodBias;
    pixelLightCount = l.pixelLights;
    antiAliasing = l.aa;
}

}  // namespace rc
