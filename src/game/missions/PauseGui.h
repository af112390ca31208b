// The pause dialog on "PauseBox": resume, respawn or abort, garage, controls and quality.
#pragma once

#include "engine/core/Component.h"

namespace rc {

// So far the pause toggle of the global step; the dialog's page joins it with the mission flow.
class PauseGui : public Component {
public:
    bool isShown = false;

    // Opens the dialog, or closes it when it is open; steps that own the screen refuse it.
    void askForPause();
};

}  // namespace rc
