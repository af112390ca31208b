// Lake ripple: the water texture sways back and forth on two cosine waves.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class MeshRenderer;

// Put it beside the lake's MeshRenderer. The offset is cos(phase) × Amplitude per axis, the phase
// advancing at Speed radians per second and wrapping after a full turn.
class TextureAnimatorLac : public Component {
public:
    Vector2 Speed;
    Vector2 Amplitude;
    Vector2 curPos;
    Vector2 curCount;
    int frameSkip = 0;  // > 0: act only every frameSkip-th frame
    int frameCounter = 0;

    // Zeroes the texture offset and takes the renderer again (after its material was replaced).
    void ResetMaterial();

    void Start() override;
    void Update() override;

private:
    Ref<MeshRenderer> _material;
};

}  // namespace rc
