// The shake-off mission: the police car's contact fills the arrest gauge, getting far enough
// away fixes the stars and opens the end marker.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "game/ai/AiMissionLinks.h"
#include "game/missions/controllers/ControllerKit.h"

namespace rc {

class AICarController;
class ManageMission;
class Write;

class ShakeoffMain : public Component, public ShakeoffLink {
public:
    float DistanceWin = 2;
    Ref<AICarController> aiCar;
    std::string MSG1 = "The police are here... Shake them off and go to a safe place !";
    Ref<GameObject> ForcePosHeli;
    Ref<GameObject> CrashedSmokes;
    TexturePtr JaugeDist, JaugeFill;
    Ref<GameObject> Endmission;  // inactive until the escape succeeds

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

    void GetCarDamage() override;
    void missionOK();
    void missionFailed(std::string_view msg);
    void CollisionAi() {}

    bool escaped() const { return isFinished; }
    const Rect& markerRect() const { return rectTextureFillDist; }

private:
    float distance = 1000;
    Ref<Write> myWrite;
    bool isFinished = false;
    Ref<ManageMission> manageMission;
    Rect rectTextureDist, rectTextureFillDist;
    kit::SideGauge gauge_;
};

// A roadside speed camera that flashes when the player's car passes it fast.
class Flare;
class CarPhysics;
class RadarFlash : public Component {
public:
    Ref<Flare> white;
    float maxBright = 15;
    bool enableFlash = false;

    void Start() override;
    void Update() override;
    void activeFlash();

private:
    Ref<GameObject> myPlayer;
    float lastTimeFlash = 6;
    Ref<CarPhysics> myCar;
    float timeFlash = 0;
    int sensFlash = 1;
};

}  // namespace rc
