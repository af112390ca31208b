/*
 * Tracks whether player-layer colliders are inside the volume by counting entries and exits.
 */
#include "game/vehicle/WaterExcept.h"

#include "engine/physics/Collider.h"
#include "game/vehicle/WaterTop.h"

namespace rc {

void WaterExcept::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->layer() != WaterTop::kPlayerLayer) return;
    exceptWater = true;
    ++nbCol;
}

void WaterExcept::OnTriggerExit(Collider& other) {
    if (other.gameObject()->layer() != WaterTop::kPlayerLayer) return;
    // With two colliders inside, the first exit leaves the flag set; only the last clears it.
    if (nbCol == 1) exceptWater = false;
    --nbCol;
}

}  // namespace rc
