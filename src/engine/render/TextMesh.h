// A text label placed in the world (over markers and objects), facing the camera.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/Font.h"
#include "engine/render/Registry.h"

namespace rc {

class TextMesh : public Component, public Registered<TextMesh> {
public:
    std::string text;
    std::shared_ptr<Font> font;  // none: the default bold face
    int fontSize = 48;           // pixels of the atlas the glyphs come from
    float characterSize = 0.02f;  // world units per font pixel
    TextAnchor anchor = TextAnchor::MiddleCenter;
    Color color = Color::white();
    // An outline of this many font pixels keeps the label legible over any background; 0 for none.
    float outlineWidth = 2.0f;
    Color outlineColor{0, 0, 0, 0.85f};
    // Always face the camera; otherwise the text lies in the object's xy plane.
    bool billboard = true;

    void OnEnable() override { Register(); }
    void OnDisable() override { Unregister(); }
};

}  // namespace rc
