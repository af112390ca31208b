/*
 * Finds the on-screen controls by object name, sizes and places them once in Awake, and draws the
 * pause button in OnGUI. The layout depends on Config's width ratio, screen flags, DPI and
 * leftHand, so those must be set before Awake; later changes move nothing until it runs again.
 * ComputeSizes gives the three base lengths, and the rectangles are built from them and the screen
 * size. A control that is absent from the scene is skipped.
 */
#include "game/controls/ManageGUI.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUITexture.h"
#include "game/controls/GuiButton.h"
#include "game/controls/GuiButtonRect.h"
#include "game/controls/GuiPad.h"
#include "game/controls/GuiPadHorizontale.h"
#include "game/controls/GuiPadVertical.h"
#include "game/controls/GuiSteerWheel.h"
#include "game/controls/PadArt.h"
#include "game/core/Config.h"
#include "game/missions/MapGui.h"
#include "game/missions/PauseGui.h"

namespace rc {

namespace {

template <class T>
T* FindOn(const char* name) {
    GameObject* o = GameObject::Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}

// Drawn once per run and shared by every scene's controls.
struct Art {
    TexturePtr throttle = PadArt::Throttle(), steer = PadArt::Steer(), wheel = PadArt::Wheel(),
               brake0 = PadArt::Brake(false), brake1 = PadArt::Brake(true);
};
const Art& SharedArt() {
    static const Art art;
    return art;
}

TexturePtr LoadOr(const char* path, const TexturePtr& fallback) {
    TexturePtr t = Resources::LoadAsset<Texture2D>(path);
    return t ? t : fallback;
}

}  // namespace

// The plain sizes scale with the width ratio, and the two tablet flags only cap them by DPI. At
// ratio 1 and 82 DPI, Tablette gives k = 131.2 / 164 = 0.8, so the pad drops from 198 to 120, the
// button from 96 to 68 and the margin from 32 to 25.6.
ManageGUI::Sizes ManageGUI::ComputeSizes() {
    const float wr = Config::WidthRatio;
    Sizes s{198 * wr, 96 * wr, 32 * wr};
    float k = wr;
    if (Config::Tablette) {
        k = Config::screenDPI * 1.6f / 164.0f;
        s.pad = std::min(s.pad, 150 * k);
        s.button = std::min(s.button, 85 * k);
        s.margin = std::min(s.margin, 32 * k);
    }
    if (Config::MiniTablette) {
        k = Config::screenDPI * 1.6f / 306.0f;
        s.pad = std::min(s.pad, 192 * k);
        s.button = std::min(s.button, 96 * k);
        s.margin = std::min(s.margin, 32 * k);
    }
    // Replaces the sizes outright, without a cap, using the k of the last tablet flag that
    // applied, or the width ratio if neither did.
    if (Config::Mini) s = {204 * k, 96 * k, 20 * k};
    return s;
}

void ManageGUI::Awake() {
    Config::AllControl = gameObject();
    const Art& art = SharedArt();
    Break0 = LoadOr("img/break0", art.brake0);
    Break1 = LoadOr("img/break1", art.brake1);

    const Sizes s = ComputeSizes();
    size_Pad = s.pad;
    size_OneBTX = s.button;
    pad_32 = s.margin;

    guiSteerPad = FindOn<GUITexture>("SteerPad");
    padSteerPad = FindOn<GuiSteerWheel>("SteerPad");
    guiLeftPad = FindOn<GUITexture>("LeftPad");
    padLeftPad = FindOn<GuiPadVertical>("LeftPad");
    guiRightPad = FindOn<GUITexture>("RightPad");
    padRightPad = FindOn<GuiPadHorizontale>("RightPad");
    guiCenterPad = FindOn<GUITexture>("CenterPad");
    padCenterPad = FindOn<GuiPad>("CenterPad");
    buttonBreak = FindOn<GuiButton>("BreakButton");
    guiBreak = FindOn<GUITexture>("BreakButton");
    buttonMap = FindOn<GuiButtonRect>("MapButton");
    myMap = FindOn<MapGui>("MapButton");
    pauseMenu = FindOn<PauseGui>("PauseBox");

    // Scenes may bring their own pictures; the drawn ones fill the gaps.
    auto dress = [](GUITexture* g, const TexturePtr& pic) {
        if (!g) return;
        if (!g->texture) g->texture = pic;
        g->color = kPadTint;
    };
    dress(guiLeftPad.get(), art.throttle);
    dress(guiRightPad.get(), art.steer);
    dress(guiSteerPad.get(), art.wheel);
    dress(guiBreak.get(), Break1);

    const float W = static_cast<float>(Screen::width), H = static_cast<float>(Screen::height);
    const float P = size_Pad, B = size_OneBTX, M = pad_32;
    // With P = 198 and M = 32, L is 277.2, T about 102.7 and q 8. L and T are the long and short
    // sides of the steering strip, and the throttle takes T as its width.
    const float L = 1.4f * P, T = L / 2.7f, q = M / 4;
    const bool left = Config::leftHand;

    if (GUITexture* g = guiLeftPad.get())
        g->pixelInset = left ? Rect(W - T - q - M, M, T, 1.2f * P) : Rect(q + M, M, T, 1.2f * P);
    // Each widget starts after its rectangle is set, so that StartMe can rely on the final layout.
    if (GuiPadVertical* p = padLeftPad.get()) p->StartMe();

    if (GUITexture* g = guiRightPad.get()) g->pixelInset = left ? Rect(M, q + M, L, T) : Rect(W - L - M, q + M, L, T);
    if (GuiPadHorizontale* p = padRightPad.get()) p->StartMe();

    if (GUITexture* g = guiSteerPad.get())
        g->pixelInset = left ? Rect(M, M, 1.1f * P, 1.1f * P) : Rect(W - 1.1f * P - M, M, 1.1f * P, 1.1f * P);
    if (GuiSteerWheel* p = padSteerPad.get()) p->StartMe();

    // One margin away from the throttle: with the numbers above, the pad ends at 40 + 102.7 =
    // 142.7 and the brake starts at 174.7. The left-hand layout mirrors this.
    if (GUITexture* g = guiBreak.get())
        g->pixelInset = left ? Rect(W - T - M - q - M - B, M, B, B) : Rect(M + T + q + M, M, B, B);
    if (GuiButton* b = buttonBreak.get()) b->StartMe();

    const float m = 0.7f * P;
    if (GuiButtonRect* b = buttonMap.get()) {
        b->myRect = Rect(W - m, H - m, m, m);
        b->StartMe();
    }

    // With the same numbers, side is 217.8 + 48 = 265.8, which leaves the look-around area 268.4
    // of an 800-wide screen.
    const float side = 1.1f * P + 1.5f * M;
    if (GUITexture* g = guiCenterPad.get()) g->pixelInset = Rect(side, 0.35f * H, W - 2 * side, 0.5f * H);
    if (GuiPad* p = padCenterPad.get()) p->StartMe();

    const float ps = 0.72f * B;
    rectPause = Rect(0, 0, ps, ps);
}

void ManageGUI::Start() { RefreshBreakTexture(false); }

void ManageGUI::RefreshBreakTexture(bool onoff) {
    if (GUITexture* g = guiBreak.get()) g->texture = onoff ? Break0 : Break1;
}

void ManageGUI::OnGUI() {
    if (Config::guiskin) GUI::skin = Config::guiskin;
    initGui = true;
    // The pause button shows only in the four steps tested here; initGui is set before the test,
    // so it turns true in the others too.
    const int step = Config::Step;
    if (step != Config::stepRotation && step != Config::stepInGame && step != Config::stepPause &&
        step != Config::stepInGameButNotReady)
        return;
    if (GUI::Button(rectPause, "", GUI::CurrentSkin().GetStyle("PauseBT")))
        if (PauseGui* p = pauseMenu.get()) p->askForPause();
}

}  // namespace rc
