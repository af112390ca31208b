// Flat ground and lane graphs for the traffic tests.
#pragma once

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "packages/traffic/LaneGraph.h"

namespace rc::test {

inline GameObject* FlatGround(float size = 3000) {
    GameObject* land = GameObject::Create("Terrain");
    land->transform().setPosition({-size / 2, 0, -size / 2});
    auto* t = land->AddComponent<TerrainCollider>();
    t->resolution = 17;
    t->size = {size, 10, size};
    t->heights.assign(17 * 17, 0.0f);
    return land;
}

// A square grid of two-way roads, `n` x `n` junctions `spacing` apart, centred on the origin.
inline std::shared_ptr<LaneGraph> Grid(int n, float spacing, float speed = 50) {
    auto g = std::make_shared<LaneGraph>();
    const float half = spacing * static_cast<float>(n - 1) / 2;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) g->AddNode({static_cast<float>(x) * spacing - half, 0, static_cast<float>(z) * spacing - half});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            if (x + 1 < n) g->AddRoad(z * n + x, z * n + x + 1, speed);
            if (z + 1 < n) g->AddRoad(z * n + x, (z + 1) * n + x, speed);
        }
    return g;
}

}  // namespace rc::test
