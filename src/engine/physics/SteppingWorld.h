// The library's dynamics world as our physics world steps it: per-step passes over the objects
// that can move, not over every static collider. Only the physics module's own sources include this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace rc::physics_detail {

// Several of the library's per-step passes walk every object in the world to act on the few that
// can move: the bounds pass, the saving of kinematic poses, and the island pass (which writes
// the same three values into every static collider at every step). In a town of hundreds of
// static colliders that walk cost more than the work. This world runs those passes over the
// objects that are not fixed (bodies and the colliders riding on them), in the library's own
// order, that of its object array. Whenever objects come or go it runs the library's own passes
// once, which leaves every fixed collider as the library would at every step; after that, those
// passes would only write the values the fixed colliders already hold.
class SteppingWorld final : public btDiscreteDynamicsWorld {
public:
    // `movers` is the owner's list of what the bounds pass updates, refilled before each step.
    SteppingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config, std::vector<btCollisionObject*>& movers);

    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

    void updateAabbs() override;
    void saveKinematicState(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;

    // The objects that are not fixed, in array order, while `Settled()`.
    const std::vector<btCollisionObject*>& Unfixed() const { return unfixed_; }
    // True once the library's own passes have run since objects last came or went.
    bool Settled() const { return settledAt_ == changes_; }
    // Called by the island pass after it has run the library's own passes over every object.
    void MarkSettled();

    // A static collider of its own: fixed for good (its flags are set before it joins the world).
    static bool Fixed(const btCollisionObject& o) {
        return o.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o.isStaticObject();
    }

private:
    std::vector<btCollisionObject*>& movers_;
    std::vector<btCollisionObject*> unfixed_;
    uint64_t changes_ = 1;    // bumped whenever an object comes or goes
    uint64_t settledAt_ = 0;  // changes_ as of the last run of the library's own passes
};

}  // namespace rc::physics_detail
