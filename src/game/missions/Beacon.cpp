/*
 * Moves each ring down every frame and lifts it again once it falls below the lower bound.
 */
#include "game/missions/Beacon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace rc {

void Beacon::Awake() {
    std::vector<BeaconRing*> rings;
    GetComponentsInChildren(rings, true);
    allRing.clear();
    for (BeaconRing* r : rings) allRing.emplace_back(r);
}

void Beacon::Update() {
    for (const Ref<BeaconRing>& r : allRing) {
        BeaconRing* ring = r.get();
        if (!ring) continue;
        Transform* t = ring->transform();
        pos = t->localPosition();
        pos.y -= Speed * Time::deltaTime;
        // Adding the span rather than assigning maxY keeps the rings' spacing: with bounds 0 and
        // 10, -0.5 becomes 9.5.
        if (pos.y < minY) pos.y += maxY - minY;
        t->setLocalPosition(pos);
    }
}

}  // namespace rc
