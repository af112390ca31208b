// Autopilot of the AI helicopter: called once a frame with a goal point, it gives the turn, climb
// and forward commands and releases each one early enough for its decaying speed to stop at the goal.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/core/Param2Point.h"

namespace rc {

class AiMove;
class AiPhysique;
class GameObject;

class AiPointToPointMove : public Component {
public:
    // Below these no climb or turn is started.
    static constexpr float minDistance = 2;
    static constexpr float minAngle = 2;

    void Start() override;

    // One autopilot step; returns the larger of the horizontal and the vertical distance left.
    float go(const Vector3& goal);

    // Braking distances of the last step: what each speed covers while it decays to rest.
    float distanceRotationForDcc() const { return distanceRotationForDcc_; }
    float distanceTransForDcc() const { return distanceTransForDcc_; }
    float distanceAltitudeForDcc() const { return distanceAltitudeForDcc_; }
    const Param2Point& param2Point() const { return myParam2Point_; }

private:
    float distanceRotationForDcc_ = 0;
    float distanceTransForDcc_ = 0;
    float distanceAltitudeForDcc_ = 0;
    Ref<AiMove> aiMove_;
    Ref<AiPhysique> physiqueAi_;
    Ref<GameObject> aiHeli_;
    Param2Point myParam2Point_;
    float tmpSign_ = 0;
};

}  // namespace rc
