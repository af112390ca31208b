/*
 * Shows a message by switching its own GameObject on and lets Update count down and switch it off.
 * Awake publishes the banner as Config::myToast for the rest of the game.
 */
#include "game/core/Toast.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"

namespace rc {

void Toast::Awake() {
    // The banner is hidden right away, so look through inactive children too.
    for (Transform* child : transform()->children()) {
        if (ui::Text* t = child->gameObject()->GetComponentInChildren<ui::Text>(true)) {
            toastText = t;
            break;
        }
    }
    Config::myToast = this;
    gameObject()->SetActive(false);
    count = 0;
}

void Toast::Update() {
    if (count <= 0) return;
    count -= Time::deltaTime;
    if (count <= 0) {
        count = 0;
        gameObject()->SetActive(false);
    }
}

void Toast::showToast(const std::string& msg) {
    if (toastText) toastText->text = msg;
    // A message arriving during another replaces its text and restarts the full four seconds.
    count = 4;
    gameObject()->SetActive(true);
}

}  // namespace rc
