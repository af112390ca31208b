/*
 * Small scenery behaviours that react to engine callbacks: two run once in Awake, and two wait for
 * an object on the player's layer to touch them.
 */
#include "game/scenery/Props.h"

#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"

namespace rc {

namespace {
constexpr int kPlayerLayer = 8;
}

void SetRenderQueue::Awake() {
    MeshRenderer* r = gameObject()->GetComponent<MeshRenderer>();
    // Only the first entry is used; an empty list or a missing renderer leaves the queue as it
    // was.
    if (r && !m_queues.empty()) r->material.renderQueue = m_queues[0];
}

void DestroyTime::Awake() { Destroy(gameObject(), timeDestroy); }

void BeginKine::OnCollisionEnter(const Collision& collision) {
    const GameObject* other = collision.gameObject;
    if (!other || other->layer() != kPlayerLayer) return;
    if (Rigidbody* body = gameObject()->GetComponent<Rigidbody>(); body && body->isKinematic) body->isKinematic = false;
}

void AddRigidbody::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->layer() != kPlayerLayer) return;
    // A later touch stops here, so the body is not added twice.
    if (gameObject()->GetComponent<Rigidbody>()) return;  // already knocked over
    Rigidbody* body = gameObject()->AddComponent<Rigidbody>();
    body->mass = Masse;
    body->drag = 1;
    body->angularDrag = 2;
    body->constraints = RigidbodyConstraints::FreezeRotationY;
    Destroy(gameObject(), 3);
}

}  // namespace rc
