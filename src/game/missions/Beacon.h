// The objective marker: rings that flow down endlessly over the current objective.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

// One ring of a Beacon.
class BeaconRing : public Component {};

class Beacon : public Component {
public:
    float minY = 0, maxY = 10;
    std::vector<Ref<BeaconRing>> allRing;
    float Speed = 200;
    Vector3 pos;

    void Awake() override;
    void Update() override;
};

}  // namespace rc
