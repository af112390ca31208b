/*
 * Pushes a non-kinematic body down each physics step by kExtra, whatever its mass.
 */
#include "game/vehicle/AddGravity.h"

#include "engine/physics/Rigidbody.h"

namespace rc {

void AddGravity::FixedUpdate() {
    Rigidbody* b = GetComponent<Rigidbody>();
    if (b && !b->isKinematic) b->AddForce(Vector3(0, -kExtra, 0), ForceMode::Acceleration);
}

}  // namespace rc
