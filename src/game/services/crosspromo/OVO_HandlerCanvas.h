// Turns an interface image into a clickable cross-promotion advert of one slot.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UI.h"
#include "game/services/crosspromo/OVOEvent.h"

namespace rc {

class OVO_HandlerCanvas : public Component {
public:
    int jsonFileId = 0;
    int adTypeId = 1;
    int adOffset = 0;
    std::string activeUrl;
    std::string activePackageName;
    bool isTextureAssigned = false;
    Ref<ui::Button> selfButton;
    Ref<ui::Image> selfImage;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void SetupAdvert();
    void OnOVOReady() { SetupAdvert(); }
    void OnOVOForced();
    void OnMouseUp();

private:
    Color shownColor_ = Color::white();  // the image's tint once a picture is on it
    OVOEvent::Handle readyHandle_ = 0;
    OVOEvent::Handle forcedHandle_ = 0;
};

}  // namespace rc
