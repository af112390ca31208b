/*
 * Clears the written HUD text, hides the GUI and shows the ad canvas, then undoes the last two on
 * closing.
 */
#include "game/services/ads/WaitAdsScreen.h"

#include "game/core/Config.h"
#include "game/missions/Write.h"

namespace rc {

void WaitAdsScreen::Start() {
    Instance = this;
    myWrite = GameObject::Find("Main Camera");
}

void WaitAdsScreen::OnDestroy() {
    if (Instance.get() == this) Instance.reset();
}

void WaitAdsScreen::showWait() {
    if (myWrite)
        if (Write* w = myWrite->GetComponent<Write>()) w->Clear();
    if (Config::showGUI) {
        Config::showGUI = false;
        wasOpened = true;
    }
    if (adCanvas) adCanvas->SetActive(true);
}

void WaitAdsScreen::CloseWait() {
    // wasOpened records that showWait hid the GUI, so a GUI that was already off stays off.
    if (wasOpened) {
        Config::showGUI = true;
        wasOpened = false;
    }
    if (adCanvas) adCanvas->SetActive(false);
}

}  // namespace rc
