// A short message banner that shows for four seconds and hides itself.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

namespace ui {
class Text;
}

class Toast : public Component {
public:
    // Seconds left before the banner hides.
    float count = 0;
    // The banner's label: the first text element among its children, found on Awake.
    Ref<ui::Text> toastText;

    void Awake() override;
    void Update() override;

    void showToast(const std::string& msg);
};

}  // namespace rc
