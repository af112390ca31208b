// A screen-overlay picture: a texture in a pixel rectangle (origin bottom-left), tinted, drawn by the GUI pass.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"

namespace rc {

// The object's position x and y place the overlay as fractions of the screen (viewport space),
// and `pixelInset` is the rectangle in pixels from there. A colour of 0.5 grey shows the picture
// as it is (the tint is doubled when drawn), so a grey tint with a low alpha gives a faded
// widget without recolouring it. Hidden with its component or its object.
class GUITexture final : public Component {
public:
    // Overlays go under everything the GUI draws in OnGUI (lower depth is on top).
    static constexpr int kDepth = 1000;

    TexturePtr texture;
    Color color{0.5f, 0.5f, 0.5f, 0.5f};
    Rect pixelInset;

    // pixelInset moved by the object's viewport position: where it is drawn, in screen pixels
    // with the origin at the bottom-left.
    Rect GetScreenRect() const;
    // The same rectangle in GUI space (origin top-left).
    Rect GetGUIRect() const;

    void OnGUI() override;
};

}  // namespace rc
