// Path following for the autopilot: steering, speed, and getting unstuck, in the player's commands.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace rc::autopilot {

// What the driver sees of its car.
struct CarView {
    Vector3 position;
    Vector3 forward;   // unit
    Vector3 up;        // unit
    Vector3 velocity;  // m/s
    float speed = 0;   // along forward, m/s (negative in reverse)
};

// What a player's controls give: throttle -1 (brake, then reverse), 0 or +1; steering -1..1
// (right positive); the handbrake.
struct DriveCommand {
    float throttle = 0;
    float steer = 0;
    bool handbrake = false;
};

// How to drive the current path.
struct DriveStyle {
    float maxSpeed = 25;      // m/s
    float endSpeed = 0;       // m/s wanted at the last point
    float cornerGrip = 6.0f;  // m/s² of sideways grip used to pick corner speeds
    // Metres of the path either side of a corner counted at most for its radius: a crossing's turn
    // between two long legs is tighter than their length suggests.
    float cornerSpan = 1e9f;
    float braking = 5.0f;     // m/s² of deceleration planned for
    bool keepEndSpeed = false;  // do not slow at the path's end (a moving target lies beyond it)
    // m/s: slower than this with the throttle down counts towards backing out (a car shoving a
    // wall or another car along creeps at about 0.8 m/s).
    float stuckSpeed = 1.5f;
    // Above zero: on a planned route's lanes, up to this many times the lane's posted limit where
    // that is faster than `maxSpeed` (open roads); `maxSpeed` still rules the slower streets.
    float roadLimitScale = 0;
    float speedCap = 1e9f;  // m/s never to exceed, whatever the path allows (traffic ahead)
    // Backing round starts when the way on is this far off the nose (radians) with the car
    // slower than `turnRoundSpeed` (m/s); tight town streets want it sooner than open roads.
    float turnRoundAngle = 2.1f;
    float turnRoundSpeed = 3.0f;
};

class Driver {
public:
    // A new path (the car's own position first is fine). The progress along it restarts. A
    // path handed on every frame is copied into the old one's room.
    void SetPath(std::vector<Vector3>&& path);
    void SetPath(const std::vector<Vector3>& path);
    // The same with the posted limit (km/h, 0 for none) of the way to each point, as a route gives.
    void SetPath(std::vector<Vector3> path, std::vector<float> limitsKmh);
    const std::vector<Vector3>& path() const { return path_; }
    // One frame of driving along the path.
    DriveCommand Step(const CarView& car, const DriveStyle& style, float dt);
    // Distance from the car to the path's nearest segment, as of the last Step.
    float offPath() const { return offPath_; }
    // Path length still ahead of the car from where the last Step found it (summed when asked:
    // a race's line runs for kilometres and only the trace wants it).
    float remaining() const;
    // Whether the last Step was getting the car unstuck rather than following the path.
    bool recovering() const { return reverseLeft_ > 0; }
    // Forget the stuck timers (after the car was placed somewhere new).
    void ResetRecovery();

    // The speed allowed now for a path ahead of the car, from its corners and its end.
    static float SpeedFor(const std::vector<Vector3>& path, size_t from, const Vector3& at, const DriveStyle& style);
    // The same on a path with the posted limits of its legs (see SetPath).
    static float SpeedFor(const std::vector<Vector3>& path, const std::vector<float>& limitsKmh, size_t from,
                          const Vector3& at, const DriveStyle& style);

private:
    void Restart();  // the progress along a new path
    void Advance(const Vector3& at);
    Vector3 LookAhead(float distance) const;

    std::vector<Vector3> path_;
    std::vector<float> limits_;  // km/h of the leg to each point of path_, or empty
    size_t segment_ = 0;  // the car is along path_[segment_] -> path_[segment_ + 1]
    float along_ = 0;     // metres along that segment
    float offPath_ = 0;
    float stuckFor_ = 0;
    float reverseLeft_ = 0;
    float lastSteer_ = 0;
    float backRoundLeft_ = 0;  // backing round to face a way on behind the car
    float backRoundSide_ = 0;  // +1: the way on is to the right
    float pullRoundLeft_ = 0;  // pulling forward round after backing round was blocked
    float turnBlocked_ = 0;    // seconds the current half of the turn has not got moving
    int recoveries_ = 0;
};

}  // namespace rc::autopilot
