// Turns the GUI draw list and the retained interface into batched screen-space quads.
#pragma once

#include <climits>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"
#include "engine/gui/DrawList.h"
#include "engine/gui/Font.h"
#include "engine/render/RenderBackend.h"

namespace rc {

namespace ui {
class Canvas;
}

// Quads are kept in submission order; neighbours with the same texture and blending share a batch,
// so a screen of text from one atlas is a single draw call.
class OverlayBuilder {
public:
    void Clear(Vector2 screenSize);

    // The commands of a GUI pass whose depth lies in [minDepth, maxDepth], in the list's order
    // (already sorted by depth).
    void AddDrawList(const DrawList& list, int minDepth = INT_MIN, int maxDepth = INT_MAX);
    // Every visible canvas of the current runtime, in increasing sortingOrder, elements in tree order.
    void AddCanvases();

    // A rectangle in GUI space (origin top-left), cut at `clip` when given, then placed by `matrix`.
    void AddRect(const Rect& rect, const Rect& uv, const Color& color, const TexturePtr* texture, bool alphaBlend,
                 const Matrix4x4* matrix = nullptr, const Rect* clip = nullptr);
    // A background drawn in nine slices: `border` (texture pixels) keeps its size, the middle stretches.
    void AddNineSlice(const Rect& rect, const RectOffset& border, const Color& color, const TexturePtr& texture,
                      bool alphaBlend, const Matrix4x4* matrix);
    // Text laid out exactly as Font::Layout places it (what the GUI measured is what is drawn).
    void AddText(const Font& font, std::string_view text, int pixelSize, const Rect& rect, TextAnchor alignment,
                 bool wordWrap, const Color& color, const Matrix4x4* matrix = nullptr, const Rect* clip = nullptr);

    OverlayPacket packet() const { return {screen_, quads_, batches_}; }
    std::span<const OverlayVertex> quads() const { return quads_; }
    std::span<const OverlayBatch> batches() const { return batches_; }

private:
    void AddQuad(const Vector2 (&corners)[4], const Rect& uv, uint32_t color, const TexturePtr* texture,
                 bool alphaBlend);
    void AddCanvas(const ui::Canvas& canvas);

    Vector2 screen_;
    std::vector<OverlayVertex> quads_;
    std::vector<OverlayBatch> batches_;
    std::vector<const ui::Canvas*> canvases_;
};

}  // namespace rc
