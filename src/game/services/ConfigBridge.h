// The few global game-state fields the services read and write, until they come from the game's core.
//
// The game's core holds these same fields (with more) in `Config`; when both are built together this
// header reduces to an include of it. The services never keep Config values, they read them each time.
#pragma once

#include <functional>

namespace rc {

class GameObject;

struct Config {
    static inline bool DEBUG = false;
    // The HUD is drawn while true; the wait screen takes it away and gives it back.
    static inline bool showGUI = true;
    // Set when an advert is about to pause the application, so that the pause dialog stays shut.
    static inline bool PauseBecauseInterstitial = false;

    static void Reset() {
        DEBUG = false;
        showGUI = true;
        PauseBecauseInterstitial = false;
    }
};

// The HUD writer lives with the missions; the wait screen only needs it cleared. The missions
// module installs this; without it nothing is cleared.
struct HudBridge {
    static inline std::function<void(GameObject& mainCamera)> Clear;
};

}  // namespace rc
