// The arrest mission: an intro fly-over, then ramming the fleeing car until its damage gauge is
// full, before the time runs out; rated by the time left as the HUD shows it.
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
class CameraMove;
class ManageMission;
class Write;

class ArrestMain : public Component, public ArrestLink {
public:
    bool isFinnished = false;
    Ref<GameObject> CameraFirstPos, CameraFirstLook;
    bool StepIntro = true;
    Ref<AICarController> aiCar;
    TexturePtr JaugeDist, JaugeFill;
    float CarDamage = 0;  // 0..1, the arrest progress
    Ref<GameObject> ForcePosHeli;
    Ref<GameObject> DecorsIntro;
    std::string Msg1 = "Hey, someone robbed us, he took our money. Catch him and arrest his car!";

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

    void SetCarDamage() override;
    void MissionOK();
    void missionFailed(std::string_view msg);
    void IntroMessage();
    void StartCameraIntro();

    float timeLeft() const { return mytime; }
    const Rect& fillRect() const { return rectTextureFillD; }

private:
    void EndIntro();

    float mytime = 0;
    Ref<Write> myWrite;
    Ref<ManageMission> manageMission;
    float count = 0;
    Ref<CameraMove> myCameraMove;
    Rect rectTextureD, rectTextureFillD;
    kit::SideGauge gauge_;
};

}  // namespace rc
