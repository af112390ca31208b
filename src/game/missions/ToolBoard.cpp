/*
 * Keeps the fuel level and odometer and draws them with the speed. Awake loads the stored values,
 * Start lays out three rows under the pause button, Update advances fuel and distance from the
 * car's speed, and OnGUI draws the result. UIActive writes the values back to PlayerPrefs when its
 * object is enabled, so progress since the last such save exists only in memory.
 */
#include "game/missions/ToolBoard.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/controls/ManageGUI.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionCar.h"
#include "game/missions/MissionText.h"

namespace rc {

void ToolBoard::Awake() {
    if (GameObject* m = GameObject::Find("Missions")) manageMission = m->GetComponent<ManageMission>();
    FillFuelCL = PlayerPrefs::GetFloat("fuel", 1);
    if (FillFuelCL <= 0) {
        // An empty tank stored by an interrupted refuel starts the next run full.
        FillFuelCL = 1;
        PlayerPrefs::SetFloat("fuel", 1);
    }
    Config::DistanceKM = PlayerPrefs::GetFloat("distancekm", 0);
    Config::MaxSpeed = PlayerPrefs::GetFloat("maxspeed", 0);
}

void ToolBoard::Start() {
    if (GameObject* g = GameObject::Find("GuiControl"))
        if (const ManageGUI* gui = g->GetComponent<ManageGUI>()) pauseRect = gui->rectPause;
    // With a width ratio of 1 each row is 115.2 by 22.5, and the fuel bar runs from 26.1 to 110.25
    // within its row. The rows stack, each placed from the bottom of the one above, so their order
    // here matters.
    const float wr = Config::WidthRatio;
    const float w = 256 * 0.45f * wr, h = 50 * 0.45f * wr;
    rectImgSpeed = Rect{0, pauseRect.y + pauseRect.height - 2 * wr, w, h};
    tailleTexte = static_cast<int>(std::lround(16 * wr));
    rectLabelSpeed = Rect{0.296875f * w, rectImgSpeed.y, 6.0f * static_cast<float>(tailleTexte), h};
    fillwaterMax = 0.95703125f * w;
    fillwaterMin = 0.2265625f * w;
    rectTexture = Rect{0, rectImgSpeed.y + rectImgSpeed.height + 4 * wr, w, h};
    rectTextureFill = Rect{rectTexture.x + fillwaterMin, rectTexture.y, 0, h};
    rectImgDist = Rect{0, rectTexture.y + rectTexture.height + 4 * wr, w, h};
    rectLabelKm = Rect{0.296875f * w, rectImgDist.y, 6.0f * static_cast<float>(tailleTexte), h};
}

void ToolBoard::Update() {
    // Only free driving burns fuel and counts distance; missions freeze both.
    if (Config::Step != Config::stepInGame || Config::MissionStep != Config::mstepNone) return;
    // The absolute value makes reversing burn fuel and add distance too. 100 units cost 0.02 of a
    // tank and add 0.3 km, so a full tank lasts 5000 units, or 15 km.
    const float travelled = std::fabs(MissionCar::Speed()) * Time::deltaTime;
    Config::DistanceKM += travelled * kKmPerUnit;
    FillFuelCL -= travelled * kFuelPerUnit;
    if (FillFuelCL <= 0) {
        // Refilled before the refuel starts, so the empty branch fires once and not again on the
        // next frame.
        FillFuelCL = 1;
        PlayerPrefs::SetFloat("fuel", 1);
        if (ManageMission* m = manageMission.get()) m->LoadingRefuel();
    }
}

void ToolBoard::OnGUI() {
    GUI::depth = 2;
    if (Config::guiskin) GUI::skin = Config::guiskin;
    // The styles are copied once, on the first draw, and take their font size from tailleTexte,
    // which Start must have set by then.
    if (!initFont) {
        styleSpeed_ = GUI::CurrentSkin().GetStyle("GameLabelSpeed");
        styleSpeed_.fontSize = tailleTexte;
        styleDist_ = GUI::CurrentSkin().GetStyle("GameLabelDist");
        styleDist_.fontSize = static_cast<int>(std::lround(0.8f * static_cast<float>(tailleTexte)));
        initFont = true;
    }
    GUI::DrawTexture(rectImgSpeed, SpeedTxt);
    GUI::Label(rectLabelSpeed, speedText_.Text(MissionCar::Speed() * Config::SpeedAdjust, 0), styleSpeed_);

    // During a mission only the speed row is drawn.
    if (Config::MissionStep != Config::mstepNone) return;
    // The fill widens with the level: at ratio 1, half a tank is 42.075 wide. It is drawn before
    // the gauge, which therefore lies on top.
    rectTextureFill.width = (fillwaterMax - fillwaterMin) * FillFuelCL;
    GUI::DrawTexture(rectTextureFill, JaugeFill);
    GUI::DrawTexture(rectTexture, JaugeFuel);
    GUI::DrawTexture(rectImgDist, DistTxt);
    GUI::Label(rectLabelKm, kmText_.Text(Config::DistanceKM, 1), styleDist_);
}

void UIActive::OnEnable() {
    PlayerPrefs::SetFloat("distancekm", Config::DistanceKM);
    PlayerPrefs::SetFloat("maxspeed", Config::MaxSpeed);
    // Without a car the last stored position is kept.
    if (GameObject* car = MissionCar::Object()) {
        const Vector3 p = car->transform().position();
        PlayerPrefs::SetFloat("lastposX", p.x);
        PlayerPrefs::SetFloat("lastposY", p.y);
        PlayerPrefs::SetFloat("lastposZ", p.z);
    }
    PlayerPrefs::Save();
    if (ToolBoard* t = myTool.get()) PlayerPrefs::SetFloat("fuel", t->FillFuelCL);
    PlayerPrefs::Save();
    if (Config::DEBUG) Utils::Log("Save PlayerPrefs : Kilometer " + FixedText(Config::DistanceKM, 1));
}

}  // namespace rc
