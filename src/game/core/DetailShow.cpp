#include "game/core/DetailShow.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

namespace rc {

// Our renderer lights everything with the sun in one pass, so the per-pixel light budget is the
// only lighting cost there is to set; both levels keep it at zero.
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
