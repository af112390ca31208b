// Fixed per-layer culling for scenes that have no quality manager.
#pragma once

#include "engine/core/Component.h"

namespace rc {

class Camera;

// On the first frame the main camera culls small, medium and large scenery at 100, 200 and 400.
class CameraCulling : public Component {
public:
    void Start() override;
    // The table it applies, to any camera.
    static void Apply(Camera& cam);
};

}  // namespace rc
