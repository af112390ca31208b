/*
 * Draws an advert as an immediate-mode screen picture and opens its link when pressed. OnEnable
 * subscribes to the manager's events and calls SetupAdvert, which copies texture, link and package
 * name once the advert is ready and counts an impression. OnGUI lays a button without a caption
 * over the same rectangle and passes a press to OnMouseUp.
 */
#include "game/services/crosspromo/OVO_HandlerGUITexture.h"

#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"
#include "game/services/crosspromo/OVO_Manager.h"
#include "packages/ads/AdNetwork.h"

namespace rc {

void OVOScreenPicture::OnGUI() {
    if (texture) GUI::DrawTexture(pixelInset, texture);
}

void OVO_HandlerGUITexture::Awake() { selfTexture = GetComponent<OVOScreenPicture>(); }

void OVO_HandlerGUITexture::OnEnable() {
    readyHandle_ = OVO_Manager::OnOVOImageDownloaded.Add([this] { SetupAdvert(); });
    forcedHandle_ = OVO_Manager::OnForceChangeWanted.Add([this] {
        isTextureAssigned = false;
        SetupAdvert();
    });
    SetupAdvert();
}

void OVO_HandlerGUITexture::OnDisable() {
    OVO_Manager::OnOVOImageDownloaded.Remove(readyHandle_);
    OVO_Manager::OnForceChangeWanted.Remove(forcedHandle_);
    // Forgetting the assignment makes the next OnEnable pick the advert afresh, with a new
    // impression, since the rotation may have moved on in the meantime.
    isTextureAssigned = false;
}

void OVO_HandlerGUITexture::SetupAdvert() {
    if (isTextureAssigned || !OVO_Manager::IsAdReady(jsonFileId, adTypeId, adOffset)) return;
    if (selfTexture) selfTexture->texture = OVO_Manager::GetAdTexture(jsonFileId, adTypeId, adOffset);
    activeUrl = OVO_Manager::GetAdURL(jsonFileId, adTypeId, adOffset);
    activePackageName = OVO_Manager::GetAdPackageName(jsonFileId, adTypeId, adOffset);
    isTextureAssigned = true;
    OVO_Manager::OnImpression(activePackageName, adOffset != 0);
}

void OVO_HandlerGUITexture::OnGUI() {
    static const GUIStyle kHitArea;
    // The picture reacts when a touch on it is released, as a button does.
    if (selfTexture && GUI::Button(selfTexture->pixelInset, "", kHitArea)) OnMouseUp();
}

void OVO_HandlerGUITexture::OnMouseUp() {
    if (activeUrl.empty()) return;
    OVO_Manager::OnClick(activePackageName, adOffset != 0);
    ads::OpenAdvertLink(activeUrl);
}

}  // namespace rc
