// A node of a flight path: where to fly, when it counts as reached, and which nodes may follow.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

class ParcoursInit : public Component {
public:
    // Successor nodes, each an object carrying a ParcoursInit; empty on the last node of a path.
    std::vector<Ref<GameObject>> nextId;
    // Distance at which the flyer counts as arrived.
    float minDistanceOK = 10;

    // The next node: the only successor, or one drawn uniformly among several; null at the end
    // (successors that are gone or carry no node are skipped).
    ParcoursInit* ChooseNext() const;
};

}  // namespace rc
