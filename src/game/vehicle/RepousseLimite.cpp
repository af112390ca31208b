/*
 * Pushes the player's body along a configured X/Z direction while a player-layer collider touches
 * the trigger.
 */
#include "game/vehicle/RepousseLimite.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/vehicle/WaterTop.h"

namespace rc {

void RepousseLimite::Start() {
    if (GameObject* p = GameObject::Find("Player")) myPlayer = p->GetComponent<Rigidbody>();
}

void RepousseLimite::OnTriggerStay(Collider& other) {
    // Only latches the contact, so several colliders in one step still cause a single push.
    if (other.gameObject()->layer() == WaterTop::kPlayerLayer) activeRepousse = true;
}

void RepousseLimite::FixedUpdate() {
    if (!activeRepousse) return;
    if (Rigidbody* b = myPlayer.get())
        b->AddForce(Vector3(force * static_cast<float>(X), 0, force * static_cast<float>(Z)), ForceMode::Acceleration);
    // Cleared after every push; continued contact must set it again, so the push ends once the car
    // leaves.
    activeRepousse = false;
}

}  // namespace rc
