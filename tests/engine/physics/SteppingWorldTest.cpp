#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/SteppingWorld.h"

using rc::physics_detail::SteppingWorld;

namespace {

// One scene built twice, in the library's own world and in ours.
struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::vector<btCollisionObject*> movers;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape box{btVector3(1, 0.5f, 2)};
    btBoxShape slab{btVector3(20, 0.5f, 20)};
    std::vector<std::unique_ptr<btCollisionObject>> fixed;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit Scene(bool ours) {
        if (ours)
            world = std::make_unique<SteppingWorld>(&dispatcher, &broadphase, &solver, &config, movers);
        else
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setForceUpdateAllAabbs(false);
    }
    ~Scene() {
        for (auto& b : bodies)
            if (b->getWorldArrayIndex() >= 0) world->removeRigidBody(b.get());
        for (auto& f : fixed)
            if (f->getWorldArrayIndex() >= 0) world->removeCollisionObject(f.get());
    }
    btCollisionObject* AddFixed(const btVector3& at, btCollisionShape* shape) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o->forceActivationState(ISLAND_SLEEPING);  // as the game files its static colliders
        world->addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        fixed.push_back(std::move(o));
        return fixed.back().get();
    }
    btRigidBody* AddBody(const btVector3& at, float mass) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) box.calculateLocalInertia(mass, inertia);
        auto b = std::make_unique<btRigidBody>(mass, nullptr, &box, inertia);
        b->setWorldTransform(btTransform(btQuaternion(btVector3(0.3f, 1, 0.1f).normalized(), 0.4f), at));
        b->setDamping(0.05f, 0.4f);  // as the game's bodies: damping is part of each step's prediction
        // Every other body may fall asleep once at rest, to be woken by the kinematic one.
        if (bodies.size() % 2 == 1) b->setActivationState(DISABLE_DEACTIVATION);
        world->addRigidBody(b.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        bodies.push_back(std::move(b));
        return bodies.back().get();
    }
    void Step() {
        movers.clear();
        for (int i = 0; i < world->getNumCollisionObjects(); ++i)
            if (!SteppingWorld::Fixed(*world->getCollisionObjectArray()[i])) movers.push_back(world->getCollisionObjectArray()[i]);
        world->stepSimulation(0.02f, 0, 0.02f);
    }
};

bool SameBits(const btTransform& a, const btTransform& b) {
    btTransformFloatData x, y;
    a.serializeFloat(x);
    b.serializeFloat(y);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Bodies falling onto a field of static blocks and into one another, some falling asleep, a
// kinematic body driven through them, statics and bodies coming and going, a body turned
// kinematic: every pose, island, sleep and contact is the library's own, to the bit, at every step.
TEST(SteppingWorldTest, StepsAsTheLibrarysOwnWorld) {
    Scene lib(false), ours(true);
    for (Scene* s : {&lib, &ours}) {
        s->AddFixed({0, -0.5f, 0}, &s->slab);
        for (int i = 0; i < 12; ++i) s->AddFixed({static_cast<float>(i % 4) * 6 - 9, 0.5f, static_cast<float>(i / 4) * 7 - 7}, &s->box);
        for (int i = 0; i < 6; ++i) s->AddBody({static_cast<float>(i) * 2.5f - 6, 3.0f + static_cast<float>(i), 1.0f * static_cast<float>(i % 3)}, 10);
        s->AddBody({-12, 1.2f, 0}, 0)->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    int asleep = 0;
    for (int step = 0; step < 500; ++step) {
        for (Scene* s : {&lib, &ours}) {
            btRigidBody& mover = *s->bodies[6];
            btTransform pose = mover.getWorldTransform();
            pose.getOrigin() += btVector3(0.08f, 0, 0.01f);
            mover.setWorldTransform(pose);
            if (step == 60) s->AddFixed({4, 1.5f, 4}, &s->box);
            if (step == 90) s->world->removeCollisionObject(s->fixed[3].get());
            if (step == 120) s->AddBody({0, 6, 0}, 5);
            if (step == 150) {
                btRigidBody& b = *s->bodies[2];
                b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                b.setMassProps(0, btVector3(0, 0, 0));
            }
            if (step == 200) s->world->removeRigidBody(s->bodies[4].get());
            s->Step();
        }
        ASSERT_EQ(lib.world->getDispatcher()->getNumManifolds(), ours.world->getDispatcher()->getNumManifolds()) << "step " << step;
        for (size_t i = 0; i < lib.bodies.size(); ++i) {
            ASSERT_TRUE(SameBits(lib.bodies[i]->getWorldTransform(), ours.bodies[i]->getWorldTransform())) << "body " << i << " step " << step;
            ASSERT_EQ(lib.bodies[i]->getIslandTag(), ours.bodies[i]->getIslandTag()) << "body " << i << " step " << step;
            ASSERT_EQ(lib.bodies[i]->getActivationState(), ours.bodies[i]->getActivationState()) << "body " << i << " step " << step;
            asleep += lib.bodies[i]->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        }
    }
    // The bodies did meet the blocks and one another, and some slept a while.
    EXPECT_GT(lib.world->getDispatcher()->getNumManifolds(), 6);
    EXPECT_GT(asleep, 100);
}

}  // namespace
