/*
 * Takes the player from the intro fly-over through the star hunt to the rating. Start clears the
 * shared scores in Config and launches the camera, then Update waits for the skip that returns the
 * controls and reveals the end marker. Stars and fall sensors report to the controller from their
 * own triggers, and the star count travels in Config::currentScore until MissionOK rates it.
 */
#include "game/missions/controllers/ParcoursMain.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/ManageMission.h"
#include "game/missions/Write.h"
#include "game/missions/controllers/ControllerKit.h"
#include "game/vehicle/CameraMove.h"

namespace rc {

void ParcoursMain::Awake() {
    myWrite = kit::FindWrite();
    kit::ShowObject(ActiveThisone.get(), true);
    myCameraMove = kit::FindCameraMove();
    manageMission = kit::FindManageMission();
}

void ParcoursMain::Start() {
    Config::winScore = std::string(1, '0');
    Config::currentScore = Config::currentScore2 = 0;
    if (Write* w = myWrite.get()) w->ecrireTopLeft("Go into the building", 0, true);
    StartCameraIntro();
    Invoke([this] { IntroMessage(); }, 2);
}

void ParcoursMain::StartCameraIntro() {
    CameraMove* cam = myCameraMove.get();
    const GameObject* pos = CameraFirstPos.get();
    const GameObject* look = CameraFirstLook.get();
    if (cam && pos && look)
        cam->DecrocheAndGo(pos->transform().position(), look->transform().position(), pos->transform().right());
    kit::ShowControls(false);
    kit::ShowObject(EndMission.get(), false);
}

void ParcoursMain::IntroMessage() {
    if (Write* w = myWrite.get())
        w->InstructionMsg("Hey, our courier left our money bags in old factory. Take your car and take the money!", 0,
                          0.5f);
}

void ParcoursMain::Update() {
    if (!StepIntro) return;
    count += Time::deltaTime;
    // Presses during the first 5 seconds are ignored, and after that the intro lasts until one
    // arrives. Clearing StepIntro makes this block run once; it undoes what StartCameraIntro hid.
    if (count > 5 && kit::SkipPressed()) {
        StepIntro = false;
        if (Write* w = myWrite.get()) w->InstructionEnd();
        if (CameraMove* cam = myCameraMove.get()) cam->StopDecroche(true);
        kit::ShowControls(true);
        kit::ShowObject(EndMission.get(), true);
    }
}

void ParcoursMain::getStar() {
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
    Config::currentScore += 1;
}

void ParcoursMain::MissionOK() {
    const OneMission& m = kit::Mission();
    // With star3 at 10 and star2 at 5, a count of 7 rates two stars. Reaching the end with no star
    // still rates one.
    Config::winNbStar = Config::currentScore >= m.star3 ? 3 : Config::currentScore >= m.star2 ? 2 : 1;
    Config::winScore = FormatNumber(Config::currentScore);
}

void ParcoursMain::missionFailed() { kit::Fail(myWrite.get(), manageMission.get(), "You broke the car. Don't fall"); }

void ParcoursStar::Start() {
    if (Transform* p = transform()->parent()) myWaterLand = p->gameObject()->GetComponent<ParcoursMain>();
}

void ParcoursStar::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->layer() != 8) return;
    // Deactivated before it is counted, so the same star cannot score twice.
    gameObject()->SetActive(false);
    if (ParcoursMain* p = myWaterLand.get()) p->getStar();
}

void FallTrigger::OnTriggerEnter(Collider& other) {
    if (Config::Step != Config::stepInGame || other.gameObject()->layer() != 8) return;
    if (ParcoursMain* p = mission.get()) p->missionFailed();
}

}  // namespace rc
