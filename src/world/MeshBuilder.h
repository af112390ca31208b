// Small helpers that append coloured quads and boxes to a mesh, and place mesh objects in the scene.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace rc::world {

// A colour darkened or brightened by `f`, alpha kept.
inline Color Shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

struct MeshBuilder {
    MeshPtr mesh = std::make_shared<Mesh>();

    // a, b, c, d: back-left, back-right, front-left, front-right as seen from the side that faces
    // `normal` (front = away from the viewer's feet); one flat colour.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Color& color,
              const Vector3& normal = Vector3::up()) {
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        for (const Vector3& v : {a, b, c, d}) {
            mesh->vertices.push_back(v);
            mesh->normals.push_back(normal);
            mesh->colors.push_back(color);
        }
        mesh->triangles.insert(mesh->triangles.end(), {base, base + 2, base + 3, base, base + 3, base + 1});
    }

    // A box of `size` centred on `center`, axis-aligned, with a separate colour for the top.
    void Box(const Vector3& center, const Vector3& size, const Color& side, const Color& top) {
        const Vector3 h = size * 0.5f;
        auto P = [&](float x, float y, float z) { return center + Vector3{x * h.x, y * h.y, z * h.z}; };
        Quad(P(-1, 1, -1), P(1, 1, -1), P(-1, 1, 1), P(1, 1, 1), top, Vector3::up());
        Quad(P(-1, -1, -1), P(1, -1, -1), P(-1, 1, -1), P(1, 1, -1), side, Vector3::back());
        Quad(P(1, -1, 1), P(-1, -1, 1), P(1, 1, 1), P(-1, 1, 1), side, Vector3::forward());
        Quad(P(-1, -1, 1), P(-1, -1, -1), P(-1, 1, 1), P(-1, 1, -1), side, Vector3::left());
        Quad(P(1, -1, -1), P(1, -1, 1), P(1, 1, -1), P(1, 1, 1), side, Vector3::right());
    }

    bool empty() const { return mesh->triangles.empty(); }
};

// An object drawing `mesh` with a plain vertex-coloured material.
inline GameObject* MeshObject(const std::string& name, GameObject* parent, const MeshPtr& mesh, int layer = 0) {
    GameObject* go = GameObject::Create(name, parent);
    go->setLayer(layer);
    go->AddComponent<MeshFilter>()->mesh = mesh;
    go->AddComponent<MeshRenderer>();
    return go;
}

}  // namespace rc::world
