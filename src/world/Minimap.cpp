/*
 * Paints a top-down map of the world into a texture, the first time its pixels are wanted. Ground
 * goes down first, then buildings, then roads, each overwriting what lies beneath, so the order of
 * the passes decides what stays visible. Two small conversions link pixels and world points, and
 * both must agree with WorldLayout::WorldToMapUV or the layers would drift apart.
 */
#include "world/Minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Resources.h"
#include "world/TownPlan.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"

namespace rc::world {

// Defined in another source file, so the signature and namespace must match that definition or the
// link fails.
Color TerrainColor(const WorldMap& map, float x, float z, float h, const Vector3& n);

namespace {

void PaintMinimap(Texture2D& tex, int size) {
    const WorldMap& map = WorldMap::Get();
    const float unitsPerPixel = kWorldSize / static_cast<float>(size);
    // Pixel (col, row), rows top to bottom, shows the world point at texture coordinates
    // u = (col + 0.5) / size, v = 1 - (row + 0.5) / size.
    auto world = [&](float col, float row, float& x, float& z) {
        // Both axes are mirrored: x falls to the right and z grows downwards. With 1024 pixels
        // over 3400 units, pixel (0, 0) is x 1698.3, z -1698.3.
        const float u = (col + 0.5f) / static_cast<float>(size), v = 1.0f - (row + 0.5f) / static_cast<float>(size);
        x = (0.5f - u) * kWorldSize;
        z = (0.5f - v) * kWorldSize;
    };
    // The way back, from world to pixel. The result may lie outside the picture, so callers have
    // to clip it; floor sends a point just past the edge to -1, where a plain cast would give 0.
    auto pixel = [&](float x, float z, int& col, int& row) {
        const Vector2 uv = WorldLayout::WorldToMapUV(x, z);
        col = static_cast<int>(std::floor(uv.x * static_cast<float>(size)));
        row = static_cast<int>(std::floor((1.0f - uv.y) * static_cast<float>(size)));
    };
    const Vector3 sun = Vector3{-0.5f, 0.8f, -0.35f}.normalized();
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            float x, z;
            world(static_cast<float>(col), static_cast<float>(row), x, z);
            const float h = map.TerrainHeight(x, z);
            const Vector3 n = map.TerrainNormal(x, z);
            Color c = TerrainColor(map, x, z, h, n);
            // Flat ground gets about 1.03, a slope facing the sun 1.15, and slopes turned away
            // stop at 0.5 so they don't go black.
            const float light = Mathf::Clamp(0.55f + 0.6f * Vector3::Dot(n, sun), 0.5f, 1.2f);
            c = {c.r * light, c.g * light, c.b * light, 1};
            if (h < kWaterLevel - 0.15f) c = {0.20f, 0.42f, 0.62f, 1};
            tex.SetPixel(col, row, c);
        }
    auto fillRect = [&](float minX, float maxX, float minZ, float maxZ, const Color& c) {
        int c0, r0, c1, r1;
        pixel(maxX, maxZ, c0, r0);
        pixel(minX, minZ, c1, r1);
        // The corners may come in either order, as the axes are mirrored. Both ends are included,
        // so a tiny building still fills one pixel, and one wholly outside gives an empty loop.
        for (int r = std::max(0, std::min(r0, r1)); r <= std::min(size - 1, std::max(r0, r1)); ++r)
            for (int cc = std::max(0, std::min(c0, c1)); cc <= std::min(size - 1, std::max(c0, c1)); ++cc)
                tex.SetPixel(cc, r, c);
    };
    for (const BuildingSpec& b : TownPlan())
        fillRect(b.center.x - b.size.x * 0.5f, b.center.x + b.size.x * 0.5f, b.center.z - b.size.z * 0.5f,
                 b.center.z + b.size.z * 0.5f, {0.62f, 0.58f, 0.55f, 1});
    for (const BuildingSpec& b : OutOfTownBuildings())
        fillRect(b.center.x - b.size.x * 0.5f, b.center.x + b.size.x * 0.5f, b.center.z - b.size.z * 0.5f,
                 b.center.z + b.size.z * 0.5f, {0.70f, 0.45f, 0.35f, 1});
    // Roads as discs along their centre lines, at least a pixel and a half across.
    for (const Road& road : map.roads()) {
        const Color col = road.kind == RoadKind::Dirt      ? Color{0.55f, 0.42f, 0.28f, 1}
                          : road.kind == RoadKind::Highway ? Color{0.95f, 0.85f, 0.45f, 1}
                                                           : Color{0.25f, 0.25f, 0.27f, 1};
        // In pixels. At 1024 a pixel covers 3.32 units, so a half-width below about 4 is raised to
        // 1.2, which paints a plus of five pixels.
        const float radius = std::max(1.2f, road.halfWidth / unitsPerPixel);
        for (const RoadSample& s : road.samples) {
            int pc, pr;
            pixel(s.position.x, s.position.z, pc, pr);
            const int ri = static_cast<int>(std::ceil(radius));
            for (int dr = -ri; dr <= ri; ++dr)
                for (int dc = -ri; dc <= ri; ++dc) {
                    if (static_cast<float>(dr * dr + dc * dc) > radius * radius) continue;
                    const int c = pc + dc, r = pr + dr;
                    if (c >= 0 && r >= 0 && c < size && r < size) tex.SetPixel(c, r, col);
                }
        }
    }
}

}  // namespace

std::shared_ptr<Texture2D> MakeMinimap(int size) {
    // The size is captured by value, because the painting runs after this function has returned.
    auto tex = std::make_shared<Texture2D>(size, size, "img/minimap");
    // A million pixels of terrain: painted when first looked at, which a headless run never does.
    tex->PaintLater([size](Texture2D& t) { PaintMinimap(t, size); });
    return tex;
}

void RegisterMinimap() {
    Resources::RegisterAsset<Texture2D>("img/minimap", [] { return MakeMinimap(); });
}

}  // namespace rc::world
