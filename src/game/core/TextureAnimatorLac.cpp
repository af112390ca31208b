/*
 * Sways the lake by writing a cosine offset into the renderer's material. ResetMaterial must have
 * found the renderer before Update has any visible effect.
 */
#include "game/core/TextureAnimatorLac.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Config.h"

namespace rc {

void TextureAnimatorLac::ResetMaterial() {
    _material = gameObject()->GetComponent<MeshRenderer>();
    if (MeshRenderer* r = _material.get()) r->material.mainTextureOffset = Vector2{0, 0};
}

void TextureAnimatorLac::Start() { ResetMaterial(); }

void TextureAnimatorLac::Update() {
    ++frameCounter;
    if (frameSkip > 0) {
        // With frameSkip 3 the counter reads 1, 2, 3 and only the third frame gets past here.
        if (frameCounter < frameSkip) return;
        frameCounter = 0;
    }
    const float dt = Time::deltaTime;
    curCount.x += dt * Speed.x;
    curCount.y += dt * Speed.y;
    // Dropping to 0 hardly shows, because the cosine is 1 at both ends of the turn.
    if (curCount.x > Config::TwoPi) curCount.x = 0;
    if (curCount.y > Config::TwoPi) curCount.y = 0;
    curPos = Vector2{std::cos(curCount.x) * Amplitude.x, std::cos(curCount.y) * Amplitude.y};
    if (MeshRenderer* r = _material.get()) r->material.mainTextureOffset = curPos;
}

}  // namespace rc
