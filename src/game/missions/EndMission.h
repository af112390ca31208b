// The finish trigger inside a mission's content: reaching it rates the run and reports the win.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class Clignote;
class ManageMission;

class EndMission : public Component {
public:
    bool isFin = false;
    Ref<ManageMission> manageMission;
    Ref<Clignote> myWarn;
    float WaitTime = 0.8f;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void FIN();
};

// A mission controller that rates its own result when the finish is reached (meeting, obstacle
// course, boss driver); it sets Config::winNbStar and Config::winScore.
class MissionRating {
public:
    virtual ~MissionRating() = default;
    virtual void RateMission() = 0;
};

}  // namespace rc
