#include "game/core/DetailShow.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

namespace rc {

// The per-pixel light budget stays at zero at both levels; our renderer has one lighting path
// (the sun), so there is no vertex-lit mode to switch to.
void DetailShow::Awake() {
    QualitySettings::pixelLightCount = 0;
    hideDetail();
}

void DetailShow::hideDetail() {
    for (const Ref<GameObject>& r : removeObjects)
        if (GameObject* go = r.get()) Destroy(go);
}

void DetailShow::setLowQuality() { QualitySettings::pixelLightCount = 0; }

void DetailShow::setHighQuality() { QualitySettings::pixelLightCount = 0; }

}  // namespace rc
