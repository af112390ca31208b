/*
 * Builds meshes from code by filling vertex, colour, uv and index arrays and returning a new
 * shared mesh. Box and Quad write their normals directly, while Grid has the mesh derive them from
 * the finished surface.
 */
#include "engine/render/Primitives.h"

#include <algorithm>

namespace rc {

MeshPtr Primitives::Box(const Vector3& size, const Color& color) {
    auto m = std::make_shared<Mesh>();
    const Vector3 h = size * 0.5f;
    struct Face {
        Vector3 n, u, v;  // normal and the two in-plane axes, u × v = n in this engine's handedness
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    // Every face gets four vertices of its own, 24 in all, because a shared corner could hold only
    // one normal and one uv.
    for (const Face& f : faces) {
        const auto base = static_cast<uint32_t>(m->vertices.size());
        const Vector3 c = Vector3::Scale(f.n, h);
        const Vector3 u = Vector3::Scale(f.u, h), v = Vector3::Scale(f.v, h);
        // For size {2, 4, 6} the +x face has c = {1, 0, 0}, u = {0, 0, 3} and v = {0, 2, 0}, so
        // its first corner is {1, -2, -3}.
        const Vector3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
        const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            m->vertices.push_back(corners[i]);
            m->normals.push_back(f.n);
            m->colors.push_back(color);
            m->uv.push_back(uvs[i]);
        }
        // Counter-clockwise seen from outside.
        const bool flip = Vector3::Dot(Vector3::Cross(u, v), f.n) < 0;
        const uint32_t a[6] = {0, 1, 2, 0, 2, 3}, b[6] = {0, 2, 1, 0, 3, 2};
        for (uint32_t i : flip ? b : a) m->triangles.push_back(base + i);
    }
    return m;
}

MeshPtr Primitives::Grid(float size, int cells, const std::function<float(float, float)>& height,
                         const std::function<Color(float, float)>& color) {
    auto m = std::make_shared<Mesh>();
    // At least one cell, which also keeps the step and uv divisions away from zero. Size 10 with 4
    // cells gives step 2.5, origin -5 and 5 × 5 vertices.
    cells = std::max(1, cells);
    const int n = cells + 1;
    const float step = size / static_cast<float>(cells), o = -size * 0.5f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = o + static_cast<float>(i) * step, z = o + static_cast<float>(j) * step;
            m->vertices.push_back({x, height ? height(x, z) : 0.0f, z});
            m->colors.push_back(color ? color(x, z) : Color::white());
            m->uv.push_back({static_cast<float>(i) / static_cast<float>(cells),
                             static_cast<float>(j) / static_cast<float>(cells)});
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Vertices were stored row by row, n to a row. With n = 5, cell i = 1, j = 2 has a =
            // 11, b = 12, c = 16 and d = 17.
            const auto a = static_cast<uint32_t>(j * n + i), b = a + 1, c = a + static_cast<uint32_t>(n), d = c + 1;
            // Counter-clockwise seen from above (+y) in a left-handed frame: a, c, d then a, d, b.
            m->triangles.insert(m->triangles.end(), {a, c, d, a, d, b});
        }
    // Must follow both loops, since the normals come from the final heights and triangles.
    m->RecalculateNormals();
    return m;
}

MeshPtr Primitives::Quad(const Color& color) {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->normals.assign(4, {0, 0, -1});
    m->colors.assign(4, color);
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->triangles = {0, 2, 1, 0, 3, 2};
    return m;
}

}  // namespace rc
