/*
 * Gathers the mission markers under the "Missions" object at start, then draws a row of buttons
 * that step a mission number, move the car to that marker or delete the saved preferences. The
 * number is not clamped while stepping; the jump checks it instead.
 */
#include "game/missions/DebugMission.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/missions/MissionCar.h"
#include "game/missions/StartMission.h"

namespace rc {

void DebugMission::Start() {
    myPlayer = MissionCar::Object();
    allLevelPositions.clear();
    if (GameObject* missions = GameObject::Find("Missions")) {
        std::vector<StartMission*> markers;
        missions->GetComponentsInChildren(markers, true);
        for (StartMission* m : markers) allLevelPositions.emplace_back(m);
    }
}

void DebugMission::Change(int by) {
    nbmission += by;
    // Mission number 12 is published here as 1.2.
    Config::debugint = static_cast<float>(nbmission) / 10.0f;
}

void DebugMission::GoToMission() {
    // The number counts from 1 and the list from 0, so number 1 reads element 0; a number outside
    // the list does nothing.
    if (nbmission < 1 || nbmission > static_cast<int>(allLevelPositions.size())) return;
    const StartMission* m = allLevelPositions[static_cast<size_t>(nbmission - 1)].get();
    if (!m) return;
    // The car may not have been found at Start, so it is looked up again before the jump.
    if (!myPlayer) myPlayer = MissionCar::Object();
    GameObject* car = myPlayer.get();
    if (!car) return;
    const Transform& p = m->ReSpawn ? m->ReSpawn->transform() : *m->transform();
    car->transform().SetPositionAndRotation(p.position(), p.rotation());
    Config::refreshObjectQualityTime = 999;
}

void DebugMission::OnGUI() {
    if (Config::guiskin) GUI::skin = Config::guiskin;
    const float W = static_cast<float>(Screen::width);
    // Sizes follow the screen width: at 1000 pixels a button is 100 by 30 and the row starts near
    // 333.
    const float w = 0.1f * W, h = 0.3f * w, x0 = W / 3;
    auto at = [&](float k) { return Rect{x0 + k * w, 0, w, h}; };
    if (GUI::Button(at(0), "--")) Change(-1);
    if (GUI::Button(at(1.1f), "++")) Change(1);
    label_ = std::to_string(nbmission);
    GUI::Label(at(2.2f), label_, GUI::CurrentSkin().GetStyle("GameLabelMission"));
    if (GUI::Button(at(3), "GO")) GoToMission();
    if (GUI::Button(at(4.2f), "Reset")) PlayerPrefs::DeleteAll();
}

}  // namespace rc
