// Rotor spinners of a helicopter model: each turns its object about one local axis at a settable speed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace rc {

// The three spinners differ only in the axis they turn about and how strongly setSpeed acts.
class HeliRotate : public Component {
public:
    // Degrees per second.
    float rotationSpeedInit = 400;
    float rotationSpeed = 400;

    // `one` is the throttle-like command -1..1; -2 stops a rotor whose factor is 200.
    void setSpeed(float one) { rotationSpeed = rotationSpeedInit + speedFactor_ * one; }

    void Start() override;
    void Update() override;

protected:
    HeliRotate(const Vector3& axis, float speedFactor) : axis_(axis), speedFactor_(speedFactor) {}

private:
    Vector3 axis_;
    float speedFactor_;
};

// Tail rotors.
class HeliRotateX final : public HeliRotate {
public:
    HeliRotateX() : HeliRotate(Vector3::right(), 200) {}
};

// Main rotors.
class HeliRotateY final : public HeliRotate {
public:
    HeliRotateY() : HeliRotate(Vector3::up(), 200) {}
};

class HeliRotateZ final : public HeliRotate {
public:
    HeliRotateZ() : HeliRotate(Vector3::forward(), 150) {}
};

}  // namespace rc
