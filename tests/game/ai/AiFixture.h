// A headless runtime with physics, one fixed step per frame, and builders for small test scenes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/core/Config.h"

namespace rc::test {

class AiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Physics::Reset();
        Config::Reset();
        Random::InitState(7);
    }
    void TearDown() override {
        Physics::Reset();
        Config::Reset();
    }

    // Each frame is exactly one fixed step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(Time::fixedDeltaTime);
    }
    void Seconds(float s) { Steps(static_cast<int>(s / Time::fixedDeltaTime + 0.5f)); }

    static GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size,
                           GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        if (parent) go->transform().setLocalPosition(pos);
        else go->transform().setPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // A flat slab whose top face is at y = 0.
    static GameObject* Ground(float extent = 200) { return Box("Ground", {0, -0.5f, 0}, {extent, 1, extent}); }

    Runtime rt;
    PhysicsWorld world{&rt};
};

}  // namespace rc::test
