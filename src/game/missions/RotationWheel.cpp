/*
 * Turns parts once a frame; scaling by deltaTime keeps the spin rate independent of the frame
 * rate.
 */
#include "game/missions/RotationWheel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace rc {

void RotationWheel::Update() { transform()->Rotate(direction, speed * Time::deltaTime); }

void Rotatewh::Update() {
    // Without a source part the rotation stays as it is.
    if (const GameObject* w = wh.get()) transform()->setRotation(w->transform().rotation());
}

}  // namespace rc
