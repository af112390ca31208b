// A runtime with a camera at the origin looking down +z, on a 1280 x 720 screen.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace rc::test {

// Base for render tests. The runtime is a member, so each test gets a new scene.
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Reset();
        GameObject* go = rt.CreateObject("Camera");
        go->setTag("MainCamera");
        cam = go->AddComponent<Camera>();
        // A skybox would add a draw call and a triangle of its own to the stats.
        cam->clearFlags = CameraClearFlags::SolidColor;
    }

    // Adds a box, 12 triangles, centred on pos: at the default size its faces lie half a unit
    // away. The returned renderer also leads to the object and its mesh filter.
    MeshRenderer* AddBox(const Vector3& pos, int layer = 0, const Vector3& size = {1, 1, 1}) {
        GameObject* go = rt.CreateObject("Box");
        go->transform().setPosition(pos);
        go->setLayer(layer);
        go->AddComponent<MeshFilter>()->mesh = Primitives::Box(size);
        return go->AddComponent<MeshRenderer>();
    }

    Runtime rt;
    Camera* cam = nullptr;
};

}  // namespace rc::test
