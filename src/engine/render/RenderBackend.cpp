/*
 * Counts the triangles of a draw and supplies a backend whose drawing calls do nothing.
 */
#include "engine/render/RenderBackend.h"

namespace rc {

uint32_t DrawItem::triangles() const {
    // A set pointer to an empty handle counts as zero and does not fall through to the quads.
    if (mesh) return *mesh ? static_cast<uint32_t>((*mesh)->triangleCount()) : 0;
    return quadCount * 2;
}

namespace {

class NullBackend final : public RenderBackend {
public:
    std::string name() const override { return "null"; }
    void BeginFrame(int, int) override {}
    void DrawView(const ViewPacket&) override {}
    void DrawOverlay(const OverlayPacket&) override {}
    bool ReadPixels(Texture2D&) override { return false; }
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace rc
