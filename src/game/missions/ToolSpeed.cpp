/*
 * Prints the car's speed on screen in two independent ways, and selects a mission for a scene
 * started directly. ToolSpeed uses the shared car speed with the skin's style, while Speed
 * measures its own body.
 */
#include "game/missions/ToolSpeed.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"
#include "engine/physics/Rigidbody.h"
#include "game/controls/ManageGUI.h"
#include "game/core/Config.h"
#include "game/missions/MissionCar.h"
#include "game/missions/MissionText.h"

namespace rc {

void ToolSpeed::Start() {
    if (GameObject* g = GameObject::Find("GuiControl"))
        if (const ManageGUI* gui = g->GetComponent<ManageGUI>()) pad_32 = gui->pad_32;
    tailleTexte = static_cast<int>(std::lround(20 * Config::WidthRatio));
    const float t = static_cast<float>(tailleTexte);
    // The label is ten text heights wide and centred near the bottom. On an 800 by 600 screen with
    // t = 20 and a margin of 32 it sits at x 300, y 572.
    rectLabel = Rect{static_cast<float>(Screen::width) / 2 - 5 * t,
                     static_cast<float>(Screen::height) - t - 0.25f * pad_32, 10 * t, t};
}

void ToolSpeed::OnGUI() {
    if (Config::guiskin) GUI::skin = Config::guiskin;
    if (!initFont) {
        style_ = GUI::CurrentSkin().GetStyle("GameLabelSpeed");
        style_.fontSize = tailleTexte;
        initFont = true;
    }
    text_.clear();
    AppendFixed(text_, MissionCar::Speed() * Config::SpeedAdjust, 1);
    GUI::Label(rectLabel, text_, style_);
}

void Speed::Update() {
    const Rigidbody* b = body.get();
    // The dot product keeps only motion along the body's forward axis: sideways sliding adds
    // nothing and reversing is negative. No body reads as 0.
    speed = b ? Vector3::Dot(b->velocity(), b->transform()->forward()) : 0;
}

void Speed::OnGUI() {
    text_ = "Speed : ";
    AppendFixed(text_, speed, 2);
    GUI::Label(Rect{0, 0, 0.1f * static_cast<float>(Screen::width), 0.1f * static_cast<float>(Screen::height)}, text_);
}

void DebugCar::Awake() {
    for (size_t i = 0; i < Config::AllMissions.size(); ++i)
        if (Config::AllMissions[i]->Id == 1) {
            Config::currentMISSION = Config::AllMissions[i].get();
            // nbMission counts from 1, so index 4 gives 5. If no mission has Id 1, both values
            // stay unchanged.
            Config::nbMission = static_cast<int>(i) + 1;
            return;
        }
}

}  // namespace rc
