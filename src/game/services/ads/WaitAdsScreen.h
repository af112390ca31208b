// The waiting overlay shown just before an interstitial; it takes the HUD away and gives it back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace rc {

class WaitAdsScreen : public Component {
public:
    Ref<GameObject> canvas;
    Ref<GameObject> adCanvas;
    // The object that carries the HUD writer ("Main Camera").
    Ref<GameObject> myWrite;
    bool wasOpened = false;

    static inline Ref<WaitAdsScreen> Instance;

    void Start() override;
    void OnDestroy() override;
    void showWait();
    void CloseWait();
};

}  // namespace rc
