/*
 * Turns the image on the same object into a button showing one advert, addressed by document, slot
 * and rotation offset. Awake finds the image and adds the button, while OnEnable subscribes to the
 * manager's two events and tries at once. SetupAdvert does nothing until the manager has the
 * picture, and once filled the slot stays as it is until a forced change clears isTextureAssigned.
 */
#include "game/services/crosspromo/OVO_HandlerCanvas.h"

#include "engine/core/GameObject.h"
#include "game/services/crosspromo/OVO_Manager.h"
#include "packages/ads/AdNetwork.h"

namespace rc {

void OVO_HandlerCanvas::Awake() {
    selfImage = GetComponent<ui::Image>();
    if (!selfImage) return;
    // Nothing shows in the slot until an advert's picture arrives (a bare image would be a white box).
    shownColor_ = selfImage->color;
    if (!isTextureAssigned) selfImage->color.a = 0;
    selfButton = gameObject()->AddComponent<ui::Button>();
    selfButton->rect = selfImage->rect;
    selfButton->onClick.AddListener([this] { OnMouseUp(); });
}

void OVO_HandlerCanvas::OnEnable() {
    readyHandle_ = OVO_Manager::OnOVOImageDownloaded.Add([this] { OnOVOReady(); });
    forcedHandle_ = OVO_Manager::OnForceChangeWanted.Add([this] { OnOVOForced(); });
    SetupAdvert();
}

void OVO_HandlerCanvas::OnDisable() {
    OVO_Manager::OnOVOImageDownloaded.Remove(readyHandle_);
    OVO_Manager::OnForceChangeWanted.Remove(forcedHandle_);
}

void OVO_HandlerCanvas::SetupAdvert() {
    if (isTextureAssigned || !OVO_Manager::IsAdReady(jsonFileId, adTypeId, adOffset)) return;
    TexturePtr texture = OVO_Manager::GetAdTexture(jsonFileId, adTypeId, adOffset);
    activeUrl = OVO_Manager::GetAdURL(jsonFileId, adTypeId, adOffset);
    activePackageName = OVO_Manager::GetAdPackageName(jsonFileId, adTypeId, adOffset);
    if (selfImage && texture) {
        // The whole picture, centred on the image.
        selfImage->sprite = texture;
        selfImage->uv = Rect{0, 0, 1, 1};
        selfImage->color = shownColor_;
    }
    isTextureAssigned = true;
    OVO_Manager::OnImpression(activePackageName, adOffset != 0);
}

void OVO_HandlerCanvas::OnOVOForced() {
    // Clearing the flag lets SetupAdvert run again; if the next advert has no picture yet, the old
    // picture and its link stay in use until a later ready event.
    isTextureAssigned = false;
    SetupAdvert();
}

void OVO_HandlerCanvas::OnMouseUp() {
    if (!selfImage || activeUrl.empty()) return;
    OVO_Manager::OnClick(activePackageName, adOffset != 0);
    ads::OpenAdvertLink(activeUrl);
}

}  // namespace rc
