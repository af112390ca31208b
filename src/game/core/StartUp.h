// Scene start: once per run the device settings, screen layout, catalogue and saved progress;
// every time the persistent services, the driving preset and, in the world, the player's car.
#pragma once

#include "engine/core/Component.h"

namespace rc {

class StartUp : public Component {
public:
    // True in the game world: spawn the player's car at its last saved position.
    bool initCAR = false;
    // 2 forces the drift preset; anything else keeps what Config::MODE_DRIFT says.
    int forceModeNormalDrift = 0;

    void Awake() override;

    static void LoadPub();

private:
    static void InitOnce();
    static void ClassifyScreen();
    static void LoadPreferences();
    static void EnsureServices();
    static void SelectDrivingPreset(int forceModeNormalDrift);
    static void SpawnCar();
};

}  // namespace rc
