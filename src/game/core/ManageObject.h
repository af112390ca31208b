// Distance show/hide of the scenery on the refresh tick: the markers that tag objects and the two passes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;
class ManageObject;

// Base of the markers: remembers where the manager listed its object, so that a destroyed object
// leaves the counts at once instead of at its next show/hide decision.
class DistanceMarker : public Component {
public:
    void OnDestroy() override;

private:
    friend class ManageObject;
    Ref<ManageObject> owner_;
    int list_ = -1, slot_ = -1;
};

// Markers: an object carrying one (or the tag of the same name) is shown and hidden by ManageObject.
class DistanceObject : public DistanceMarker {};
// Small props: shown within a third of the object distance.
class DistanceObjectMini : public DistanceMarker {};
// Shown and hidden only in free roam; during a mission they keep their state.
class DistanceObjectMission : public DistanceMarker {};

// One place for the whole scene's distance culling of marked scenery, measured from "Main Camera".
// The lists are collected when it is created, with each object's flat position: marked scenery
// stands still (a prop knocked a few metres away moves its show/hide line by as much).
//
// Ordinary and small objects are switched only when the decision for them changes, so a tick
// reads nothing but a small array of positions and touches only the objects crossing the line:
// hundreds of thousands of objects stay well under a millisecond. Something else that hides one
// of them is therefore overruled at its next crossing, not at the next tick. Mission objects,
// which mission code shows and hides too, are set on every free-roam tick.
class ManageObject : public Component {
public:
    // The flat position of a listed object and the last decision for it.
    struct Spot {
        float x = 0, z = 0;
        uint8_t state = 0;  // 0 hidden, 1 shown, 2 destroyed
    };
    struct List {
        std::vector<Spot> spots;
        std::vector<Ref<GameObject>> objects;  // same order as spots
        size_t size() const { return spots.size(); }
    };

    Ref<GameObject> player;
    List allObjects, allObjectsMini, allObjectsMission;
    int objectActive = 0;
    int objectTotal = 0;
    int objectMiniTotal = 0;
    int objectMiniActive = 0;

    // Gathers every marked object of the running scene into the three lists (again). Tagged objects
    // without a marker get the matching one.
    void Collect();
    // One show/hide pass as on a refresh tick, from `from`.
    void Refresh(const Vector3& from);

    void Awake() override;
    void Update() override;

private:
    friend class DistanceMarker;
    void Forget(int list, int slot);
    List* ListOf(int list);
};

// Shows a group of detail objects while the player is near this object, on the refresh tick.
class ManageObjectDetail : public Component {
public:
    Ref<GameObject> player;  // "Player" when left empty
    Vector3 myPosition;      // this object's position, taken on the first frame
    bool isActive = true;
    float DistanceMult = 1;
    std::vector<Ref<GameObject>> allActive;

    void ActiveAll(bool yes);

    void Start() override;
    void Update() override;
};

}  // namespace rc
