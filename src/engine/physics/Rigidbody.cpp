/*
 * Gives a game object's body its velocity, pose, force and sleep controls by forwarding them to a
 * Bullet rigid body owned by the world's entry. Enabling adds the component to the current world,
 * and disabling or destroying removes it. Most calls first let the world finish pending structure
 * changes, then use the library body; without one, getters fall back to the component's own fields
 * or the transform, and forces are dropped. Velocity setters skip that resolve and write both the
 * field and an existing body. Bullet places a body at its centre of mass, so pose code converts by
 * the entry's com offset.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/physics/WorldImpl.h"

namespace rc {

using namespace physics_detail;

namespace {

// The library body, built first when the structure is still pending.
btRigidBody* BodyOf(PhysicsWorld* world, BodyEntry* const& entry) {
    if (!world) return nullptr;
    world->impl().Resolve();
    // The entry comes in as a reference to the caller's pointer, so this test sees the pointer as
    // it stands after Resolve, not a copy taken before it.
    return entry && entry->inWorld ? entry->body.get() : nullptr;
}

// The library body for a velocity to be set on, or null when there is none yet: a body still to
// be built starts from the component's own velocity, and one rebuilt keeps its body's, so a new
// velocity needs no resolve of the whole structure (spawning a row of cars set one each).
btRigidBody* BuiltBodyOf(PhysicsWorld* world, BodyEntry* entry) {
    return world && entry && entry->body && !entry->kinematic ? entry->body.get() : nullptr;
}

}  // namespace

Rigidbody::~Rigidbody() {
    if (world_) world_->impl().Remove(*this);
}

void Rigidbody::OnEnable() {
    // A component already in a world is not added a second time.
    if (world_) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Add(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->impl().Remove(*this);
}

Vector3 Rigidbody::velocity() const {
    btRigidBody* b = BodyOf(world_, entry_);
    return b ? FromBt(b->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(const Vector3& v) {
    // Stored even when a body exists, since a body still to be built starts from this field.
    velocity_ = v;
    if (btRigidBody* b = BuiltBodyOf(world_, entry_)) {
        b->setLinearVelocity(ToBt(v));
        // A zero velocity does not wake a sleeping body; any other must, or the body would stay
        // put.
        if (v.sqrMagnitude() > 0.0f) b->activate();
    }
}

Vector3 Rigidbody::angularVelocity() const {
    btRigidBody* b = BodyOf(world_, entry_);
    return b ? FromBt(b->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
    angularVelocity_ = w;
    if (btRigidBody* b = BuiltBodyOf(world_, entry_)) {
        b->setAngularVelocity(ToBt(w));
        if (w.sqrMagnitude() > 0.0f) b->activate();
    }
}

Vector3 Rigidbody::centerOfMass() const {
    // An explicitly set centre needs no resolve; otherwise BodyOf must run before com is read.
    if (centerOfMassSet_) return centerOfMass_;
    if (BodyOf(world_, entry_)) return entry_->com;
    return centerOfMass_;
}

void Rigidbody::setCenterOfMass(const Vector3& local) {
    centerOfMass_ = local;
    centerOfMassSet_ = true;
    // A non-null entry_ is taken to mean that world_ is set too. Both flags are raised: one on
    // this entry, one on the world's structure.
    if (entry_) {
        entry_->dirty = true;
        world_->impl().structureDirty = true;
    }
}

void Rigidbody::ResetCenterOfMass() {
    centerOfMassSet_ = false;
    if (entry_) {
        entry_->dirty = true;
        world_->impl().structureDirty = true;
    }
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (btRigidBody* b = BodyOf(world_, entry_)) return FromBt(b->getCenterOfMassPosition());
    return transform()->TransformPoint(centerOfMass_);
}

Vector3 Rigidbody::position() const {
    if (btRigidBody* b = BodyOf(world_, entry_)) {
        const btTransform& t = b->getWorldTransform();
        // Takes the rotated offset back off: with no rotation, com (0,1,0) and a body origin of
        // (0,3,0), the object is at (0,2,0).
        return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * entry_->com;
    }
    return transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (btRigidBody* b = BodyOf(world_, entry_)) return FromBt(b->getWorldTransform().getRotation());
    return transform()->rotation();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* b = BodyOf(world_, entry_);
    if (!b || entry_->kinematic) return;
    // The floor keeps a zero or negative mass from cancelling or reversing the scaled modes.
    // Scaling offsets the library's division by mass: acceleration 3 on mass 2 is applied as force
    // 6.
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(ToBt(force)); break;
        case ForceMode::Acceleration: b->applyCentralForce(ToBt(force * m)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(ToBt(force)); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(ToBt(force * m)); break;
    }
    // Bullet does not move a sleeping body, so the force would have no effect without waking it.
    b->activate();
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    AddForce(rotation() * localForce, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* b = BodyOf(world_, entry_);
    if (!b || entry_->kinematic) return;
    const btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        // Mass-independent modes scale by the inertia about the torque's own axis.
        case ForceMode::Acceleration: b->applyTorque(b->getInvInertiaTensorWorld().inverse() * t); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: b->applyTorqueImpulse(b->getInvInertiaTensorWorld().inverse() * t); break;
    }
    b->activate();
}

void Rigidbody::AddRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    AddTorque(rotation() * localTorque, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    btRigidBody* b = BodyOf(world_, entry_);
    if (!b || entry_->kinematic) return;
    // Bullet wants the lever arm from the centre of mass in world axes: a centre at (0,1,0) and a
    // point at (1,1,0) give (1,0,0). The modes below scale by mass only, so the resulting spin
    // still depends on the inertia.
    const btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force: b->applyForce(ToBt(force), rel); break;
        case ForceMode::Acceleration: b->applyForce(ToBt(force * m), rel); break;
        case ForceMode::Impulse: b->applyImpulse(ToBt(force), rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(ToBt(force * m), rel); break;
    }
    b->activate();
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (btRigidBody* b = BodyOf(world_, entry_))
        return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
    // Linear velocity plus spin cross arm: spin (0,2,0) and arm (1,0,0) add (0,0,-2).
    return velocity_ + Vector3::Cross(angularVelocity_, worldPoint - transform()->TransformPoint(centerOfMass_));
}

Vector3 Rigidbody::GetRelativePointVelocity(const Vector3& localPoint) const {
    return GetPointVelocity(transform()->TransformPoint(localPoint));
}

void Rigidbody::MovePosition(const Vector3& p) {
    btRigidBody* b = BodyOf(world_, entry_);
    if (!b) {
        transform()->setPosition(p);
        return;
    }
    // A kinematic body only records its target here; another call before the step overwrites it.
    if (entry_->kinematic) {
        entry_->targetPos = p;
        entry_->hasTargetPos = true;
        return;
    }
    btTransform t = b->getWorldTransform();
    t.setOrigin(ToBt(p + FromBt(t.getRotation()) * entry_->com));
    b->setWorldTransform(t);
    // The interpolation pose is a separate copy, which would otherwise keep the old place until
    // the next prediction.
    b->setInterpolationWorldTransform(t);
    b->activate();
    transform()->setPosition(p);
    // Read after setPosition, so the recorded version already includes this write.
    entry_->poseVersion = ChainVersion(transform());
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    btRigidBody* b = BodyOf(world_, entry_);
    const Quaternion r = q.normalized();
    if (!b) {
        transform()->setRotation(r);
        return;
    }
    if (entry_->kinematic) {
        entry_->targetRot = r;
        entry_->hasTargetRot = true;
        return;
    }
    // Read before the body is changed, because the turn is about the object's origin, not its
    // centre of mass. With com (0,1,0) and the object at zero, 90 degrees about z moves the body
    // origin to (-1,0,0).
    const Vector3 pos = position();
    const btTransform t(ToBt(r), ToBt(pos + r * entry_->com));
    b->setWorldTransform(t);
    b->setInterpolationWorldTransform(t);
    // setWorldTransform leaves the world inertia as it was, so a torque added before the next step
    // would use the old axes.
    b->updateInertiaTensor();
    b->activate();
    transform()->setRotation(r);
    entry_->poseVersion = ChainVersion(transform());
}

void Rigidbody::Sleep() {
    if (btRigidBody* b = BodyOf(world_, entry_); b && !entry_->kinematic) {
        // Velocities are cleared because SteppingWorld skips damping and prediction only for
        // sleeping bodies at exactly zero velocity.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    // The forced form also activates kinematic bodies, which a plain activate ignores.
    if (btRigidBody* b = BodyOf(world_, entry_)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = BodyOf(world_, entry_);
    return b && !entry_->kinematic && b->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace rc
