/*
 * Fills the waypoint list from the child objects when none were assigned, and answers position and
 * direction queries through at(), which falls back to the container itself.
 */
#include "game/ai/WaypointsContainer.h"

#include <string>

#include "engine/core/GameObject.h"

namespace rc {

void WaypointsContainer::Awake() {
    if (!waypoints.empty()) return;
    for (Transform* child : transform()->children()) waypoints.emplace_back(child->gameObject());
}

// An index outside 0..count()-1 falls back as well; it is not wrapped round to the start.
const Transform& WaypointsContainer::at(int i) const {
    if (i >= 0 && i < count())
        if (GameObject* go = waypoints[static_cast<size_t>(i)].get()) return go->transform();
    return *transform();
}

Vector3 WaypointsContainer::position(int i) const { return at(i).position(); }

Vector3 WaypointsContainer::right(int i) const { return at(i).right(); }

GameObject* WaypointsContainer::AddWaypoint(const Vector3& pos, const Vector3& rightDir) {
    GameObject* wp = GameObject::Create("Waypoint" + std::to_string(count()), gameObject());
    wp->transform().setPosition(pos);
    // Right = forward rotated a quarter turn clockwise about up, so forward = right turned back.
    const Vector3 fwd{-rightDir.z, 0, rightDir.x};
    // A rightDir of (1,0,0) gives fwd (0,0,1); a zero or vertical one gives no heading, so the
    // rotation stays unset.
    if (fwd.sqrMagnitude() > 1e-8f) wp->transform().setRotation(Quaternion::LookRotation(fwd.normalized()));
    waypoints.emplace_back(wp);
    return wp;
}

}  // namespace rc
