#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/Physics.h"
#include "world/MeshBuilder.h"
#include "world/WorldBuild.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

constexpr int kChunks = 8;  // a side: 64 drawing chunks, so the renderer culls most of the ground

Color Mix(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, Mathf::Clamp01(t)); }

}  // namespace

// Colour by height and slope: wet sand at the water's edge, grass in the lowlands drying with
// height, rock on steep ground, snow on the high flat parts.
Color TerrainColor(const WorldMap& map, float x, float z, float h, const Vector3& n) {
    const float v = ValueNoise(x / 23.0f, z / 23.0f, 77u) * 0.6f + ValueNoise(x / 90.0f, z / 90.0f, 78u) * 0.4f;
    const float slope = 1.0f - n.y;
    Color c = Mix({0.29f, 0.47f, 0.18f, 1}, {0.40f, 0.55f, 0.22f, 1}, v);
    c = Mix(c, {0.52f, 0.53f, 0.30f, 1}, (h - 90.0f) / 90.0f);
    const Color rock = Mix({0.44f, 0.41f, 0.37f, 1}, {0.55f, 0.52f, 0.48f, 1}, v);
    c = Mix(c, rock, (slope - 0.12f) / 0.14f);
    const float snowLine = 235.0f + 25.0f * v;
    if (h > snowLine - 20)
        c = Mix(c, {0.93f, 0.94f, 0.97f, 1}, (h - snowLine + 20) / 20.0f * Mathf::Clamp01((0.45f - slope) / 0.15f));
    if (h < kWaterLevel + 2.5f) c = Mix({0.76f, 0.70f, 0.52f, 1}, c, (h - kWaterLevel - 0.8f) / 1.7f);
    if (h < kWaterLevel - 0.3f) c = Mix({0.55f, 0.50f, 0.38f, 1}, {0.36f, 0.34f, 0.27f, 1}, (kWaterLevel - h) / 5.0f);
    (void)map;
    return c;
}

void BuildTerrain(const WorldMap& map, GameObject* root) {
    const int n = kTerrainResolution;
    const float cell = map.cell();
    const std::vector<float>& hs = map.heights();
    auto H = [&](int ix, int iz) {
        ix = std::clamp(ix, 0, n - 1);
        iz = std::clamp(iz, 0, n - 1);
        return hs[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)];
    };
    const int per = (n - 1) / kChunks;
    GameObject* ground = GameObject::Create("TerrainChunks", root);
    for (int cz = 0; cz < kChunks; ++cz)
        for (int cx = 0; cx < kChunks; ++cx) {
            auto mesh = std::make_shared<Mesh>();
            const int row = per + 1;
            mesh->vertices.reserve(static_cast<size_t>(row * row));
            for (int j = 0; j <= per; ++j)
                for (int i = 0; i <= per; ++i) {
                    const int ix = cx * per + i, iz = cz * per + j;
                    const float x = -kWorldHalf + static_cast<float>(ix) * cell,
                                z = -kWorldHalf + static_cast<float>(iz) * cell;
                    const float h = H(ix, iz);
                    const Vector3 nrm =
                        Vector3{H(ix - 1, iz) - H(ix + 1, iz), 2.0f * cell, H(ix, iz - 1) - H(ix, iz + 1)}.normalized();
                    mesh->vertices.push_back({x, h, z});
                    mesh->normals.push_back(nrm);
                    mesh->colors.push_back(TerrainColor(map, x, z, h, nrm));
                }
            // Each cell split along the same diagonal as the height-field collider.
            for (int j = 0; j < per; ++j)
                for (int i = 0; i < per; ++i) {
                    const auto a = static_cast<uint32_t>(j * row + i), b = a + 1, c = a + static_cast<uint32_t>(row),
                               d = c + 1;
                    mesh->triangles.insert(mesh->triangles.end(), {a, c, b, b, c, d});
                }
            MeshObject("Terrain " + std::to_string(cx) + "," + std::to_string(cz), ground, mesh);
        }

    GameObject* terrain = GameObject::Create("Terrain", root);
    terrain->transform().setPosition({-kWorldHalf, map.minHeight(), -kWorldHalf});
    auto* tc = terrain->AddComponent<TerrainCollider>();
    tc->resolution = n;
    const float span = std::max(1.0f, map.maxHeight() - map.minHeight());
    tc->size = {kWorldSize, span, kWorldSize};
    tc->heights.resize(hs.size());
    for (size_t k = 0; k < hs.size(); ++k) tc->heights[k] = (hs[k] - map.minHeight()) / span;
}

}  // namespace rc::world
