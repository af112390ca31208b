// A trigger at a world edge that pushes the car back inward for as long as it stays inside.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class Rigidbody;

class RepousseLimite : public Component {
public:
    int X = 0, Z = 0;  // push direction
    float force = 0;   // m/s^2
    bool activeRepousse = false;
    Ref<Rigidbody> myPlayer;  // body of "Player"

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerStay(Collider& other) override;
};

}  // namespace rc
