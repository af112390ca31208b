// The town traffic as the autopilot sees it: how fast the car may go with cars in the way ahead.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "game/autopilot/Driver.h"

namespace rc::autopilot {

// Looks at the traffic cars near the car each frame, where they are and where they will be in the
// next two seconds, and finds those on the path ahead: a car in the lane ahead is followed at a
// gap, a car about to cross is let through. A driver stuck behind a car that does not move (a
// crashed one) stops minding it after a while and lets the driver's own getting-unstuck work.
class TrafficWatch {
public:
    // The speed (m/s) to keep at most on `path` now; a very large number when the way is clear.
    float Cap(const CarView& car, const std::vector<Vector3>& path, float braking, float dt);
    void Reset() { heldFor_ = ignoreFor_ = 0; }

    // The same for given traffic (positions and velocities), without the waiting state.
    struct Other {
        Vector3 position;
        Vector3 velocity;
    };
    static float CapFor(const CarView& car, const std::vector<Vector3>& path, const std::vector<Other>& others,
                        float braking);

private:
    float heldFor_ = 0;
    float ignoreFor_ = 0;
};

}  // namespace rc::autopilot
