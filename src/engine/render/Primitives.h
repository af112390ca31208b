// Meshes built in code: boxes, ground grids and quads, for content with no model file.
#pragma once

#include <functional>

#include "engine/core/Mesh.h"

namespace rc {

struct Primitives {
    // A box centred on the origin, each face with its own normals, every vertex in `color`.
    static MeshPtr Box(const Vector3& size, const Color& color = Color::white());
    // A square grid on the xz plane centred on the origin, `cells` quads a side. `height` lifts each
    // vertex and `color` paints it (both from the vertex's x, z); normals follow the heights.
    static MeshPtr Grid(float size, int cells, const std::function<float(float x, float z)>& height = nullptr,
                        const std::function<Color(float x, float z)>& color = nullptr);
    // A unit quad on the xy plane facing -z (towards a camera looking down +z), uv over [0, 1].
    static MeshPtr Quad(const Color& color = Color::white());
};

}  // namespace rc
