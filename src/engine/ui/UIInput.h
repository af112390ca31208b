// Routes the mouse and touches of each frame to the retained interface's buttons, toggles and sliders.
#pragma once

#include <array>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"

namespace rc::ui {

// A click is a press and a release over the same selectable, like a finger tap on glass: sliding
// off a button before lifting cancels it. Added to the runtime after the input system.
class UIInputSystem final : public RuntimeSystem {
public:
    void BeginFrame(float unscaledDeltaTime) override;

private:
    static constexpr int kPointers = 11;  // the mouse and ten fingers
    struct Press {
        int id = -2;  // -1 the mouse, >= 0 a finger; -2 free
        Ref<Selectable> target;
    };
    Press* Slot(int id, bool create);
    void Down(int id, Vector2 p);
    void Up(int id, Vector2 p);
    void Release(Press& slot);
    std::array<Press, kPointers> presses_{};
};

}  // namespace rc::ui
