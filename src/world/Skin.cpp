/*
 * Registers a builder for the skin "MainGui", with white labels at the default size of 18 and
 * larger button text at 20.
 */
#include "world/Skin.h"

#include <memory>

#include "engine/core/Resources.h"
#include "engine/gui/GUIStyle.h"

namespace rc::world {

void RegisterSkin() {
    Resources::RegisterAsset<GUISkin>("MainGui", [] {
        auto skin = std::make_shared<GUISkin>();
        skin->defaultFontSize = 18;
        skin->label.fontSize = 18;
        skin->label.normal.textColor = Color::white();
        skin->button.fontSize = 20;
        return skin;
    });
}

}  // namespace rc::world
