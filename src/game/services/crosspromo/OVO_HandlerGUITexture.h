// Shows one cross-promotion advert as a screen picture and opens its address when tapped.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"
#include "game/services/crosspromo/OVOEvent.h"

namespace rc {

// A texture drawn over the screen at a pixel rectangle.
class OVOScreenPicture : public Component {
public:
    TexturePtr texture;
    Rect pixelInset{0, 0, 256, 128};
    void OnGUI() override;
};

class OVO_HandlerGUITexture : public Component {
public:
    int jsonFileId = 0;
    int adTypeId = 1;
    int adOffset = 0;
    Ref<OVOScreenPicture> selfTexture;
    std::string activeUrl;
    std::string activePackageName;
    bool isTextureAssigned = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnGUI() override;

    void SetupAdvert();
    void OnMouseUp();

private:
    OVOEvent::Handle readyHandle_ = 0;
    OVOEvent::Handle forcedHandle_ = 0;
};

}  // namespace rc
