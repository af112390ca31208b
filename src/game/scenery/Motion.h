// Scenery that moves by itself: spinning, turning and swinging props.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace rc {

// Spins about its local up axis at 500 degrees per second (fans, rotors of props).
class RotateY : public Component {
public:
    float rotationSpeedInit = 400;
    Vector3 rotation;
    void Start() override;
    void Update() override;
};

// Turns by `axis` degrees per second once everything else has moved this frame.
class rotate : public Component {
public:
    Vector3 axis;
    void LateUpdate() override;
};

// A mill wheel turning 50 degrees per second about its local z axis.
class Muehlenrad : public Component {
public:
    float zrot = 0;
    void Update() override;
};

// Swings its yaw ±DistX degrees around where it started.
class SinRotate : public Component {
public:
    float timeX = 0;
    float HzX = 1;
    float DistX = 45;
    float Init = 0;
    void Start() override;
    void Update() override;
};

}  // namespace rc
