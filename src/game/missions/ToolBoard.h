// The dashboard under the pause button: speed, fuel and odometer; an empty tank sends the player to refuel.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/gui/GUIStyle.h"
#include "game/missions/MissionText.h"

namespace rc {

class ManageMission;

class ToolBoard : public Component {
public:
    // A full tank lasts this many distance units; the odometer counts 0.003 km a unit.
    static constexpr float kFuelPerUnit = 0.0002f;
    static constexpr float kKmPerUnit = 0.003f;

    // Scene data.
    TexturePtr JaugeFuel, JaugeFill, SpeedTxt, DistTxt;
    // The pause button's rectangle, that the dashboard hangs under; taken from the on-screen
    // controls on "GuiControl" when the scene has them.
    Rect pauseRect{0, 0, 0, 0};

    Rect rectLabelSpeed, rectImgSpeed, rectTexture, rectTextureFill, rectLabelKm, rectImgDist;
    bool initFont = false;
    int tailleTexte = 0;
    float fillwaterMax = 0, fillwaterMin = 0;
    float FillFuelCL = 1;
    Ref<ManageMission> manageMission;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

private:
    GUIStyle styleSpeed_, styleDist_;
    FixedTextCache speedText_{" km/h"}, kmText_{" km"};
};

// Saves the odometer, top speed, the car's position and the fuel level whenever its object is shown.
class UIActive : public Component {
public:
    Ref<ToolBoard> myTool;
    void OnEnable() override;
};

}  // namespace rc
