// Distance show/hide of the scenery on the refresh tick: the markers that tag objects and the two passes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

// Markers: an object carrying one (or the tag of the same name) is shown and hidden by ManageObject.
class DistanceObject : public Component {};
// Small props: shown within a third of the object distance.
class DistanceObjectMini : public Component {};
// Shown and hidden only in free roam; during a mission they keep their state.
class DistanceObjectMission : public Component {};

// One place for the whole scene's distance culling of marked scenery, measured from "Main Camera".
// The lists are collected when it is created, with each object's position: marked scenery stands
// still (a prop knocked a few metres away moves its show/hide line by as much, which nobody sees).
class ManageObject : public Component {
public:
    // One marked object; the flat position is kept beside the handle so the pass reads no transform.
    struct Entry {
        Ref<GameObject> object;
        float x = 0, z = 0;
    };

    Ref<GameObject> player;
    std::vector<Entry> allObjects, allObjectsMini, allObjectsMission;
    int objectActive = 0;
    int objectTotal = 0;
    int objectMiniTotal = 0;
    int objectMiniActive = 0;

    // Gathers every marked object of the running scene into the three lists (again).
    void Collect();
    // One show/hide pass as on a refresh tick, from `from`.
    void Refresh(const Vector3& from);

    void Awake() override;
    void Update() override;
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
