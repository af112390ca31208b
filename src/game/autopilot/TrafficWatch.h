// The town traffic as the autopilot sees it: how fast the car may go with cars in the way ahead.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "game/autopilot/Driver.h"
#include "game/autopilot/SceneLists.h"

namespace rc {
class TrafficCar;
}

namespace rc::autopilot {

// Looks at the traffic cars near the car each frame, where they are and where they will be in the
// next two seconds, and finds those on the path ahead: a car in the lane ahead is followed at a
// gap, a car about to cross is let through. A driver stuck behind a car that does not move (a
// crashed one) goes on at a crawl after a while, too slowly for a touch to count as a crash.
class TrafficWatch {
public:
    // The speed (m/s) to keep at most on `path` now; a very large number when the way is clear.
    float Cap(const CarView& car, const std::vector<Vector3>& path, float braking, float dt);
    void Reset() {
        heldFor_ = ignoreFor_ = stillFor_ = 0;
        passing_ = false;
    }
    // A car standing in the way that has held this car up for `after` seconds (a crashed car, or
    // one stuck on the kerb): where it stands, to be passed on the other side.
    bool StandingInTheWay(Vector3& at, float after) const {
        at = standing_;
        return stillFor_ > after;
    }
    // Going round the car standing at `at`: at a crawl until past it, so that a touch does no harm.
    // The time held up runs on: a pass tried again and again at a blocked crossing must not keep
    // the car from driving on at a crawl in the end.
    void Passing(const Vector3& at) {
        passing_ = true;
        passed_ = at;
        stillFor_ = 0;
    }

    // The same for given traffic (positions and velocities), without the waiting state.
    struct Other {
        Vector3 position;
        Vector3 velocity;
    };
    // `blocker`, when given, is set to the car that sets the cap (left alone when none does).
    static float CapFor(const CarView& car, const std::vector<Vector3>& path, const std::vector<Other>& others,
                        float braking, Other* blocker = nullptr);

private:
    ChildrenWith<TrafficCar> traffic_;
    std::vector<Other> others_;
    float heldFor_ = 0;
    float ignoreFor_ = 0;
    float stillFor_ = 0;
    Vector3 standing_;
    bool passing_ = false;
    Vector3 passed_;
};

// `path` with a way round the car standing at `at`: a few metres out to the left past it, then on
// along the path. Unchanged when `at` is not beside the path or the path turns near it, unless the
// car stands `inCrossing`: a crossing's paved square has room round it whichever way the path turns.
std::vector<Vector3> PassOnTheLeft(const std::vector<Vector3>& path, const Vector3& from, const Vector3& at,
                                   bool inCrossing = false);

}  // namespace rc::autopilot
