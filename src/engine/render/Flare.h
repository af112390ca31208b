// A glow drawn as an additive camera-facing quad: beacons, lamps, the radar flash.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Registry.h"

namespace rc {

class Flare : public Component, public Registered<Flare> {
public:
    // 0 hides the flare; the game animates it for blinking and flashes.
    float brightness = 1.0f;
    Color color{1.0f, 0.9f, 0.6f, 1.0f};
    float size = 1.0f;  // world units across at brightness 1

    void OnEnable() override { Register(); }
    void OnDisable() override { Unregister(); }
};

}  // namespace rc
