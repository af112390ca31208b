/*
 * Enters a collider into the current physics world on enable, takes it out on disable or
 * destruction, and finds its Rigidbody.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/WorldImpl.h"

namespace rc {


Collider::~Collider() {
    if (world_) world_->impl().Remove(*this, false);
}

void Collider::OnEnable() {
    if (world_) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Add(*this);
}

void Collider::OnDisable() {
    // Goes through the stored world, which need not be the current one.
    if (world_) world_->impl().Remove(*this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Once placed, the entry's answer stands, even a null one; parents are searched only before
    // that.
    if (entry_ && entry_->placed) return entry_->attached ? entry_->attached->rb : nullptr;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

}  // namespace rc
