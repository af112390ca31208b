// Plain triangle mesh data shared by the renderer (drawing) and physics (static mesh colliders).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace rc {

// Positions are in the owning object's local space. `colors` and `uv` are optional (empty, or one
// per vertex); `normals` may be left empty and filled by RecalculateNormals. Three indices per
// triangle, counter-clockwise seen from the front.
struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> triangles;
    // Bumped by whoever edits the arrays after first use, so GPU and physics copies can refresh.
    std::uint32_t version = 0;

    std::size_t triangleCount() const { return triangles.size() / 3; }

    // Axis-aligned bounds of the vertices; both corners zero for an empty mesh.
    void Bounds(Vector3& min, Vector3& max) const {
        if (vertices.empty()) {
            min = max = Vector3{};
            return;
        }
        min = max = vertices[0];
        for (const Vector3& v : vertices) {
            min = Vector3{std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
            max = Vector3{std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
        }
    }

    // Area-weighted vertex normals from the triangles.
    void RecalculateNormals() {
        normals.assign(vertices.size(), Vector3{});
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const std::uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
            const Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            normals[a] = normals[a] + n;
            normals[b] = normals[b] + n;
            normals[c] = normals[c] + n;
        }
        for (Vector3& n : normals) {
            const float m = n.magnitude();
            n = m > 1e-12f ? n / m : Vector3{0, 1, 0};
        }
        ++version;
    }
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace rc
