/*
 * Works out an overlay's pixel rectangle from its object's viewport position and draws it through
 * GUI.
 */
#include "engine/gui/GUITexture.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"

namespace rc {

Rect GUITexture::GetScreenRect() const {
    const Vector3 p = transform()->position();
    return {pixelInset.x + p.x * static_cast<float>(Screen::width), pixelInset.y + p.y * static_cast<float>(Screen::height),
            pixelInset.width, pixelInset.height};
}

Rect GUITexture::GetGUIRect() const {
    const Rect r = GetScreenRect();
    // GUI space names the top edge: at height 600, y 100 and height 50 give 450.
    return {r.x, static_cast<float>(Screen::height) - r.y - r.height, r.width, r.height};
}

void GUITexture::OnGUI() {
    if (!texture) return;
    GUI::depth = kDepth;
    // 0.5 doubles to 1; brighter channels saturate there, and alpha is not doubled.
    GUI::color = Color(Mathf::Clamp01(color.r * 2), Mathf::Clamp01(color.g * 2), Mathf::Clamp01(color.b * 2),
                       Mathf::Clamp01(color.a));
    GUI::DrawTexture(GetGUIRect(), texture);
}

}  // namespace rc
