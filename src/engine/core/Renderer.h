// Base of everything that draws an object; the render module's mesh renderers derive from it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace rc {

class Renderer : public Component {
public:
    // Tint of the object's material (the body colour of a car, the blink of a beacon).
    Color color = Color::white();
    bool castShadows = true;
    // Set by the renderer each frame it draws the object.
    bool isVisible = false;
};

}  // namespace rc
