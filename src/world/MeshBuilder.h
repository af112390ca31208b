// Small helpers that append coloured quads and boxes to a mesh, and place mesh objects in the scene.
#pragma once

#include <cmath>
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

    // A pyramid of `sides` faces on a horizontal base (pine crowns, cones of rock).
    void Cone(const Vector3& base, float radius, float height, int sides, const Color& color) {
        const Vector3 tip = base + Vector3{0, height, 0};
        for (int k = 0; k < sides; ++k) {
            const float a0 = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
            const float a1 = 6.2831853f * static_cast<float>(k + 1) / static_cast<float>(sides);
            const Vector3 p0 = base + Vector3{radius * std::cos(a0), 0, radius * std::sin(a0)};
            const Vector3 p1 = base + Vector3{radius * std::cos(a1), 0, radius * std::sin(a1)};
            const Vector3 n = Vector3::Cross(tip - p1, p0 - p1).normalized();
            const auto i = static_cast<std::uint32_t>(mesh->vertices.size());
            for (const Vector3& v : {p1, p0, tip}) {
                mesh->vertices.push_back(v);
                mesh->normals.push_back(n);
                mesh->colors.push_back(color);
            }
            mesh->triangles.insert(mesh->triangles.end(), {i, i + 1, i + 2});
        }
    }

    bool empty() const { return mesh->triangles.empty(); }

    // Room for `quads` more quads, so that a builder whose size is known up front never regrows.
    void Reserve(std::size_t quads) {
        Mesh& m = *mesh;
        m.vertices.reserve(m.vertices.size() + 4 * quads);
        m.normals.reserve(m.normals.size() + 4 * quads);
        m.colors.reserve(m.colors.size() + 4 * quads);
        m.triangles.reserve(m.triangles.size() + 6 * quads);
    }
};

// An object drawing `mesh` with a plain vertex-coloured material.
inline GameObject* MeshObject(const std::string& name, GameObject* parent, const MeshPtr& mesh, int layer = 0) {
    GameObject* go = GameObject::Create(name, parent);
    go->setLayer(layer);
    go->AddComponent<MeshFilter>()->mesh = mesh;
    go->AddComponent<MeshRenderer>();
    return go;
}

// A static ramp whose top surface runs from `bottom` to `top` (centre line), with its collider.
GameObject* RampObject(const std::string& name, GameObject* parent, const Vector3& bottom, const Vector3& top,
                       float width, const Color& color, int layer);

}  // namespace rc::world
