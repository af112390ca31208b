// An ordered, closed list of waypoints for the AI cars: each gives a position and a right-hand direction.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

class WaypointsContainer : public Component {
public:
    // In driving order. Left empty, the container's direct children are taken in sibling order
    // when it awakes, the usual way a route is authored.
    std::vector<Ref<GameObject>> waypoints;

    void Awake() override;

    int count() const { return static_cast<int>(waypoints.size()); }
    // A waypoint that is gone reads as the container's own position with its right direction.
    Vector3 position(int i) const;
    Vector3 right(int i) const;

    // Adds a child waypoint at `pos` whose right-hand side is `rightDir` (horizontal).
    GameObject* AddWaypoint(const Vector3& pos, const Vector3& rightDir);

private:
    const Transform& at(int i) const;
};

}  // namespace rc
