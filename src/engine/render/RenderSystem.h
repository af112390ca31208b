// The renderer: culls and sorts what the cameras see, builds the GUI overlay, and hands both to a backend.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/gui/Font.h"
#include "engine/gui/GUISystem.h"
#include "engine/core/Texture2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderBackend.h"

namespace rc {

class DrawList;

// What one frame drew. Counted from what is submitted, so every backend reports the same numbers.
struct RenderStats {
    int cameras = 0;
    int visibleObjects = 0;  // mesh renderers drawn (summed over cameras)
    int culledObjects = 0;   // mesh renderers skipped by mask, distance or frustum
    int drawCalls = 0;       // everything, overlay included
    int64_t triangles = 0;
    int particles = 0;
    int overlayDrawCalls = 0;
    int overlayQuads = 0;
};

class RenderSystem : public RuntimeSystem {
public:
    // Without a backend the system uses the null one.
    explicit RenderSystem(std::unique_ptr<RenderBackend> backend = nullptr);
    ~RenderSystem() override;

    RenderBackend& backend() { return *backend_; }

    // When true the system runs the immediate-mode GUI pass itself: GUI::BeginFrame (with the
    // pointer and touches from Input) in BeginGUI, GUI::EndFrame in EndGUI. Turn it off when
    // another system drives the GUI; the overlay then draws whatever GUI::LastFrame holds.
    bool driveGUI = true;
    // Draw the retained interface (ui::Canvas trees) over the GUI.
    bool drawCanvases = true;

    void Render() override;
    void BeginGUI() override;
    void BeforeComponentGUI() override;
    void EndGUI() override;

    // One whole frame outside a Runtime: the 3D views, then the overlay of `gui`.
    void RenderFrame(const DrawList* gui);

    // Statistics of the last frame.
    const RenderStats& stats() const { return stats_; }
    // Those of the system that drew most recently (zeros when none is alive), for reports made far
    // from whoever owns the system.
    static RenderStats LastFrameStats();

    // The framebuffer as it is now (call after a frame). False with the null backend.
    bool ReadPixels(Texture2D& out) { return backend_->ReadPixels(out); }

    // Items of the last view built (the last camera's), for tests and tools.
    std::span<const DrawItem> lastItems() const { return items_; }
    std::span<const QuadVertex> lastQuads() const { return quads_; }
    const OverlayBuilder& overlay() const { return overlay_; }

private:
    void BeginBackendFrame();
    void DrawCamera(Camera& cam);
    void CollectMeshes(const Camera& cam, const Matrix4x4& viewProj, const Vector3& camPos);
    void CollectQuads(const Camera& cam, const Vector3& camPos);
    void DrawOverlay(const DrawList* gui);
    void NotifyVisibilityChanges();

    std::unique_ptr<RenderBackend> backend_;
    RenderStats stats_;
    bool frameOpen_ = false;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> visibilityChanged_;
    std::vector<DrawItem> items_;
    std::vector<QuadVertex> quads_;
    std::vector<LaidGlyph> glyphs_;  // one text mesh's layout, reused by its outline passes
    OverlayBuilder overlay_;
    TexturePtr softDot_, blob_, flare_;
    GUISystem gui_;  // the GUI pass, when this system drives it
};

}  // namespace rc
