#include "engine/physics/SteppingWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <new>

namespace rc::physics_detail {

namespace {

// The island pass over the unfixed objects only, once the library's own pass has run since the
// last change of objects. What it skips is exactly what the library writes into a fixed collider
// each step (island tag -1, companion -1 then -2, hit fraction 1), which the collider holds from
// that first run; between the two halves of the pass nothing reads a fixed collider's companion.
class IslandPass final : public btSimulationIslandManager {
public:
    explicit IslandPass(SteppingWorld& world) : world_(world) {}

    void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
        full_ = !world_.Settled();
        if (full_) {
            btSimulationIslandManager::updateActivationState(colWorld, dispatcher);
            return;
        }
        int index = 0;
        for (btCollisionObject* o : world_.Unfixed()) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(btScalar(1.));
        }
        initUnionFind(index);
        findUnions(dispatcher, colWorld);
    }

    void storeIslandActivationState(btCollisionWorld* colWorld) override {
        if (full_) {
            btSimulationIslandManager::storeIslandActivationState(colWorld);
            world_.MarkSettled();
            return;
        }
        int index = 0;
        for (btCollisionObject* o : world_.Unfixed()) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

private:
    SteppingWorld& world_;
    bool full_ = true;
};

}  // namespace

SteppingWorld::SteppingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* config, std::vector<btCollisionObject*>& movers)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), movers_(movers) {
    // The library made its own island manager, and frees whichever it owns as it made it.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(IslandPass), 16)) IslandPass(*this);
}

void SteppingWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    ++changes_;
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
}

void SteppingWorld::removeCollisionObject(btCollisionObject* object) {
    ++changes_;
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void SteppingWorld::addRigidBody(btRigidBody* body) {
    ++changes_;
    btDiscreteDynamicsWorld::addRigidBody(body);
}

void SteppingWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    ++changes_;
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
}

void SteppingWorld::removeRigidBody(btRigidBody* body) {
    ++changes_;
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void SteppingWorld::MarkSettled() {
    unfixed_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i)
        if (!Fixed(*m_collisionObjects[i])) unfixed_.push_back(m_collisionObjects[i]);
    settledAt_ = changes_;
}

// Static colliders are filed asleep and nothing wakes them (the library wakes only dynamic bodies,
// and ours are never told to): only the owner's movers can need new bounds. They are updated in
// array order, since that order decides in which order new pairs are found.
void SteppingWorld::updateAabbs() {
    if (m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    std::sort(movers_.begin(), movers_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    for (btCollisionObject* o : movers_)
        if (o->isActive()) updateSingleAabb(o);
}

// The library damps every dynamic body and predicts its pose, asleep or not. A sleeping body at
// rest keeps its velocities (zero, damped or not) and its predicted pose is read by nothing until
// it wakes: the bounds pass skips it, and it is predicted again at the first step it is awake.
void SteppingWorld::predictUnconstraintMotion(btScalar timeStep) {
    const btVector3 zero(0, 0, 0);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        if (body->getActivationState() == ISLAND_SLEEPING && body->getLinearVelocity() == zero && body->getAngularVelocity() == zero)
            continue;
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

// Only a kinematic body has a pose to save; every body is unfixed.
void SteppingWorld::saveKinematicState(btScalar timeStep) {
    if (!Settled()) {
        btDiscreteDynamicsWorld::saveKinematicState(timeStep);
        return;
    }
    for (btCollisionObject* o : unfixed_) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
    }
}

}  // namespace rc::physics_detail
