// A runtime with a physics world, stepping one physics step per frame, and scene builders.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace rc::test {

// Tests derive from this to get a live world and stepping helpers. The members are built before
// SetUp runs, so both resets act while the world already exists.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Physics::Reset();
    }
    void TearDown() override { Physics::Reset(); }

    // Each frame is exactly one fixed step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(Time::fixedDeltaTime);
    }

    // A parented box takes pos as local, an unparented one as world. It has a collider but no
    // Rigidbody, so a test that wants it to move adds one.
    static GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        if (parent) go->transform().setLocalPosition(pos);
        else go->transform().setPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // The slab is 1 thick, so a top of 0 puts its centre at -0.5.
    static GameObject* Ground(float top = 0.0f) { return Box("Ground", {0, top - 0.5f, 0}, {200, 1, 200}); }
    static GameObject* Ball(const std::string& name, const Vector3& pos, float radius = 0.5f, float mass = 1.0f) {
        GameObject* go = GameObject::Create(name);
        go->transform().setPosition(pos);
        go->AddComponent<SphereCollider>()->radius = radius;
        go->AddComponent<Rigidbody>()->mass = mass;
        return go;
    }

    // Must stay declared above world, which is given its address and so has to be destroyed first.
    Runtime rt;
    PhysicsWorld world{&rt};
};

}  // namespace rc::test
