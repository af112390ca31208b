/*
 * Scrolls a texture by moving its material offset, with the axis chosen by the virtual Advance.
 */
#include "game/scenery/TextureAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"

namespace rc {

void TextureAnimator::Start() {
    _material = gameObject()->GetComponent<MeshRenderer>();
    if (MeshRenderer* r = _material.get()) r->material.mainTextureOffset = Vector2{0, 0};
}

void TextureAnimator::Update() {
    if (frameSkip > 0) {
        // With frameSkip 3 the counter reaches 3 on the third frame, so two frames are skipped for
        // each one that acts.
        if (++frameCounter < frameSkip) return;
        frameCounter = 0;
    }
    Advance(Time::deltaTime);
    if (MeshRenderer* r = _material.get()) r->material.mainTextureOffset = curPos;
}

void TextureAnimator::Advance(float dt) {
    curPos.x += dt * Speed.x;
    if (curPos.x > 1) curPos.x = 0;
}

void TextureAnimatorCascade::Advance(float dt) {
    curPos.y += dt * Speed.x;
    if (curPos.y > 1) curPos.y = 0;
}

}  // namespace rc
