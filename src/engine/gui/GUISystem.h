// Runs the immediate-mode GUI pass of each frame: input in, draw list out.
#pragma once

#include "engine/core/Runtime.h"

namespace rc {

// Opens the GUI pass with this frame's pointer and touches (from Input, turned into GUI space:
// origin top-left), resets the GUI state before each component's OnGUI, and closes the pass so
// that GUI::LastFrame holds what the renderer draws.
class GUISystem final : public RuntimeSystem {
public:
    void BeginGUI() override;
    void BeforeComponentGUI() override;
    void EndGUI() override;
};

}  // namespace rc
