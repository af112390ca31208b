// The minimap on "MapButton": a corner map that grows to the whole map while the map button is held.
#pragma once

#include "engine/core/Component.h"

namespace rc {

// So far the grow/shrink request; the drawing joins it with the HUD.
class MapGui : public Component {
public:
    bool isActive = true;
    bool wholeMap = false;

    void wholemapShow() {
        if (isActive) wholeMap = true;
    }
    void wholemapHide() {
        if (isActive) wholeMap = false;
    }
};

}  // namespace rc
