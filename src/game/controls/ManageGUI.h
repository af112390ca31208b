// The on-screen controls on "GuiControl": lays out the pads, buttons and wheel for the screen and the
// driving hand, starts them, keeps the brake button's picture and draws the pause button.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"

namespace rc {

class GUITexture;
class GuiButton;
class GuiButtonRect;
class GuiPad;
class GuiPadHorizontale;
class GuiPadVertical;
class GuiSteerWheel;
class MapGui;
class PauseGui;

class ManageGUI : public Component {
public:
    // Tint of the driving widgets: neutral colour, mostly see-through.
    static constexpr Color kPadTint{0.5f, 0.5f, 0.5f, 100.0f / 255.0f};

    Ref<GUITexture> guiSteerPad;
    Ref<GuiSteerWheel> padSteerPad;
    Ref<GUITexture> guiLeftPad;
    Ref<GuiPadVertical> padLeftPad;
    Ref<GUITexture> guiRightPad;
    Ref<GuiPadHorizontale> padRightPad;
    Ref<GUITexture> guiCenterPad;
    Ref<GuiPad> padCenterPad;
    Rect rectPause;
    Ref<GuiButton> buttonBreak;
    Ref<GUITexture> guiBreak;
    Ref<GuiButtonRect> buttonMap;
    Ref<MapGui> myMap;
    TexturePtr Break0;  // released
    TexturePtr Break1;  // pressed
    float size_Pad = 208;
    float size_OneBTX = 80;
    float pad_32 = 32;
    Ref<PauseGui> pauseMenu;
    bool initGui = false;

    // The released picture when `onoff`, the pressed one otherwise.
    void RefreshBreakTexture(bool onoff);
    void RefreshSecondBTTexture(bool) {}

    void Awake() override;
    void Start() override;
    void OnGUI() override;

    // Pad size P, button size B and margin M for the current screen class (Config's flags and ratios).
    struct Sizes {
        float pad, button, margin;
    };
    static Sizes ComputeSizes();
};

}  // namespace rc
