// What the render system hands a drawing backend each frame: culled, sorted, device-independent.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/core/Texture2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace rc {

// Colour packed as bytes r, g, b, a in memory order.
inline uint32_t PackColor(const Color& c) {
    auto q = [](float v) { return static_cast<uint32_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return q(c.r) | (q(c.g) << 8) | (q(c.b) << 16) | (q(c.a) << 24);
}

// One corner of a world-space quad the system built this frame (particles, flares, text, shadows).
struct QuadVertex {
    Vector3 position;
    Vector2 uv;  // origin bottom-left, like every texture coordinate in the engine
    uint32_t color;
};

// One draw: a mesh with its model matrix, or a run of the frame's quads (mesh == nullptr).
struct DrawItem {
    const MeshPtr* mesh = nullptr;
    Matrix4x4 model;
    Color color = Color::white();
    const TexturePtr* texture = nullptr;  // none: untextured
    Vector2 uvScale{1, 1}, uvOffset{0, 0};  // texture coordinates = uv × scale + offset
    BlendMode blend = BlendMode::Opaque;
    bool lit = true;
    bool fog = true;
    bool doubleSided = false;
    bool depthWrite = true;
    int queue = RenderQueue::Geometry;
    uint32_t firstQuad = 0, quadCount = 0;  // quads only
    float distance = 0;                     // from the camera, for sorting blended items
    uint32_t triangles() const;
};

struct FogParams {
    bool enabled = false;
    FogMode mode = FogMode::Linear;
    Color color;
    float start = 0, end = 1, density = 0;
};

struct ViewPacket {
    Rect viewport;  // pixels, origin bottom-left
    CameraClearFlags clear = CameraClearFlags::Skybox;
    Color background;
    Matrix4x4 view, projection, viewProjection;
    Vector3 cameraPosition;
    Vector3 lightDirection{0, -1, 0};  // direction the light travels
    Color lightColor = Color::black();  // colour × intensity; black without a sun
    Color ambient;
    FogParams fog;
    Color skyTop, skyHorizon, skyGround;
    // Opaque items first, then blended ones far to near, each run in queue order.
    std::span<const DrawItem> items;
    std::span<const QuadVertex> quads;  // four vertices a quad, corners in order 0-1-2, 0-2-3
};

// A 2D vertex in screen pixels, origin top-left.
struct OverlayVertex {
    Vector2 position;
    Vector2 uv;  // origin bottom-left
    uint32_t color;
};

struct OverlayBatch {
    uint32_t firstQuad = 0, quadCount = 0;
    const TexturePtr* texture = nullptr;  // none: plain colour
    bool alphaBlend = true;
};

struct OverlayPacket {
    Vector2 screenSize;
    std::span<const OverlayVertex> quads;  // four vertices a quad
    std::span<const OverlayBatch> batches;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual std::string name() const = 0;
    // Starts a frame on a drawable of this many pixels, black wherever no view paints.
    virtual void BeginFrame(int width, int height) = 0;
    virtual void DrawView(const ViewPacket& view) = 0;
    // Last in every frame, even with nothing in it.
    virtual void DrawOverlay(const OverlayPacket& overlay) = 0;
    // Copies what was drawn so far into `out` (rows top to bottom). False when there is nothing to read.
    virtual bool ReadPixels(Texture2D& out) = 0;
};

// Draws nothing: headless runs, tests and benchmarks read the render system's statistics instead.
std::unique_ptr<RenderBackend> CreateNullBackend();

}  // namespace rc
