// Strips a scene of its detail objects when it starts, and keeps the per-pixel light budget at zero.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

// Strips a scene of its detail objects when the scene starts, and switches the lighting cost.
class DetailShow : public Component {
public:
    std::vector<Ref<GameObject>> removeObjects;
    // Kept for the scene's wiring; nothing here reads them.
    Ref<GameObject> myTerrain, watterEffect, myOmbre, myTerrainObj, lightEffect;
    Ref<Component> myOmbreScript;

    // Destroys every object of removeObjects.
    void hideDetail();
    void setLowQuality();
    void setHighQuality();

    void Awake() override;
};

}  // namespace rc
