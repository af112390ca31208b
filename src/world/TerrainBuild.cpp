#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Application.h"
#include "engine/physics/Physics.h"
#include "world/MeshBuilder.h"
#include "world/WorldBuild.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

// A side: 256 drawing chunks, small enough that the renderer culls most of the ground and draws
// each at a level of detail fitting its distance.
constexpr int kChunks = 16;
// Levels of detail: every 1st, 2nd, 4th and 8th height sample.
constexpr int kLods = 4;
// A level is used from this many metres per metre of its height error (about two pixels of
// error at 720 lines), and not before the nearest distance (doubling each level) whatever its error.
constexpr float kLodPerMetreOfError = 300.0f;
constexpr float kLodNearest = 70.0f;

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

namespace {

// The ground as drawn: chunks at several levels of detail, coloured by height and slope.
void BuildTerrainChunks(const WorldMap& map, GameObject* root) {
    const int n = kTerrainResolution;
    const float cell = map.cell();
    const std::vector<float>& hs = map.heights();
    auto H = [&](int ix, int iz) {
        ix = std::clamp(ix, 0, n - 1);
        iz = std::clamp(iz, 0, n - 1);
        return hs[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)];
    };
    auto X = [&](int ix) { return -kWorldHalf + static_cast<float>(ix) * cell; };
    auto Index = [&](int ix, int iz) {
        return static_cast<size_t>(std::clamp(iz, 0, n - 1)) * static_cast<size_t>(n) +
               static_cast<size_t>(std::clamp(ix, 0, n - 1));
    };
    std::vector<Color> colors(hs.size());
    for (int iz = 0; iz < n; ++iz)
        for (int ix = 0; ix < n; ++ix) {
            const Vector3 nrm =
                Vector3{H(ix - 1, iz) - H(ix + 1, iz), 2.0f * cell, H(ix, iz - 1) - H(ix, iz + 1)}.normalized();
            colors[Index(ix, iz)] = TerrainColor(map, X(ix), X(iz), H(ix, iz), nrm);
        }
    // The coarse grids' heights, whole-map so that neighbouring chunks of a level share their edges.
    // Each starts as the fine sample under it, then sinks by as much as any coarse cell around it
    // rises above the fine surface: the roads lie in cuttings a cell or two wide, and a coarse
    // surface over them would bury them in the distance. Over convex ground nothing moves.
    std::vector<float> coarse[kLods];
    for (int level = 1; level < kLods; ++level) {
        const int s = 1 << level, m = (n - 1) / s + 1;
        std::vector<float>& g = coarse[level];
        g.resize(static_cast<size_t>(m) * static_cast<size_t>(m));
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) g[static_cast<size_t>(j * m + i)] = H(i * s, j * s);
        std::vector<float> sink(g.size(), 0.0f);
        for (int j = 0; j + 1 < m; ++j)
            for (int i = 0; i + 1 < m; ++i) {
                const float a = g[static_cast<size_t>(j * m + i)], b = g[static_cast<size_t>(j * m + i + 1)],
                            c = g[static_cast<size_t>((j + 1) * m + i)], d = g[static_cast<size_t>((j + 1) * m + i + 1)];
                float excess = 0;
                for (int v = 0; v <= s; ++v)
                    for (int u = 0; u <= s; ++u) {
                        const float fx = static_cast<float>(u) / static_cast<float>(s),
                                    fz = static_cast<float>(v) / static_cast<float>(s);
                        // The coarse cell's two triangles split along the same diagonal as the fine ones.
                        const float h = fx + fz <= 1 ? a + (b - a) * fx + (c - a) * fz
                                                     : d + (c - d) * (1 - fx) + (b - d) * (1 - fz);
                        excess = std::max(excess, h - H(i * s + u, j * s + v));
                    }
                for (int k : {j * m + i, j * m + i + 1, (j + 1) * m + i, (j + 1) * m + i + 1})
                    sink[static_cast<size_t>(k)] = std::max(sink[static_cast<size_t>(k)], excess);
            }
        for (size_t k = 0; k < g.size(); ++k) g[k] -= sink[k];
    }
    auto Low = [&](int ix, int iz, int s) {
        if (s == 1) return H(ix, iz);
        int level = 0;
        while ((1 << level) < s) ++level;
        const int m = (n - 1) / s + 1;
        return coarse[level][static_cast<size_t>(iz / s * m + ix / s)];
    };
    const int per = (n - 1) / kChunks;
    GameObject* ground = GameObject::Create("TerrainChunks", root);
    for (int cz = 0; cz < kChunks; ++cz)
        for (int cx = 0; cx < kChunks; ++cx) {
            const int x0 = cx * per, z0 = cz * per;
            // How far a coarser grid's surface strays from the full one: the edge skirts must reach
            // past it, and the level is drawn only where that error shrinks under a pixel or two.
            float errors[kLods] = {};
            for (int level = 1; level < kLods; ++level) {
                const int s = 1 << level;
                float worst = 0;
                for (int j = 0; j <= per; ++j)
                    for (int i = 0; i <= per; ++i) {
                        const int i0 = i / s * s, j0 = j / s * s;
                        const int i1 = std::min(i0 + s, per), j1 = std::min(j0 + s, per);
                        const float fx = static_cast<float>(i - i0) / static_cast<float>(s),
                                    fz = static_cast<float>(j - j0) / static_cast<float>(s);
                        // The coarse cell's two triangles split along the same diagonal as the fine ones.
                        const float a = Low(x0 + i0, z0 + j0, s), b = Low(x0 + i1, z0 + j0, s),
                                    c = Low(x0 + i0, z0 + j1, s), d = Low(x0 + i1, z0 + j1, s);
                        const float coarse = fx + fz <= 1 ? a + (b - a) * fx + (c - a) * fz
                                                          : d + (c - d) * (1 - fx) + (b - d) * (1 - fz);
                        worst = std::max(worst, std::fabs(H(x0 + i, z0 + j) - coarse));
                    }
                errors[level] = std::max(worst, errors[level - 1]);
            }
            const float skirt = errors[kLods - 1] + 0.5f;
            auto grid = [&](int s) {
                auto mesh = std::make_shared<Mesh>();
                const int cells = per / s, row = cells + 1;
                mesh->vertices.reserve(static_cast<size_t>(row * row + 4 * row));
                for (int j = 0; j <= cells; ++j)
                    for (int i = 0; i <= cells; ++i) {
                        const int ix = x0 + i * s, iz = z0 + j * s;
                        const float h = Low(ix, iz, s);
                        const float x = X(ix), z = X(iz);
                        const Vector3 nrm = Vector3{H(ix - s, iz) - H(ix + s, iz), 2.0f * cell * static_cast<float>(s),
                                                    H(ix, iz - s) - H(ix, iz + s)}
                                                .normalized();
                        // A coarse vertex carries the mean colour of the fine ones it stands for, so
                        // that distant ground keeps its tone instead of picking single samples.
                        float r = 0, g = 0, b = 0;
                        int count = 0;
                        for (int dz = -s / 2; dz <= s / 2; ++dz)
                            for (int dx = -s / 2; dx <= s / 2; ++dx) {
                                const Color& fc = colors[Index(ix + dx, iz + dz)];
                                r += fc.r, g += fc.g, b += fc.b;
                                ++count;
                            }
                        const float inv = 1.0f / static_cast<float>(count);
                        mesh->vertices.push_back({x, h, z});
                        mesh->normals.push_back(nrm);
                        mesh->colors.push_back({r * inv, g * inv, b * inv, 1});
                    }
                // Each cell split along the same diagonal as the height-field collider.
                for (int j = 0; j < cells; ++j)
                    for (int i = 0; i < cells; ++i) {
                        const auto a = static_cast<uint32_t>(j * row + i), b = a + 1, c = a + static_cast<uint32_t>(row),
                                   d = c + 1;
                        mesh->triangles.insert(mesh->triangles.end(), {a, c, b, b, c, d});
                    }
                // Neighbouring chunks may be drawn at different levels: a curtain hanging from each
                // inner edge, both sides, covers the slits where their edges part.
                auto edge = [&](int i0, int j0, int di, int dj) {
                    const auto base = static_cast<uint32_t>(mesh->vertices.size());
                    for (int k = 0; k <= cells; ++k) {
                        const auto top = static_cast<uint32_t>((j0 + dj * k) * row + i0 + di * k);
                        mesh->vertices.push_back(mesh->vertices[top] - Vector3{0, skirt, 0});
                        mesh->normals.push_back(mesh->normals[top]);
                        mesh->colors.push_back(mesh->colors[top]);
                    }
                    for (int k = 0; k < cells; ++k) {
                        const auto t0 = static_cast<uint32_t>((j0 + dj * k) * row + i0 + di * k);
                        const auto t1 = static_cast<uint32_t>((j0 + dj * (k + 1)) * row + i0 + di * (k + 1));
                        const auto b0 = base + static_cast<uint32_t>(k), b1 = b0 + 1;
                        mesh->triangles.insert(mesh->triangles.end(), {t0, b0, t1, t1, b0, b1, t0, t1, b0, t1, b1, b0});
                    }
                };
                if (cz > 0) edge(0, 0, 1, 0);
                if (cz < kChunks - 1) edge(0, cells, 1, 0);
                if (cx > 0) edge(0, 0, 0, 1);
                if (cx < kChunks - 1) edge(cells, 0, 0, 1);
                return mesh;
            };
            GameObject* chunk = MeshObject("Terrain " + std::to_string(cx) + "," + std::to_string(cz), ground, grid(1));
            auto* filter = chunk->GetComponent<MeshFilter>();
            for (int level = 1; level < kLods; ++level)
                filter->lods.push_back({std::max(kLodNearest * static_cast<float>(1 << (level - 1)),
                                                 errors[level] * kLodPerMetreOfError),
                                        grid(1 << level)});
        }
}

// Headless nothing is drawn: the chunks are there, so the scene has the same objects, but empty.
void PlaceEmptyChunks(GameObject* root) {
    GameObject* ground = GameObject::Create("TerrainChunks", root);
    const auto none = std::make_shared<Mesh>();
    for (int cz = 0; cz < kChunks; ++cz)
        for (int cx = 0; cx < kChunks; ++cx)
            MeshObject("Terrain " + std::to_string(cx) + "," + std::to_string(cz), ground, none);
}

}  // namespace

void BuildTerrain(const WorldMap& map, GameObject* root) {
    if (Application::isBatchMode) PlaceEmptyChunks(root);
    else BuildTerrainChunks(map, root);
    const int n = kTerrainResolution;
    const std::vector<float>& hs = map.heights();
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
