// What the mission controller above an AI car offers that car when it touches the player's car.
#pragma once

namespace rc {

// The shake-off mission's controller: the police car reports each frame of contact.
class ShakeoffLink {
public:
    virtual ~ShakeoffLink() = default;
    virtual void GetCarDamage() = 0;
};

// The arrest mission's controller: the fleeing car reports each frame of contact, and the
// controller fills its damage gauge, crashes the car and wins once it is full.
class ArrestLink {
public:
    virtual ~ArrestLink() = default;
    virtual void SetCarDamage() = 0;
};

}  // namespace rc
