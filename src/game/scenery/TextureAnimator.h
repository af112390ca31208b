// Scrolling textures: conveyor-like surfaces and falling water.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class MeshRenderer;

// Scrolls its renderer's texture horizontally at Speed.x per second, wrapping at 1.
class TextureAnimator : public Component {
public:
    Vector2 Speed;
    Vector2 curPos;
    int frameSkip = 0;
    int frameCounter = 0;

    void Start() override;
    void Update() override;

protected:
    // Moves curPos for one acting frame; the cascade scrolls the other way.
    virtual void Advance(float dt);
    Ref<MeshRenderer> _material;
};

// As TextureAnimator, but the texture falls: curPos.y advances by Speed.x per second.
class TextureAnimatorCascade : public TextureAnimator {
protected:
    void Advance(float dt) override;
};

}  // namespace rc
