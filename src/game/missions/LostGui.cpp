/*
 * Opens the lost dialog one second after showLost(true) and words it for a failed mission or a
 * free-roam respawn, according to the mission step that ManageMission::LostMission leaves
 * untouched.
 */
#include "game/missions/LostGui.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/core/Config.h"
#include "game/missions/ManageDialog.h"
#include "game/missions/MissionServices.h"
#include "game/missions/Write.h"

namespace rc {

void LostGui::Start() {
    // A Write already wired in the scene is kept; the camera's is only the fallback.
    if (!myWrite)
        if (GameObject* cam = GameObject::Find("Main Camera")) myWrite = cam->GetComponent<Write>();
}

void LostGui::showLost(bool yes) {
    if (!yes) {
        if (ManageDialog* d = ManageDialog::Find()) d->showLost(false);
        return;
    }
    Invoke([this] { ShowLostDialog(); }, 1.0f);
}

// Runs from the delayed call, so the mission step is read when the dialog opens and must still
// hold its value from the moment of the loss.
void LostGui::ShowLostDialog() {
    if (ManageDialog* d = ManageDialog::Find()) d->showLost(true);
    // Outside a mission (drowned in free roam) there is nothing to abort: only a respawn.
    const bool inMission = Config::MissionStep != Config::mstepNone;
    if (GameObject* abort = myBTAbortMission.get()) abort->SetActive(inMission);
    if (ui::Text* t = myRetry.get()) t->text = inMission ? "Retry Mission" : "Respawn";
    if (AudioSource* a = sound.get()) a->Play();
    if (Write* w = myWrite.get()) w->ecrireMission("Mission  Failed", 1);
    services::LogEvent("Mission Failed", "Level " + std::to_string(Config::nbMission));
}

void LostGui::onClick_Home() { SceneManager::LoadScene("menu"); }

}  // namespace rc
