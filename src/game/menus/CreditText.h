// The credits screen of the menu, drawn line by line around the middle of the screen.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace rc {

class CreditText : public Component {
public:
    struct Line {
        int k;                   // rows from the middle of the screen
        std::string_view style;  // empty: nothing drawn
        std::string_view text;
    };
    static const Line kLines[9];

    int sizeTitre = 30;
    int sizeText = 20;

    void Awake() override;
    void OnGUI() override;
};

}  // namespace rc
