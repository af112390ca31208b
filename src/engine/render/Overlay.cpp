/*
 * Turns GUI draw lists and UI canvases into one stream of textured quads, grouped into batches.
 * AddDrawList and AddCanvases break their input into rectangles, nine-slices and text, which all
 * end in AddRect and then AddQuad. Quads keep the order in which they were added, so later ones
 * cover earlier ones. Clear starts a new build, and batches hold pointers to the callers' texture
 * handles, so draw lists, sprites and font atlases must stay alive and in place until the batches
 * have been used.
 */
#include "engine/render/Overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"

namespace rc {

namespace {

// An exact comparison: a nearly identity matrix is still applied.
bool IsIdentity(const Matrix4x4& m) { return m == Matrix4x4::identity(); }

// Cuts rect (and the matching part of uv) at clip; false when nothing is left.
bool ClipRect(Rect& rect, Rect& uv, const Rect& clip) {
    const float x0 = std::max(rect.x, clip.x), y0 = std::max(rect.y, clip.y);
    const float x1 = std::min(rect.xMax(), clip.xMax()), y1 = std::min(rect.yMax(), clip.yMax());
    // Rectangles that merely touch count as no overlap.
    if (x1 <= x0 || y1 <= y0) return false;
    if (rect.width > 0 && rect.height > 0) {
        // Texture span per unit of rectangle, so the picture is cut rather than squeezed: a 100
        // wide rect clipped to its left 25 keeps a quarter of its uv width.
        const float du = uv.width / rect.width, dv = uv.height / rect.height;
        // uv has its origin bottom-left: the rect's top edge is the uv's top (y + height).
        const float uLeft = uv.x + (x0 - rect.x) * du;
        const float uRight = uv.x + (x1 - rect.x) * du;
        const float vTop = uv.y + uv.height - (y0 - rect.y) * dv;
        const float vBottom = uv.y + uv.height - (y1 - rect.y) * dv;
        uv = {uLeft, vBottom, uRight - uLeft, vTop - vBottom};
    }
    rect = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

}  // namespace

void OverlayBuilder::Clear(Vector2 screenSize) {
    screen_ = screenSize;
    quads_.clear();
    batches_.clear();
}

void OverlayBuilder::AddQuad(const Vector2 (&c)[4], const Rect& uv, uint32_t color, const TexturePtr* texture,
                             bool alphaBlend) {
    // A handle that holds nothing counts as no texture, so it can share a batch with plain
    // coloured quads.
    if (texture && !*texture) texture = nullptr;
    // Only the last batch may grow; joining an earlier one would change the drawing order. Handles
    // at different addresses still match when they hold the same texture.
    const bool sameBatch = !batches_.empty() && batches_.back().alphaBlend == alphaBlend &&
                           (batches_.back().texture == texture ||
                            (texture && batches_.back().texture && batches_.back().texture->get() == texture->get()));
    // Four vertices make a quad, so 12 stored vertices make this batch start at quad 3.
    if (!sameBatch) batches_.push_back({static_cast<uint32_t>(quads_.size() / 4), 0, texture, alphaBlend});
    ++batches_.back().quadCount;
    const float u0 = uv.x, u1 = uv.x + uv.width, vTop = uv.y + uv.height, vBottom = uv.y;
    // Corners run top-left, top-right, bottom-right, bottom-left; callers must pass them in that
    // order.
    quads_.push_back({c[0], {u0, vTop}, color});
    quads_.push_back({c[1], {u1, vTop}, color});
    quads_.push_back({c[2], {u1, vBottom}, color});
    quads_.push_back({c[3], {u0, vBottom}, color});
}

void OverlayBuilder::AddRect(const Rect& rectIn, const Rect& uvIn, const Color& color, const TexturePtr* texture,
                             bool alphaBlend, const Matrix4x4* matrix, const Rect* clip) {
    if (color.a <= 0.0f) return;
    Rect rect = rectIn, uv = uvIn;
    if (rect.width == 0 || rect.height == 0) return;
    // Clipping comes before the matrix, so the clip rectangle is in the same untransformed space
    // as the rect.
    if (clip && !ClipRect(rect, uv, *clip)) return;
    Vector2 c[4] = {{rect.x, rect.y}, {rect.xMax(), rect.y}, {rect.xMax(), rect.yMax()}, {rect.x, rect.yMax()}};
    if (matrix)
        for (Vector2& p : c) {
            const Vector3 t = matrix->MultiplyPoint3x4({p.x, p.y, 0});
            p = {t.x, t.y};
        }
    AddQuad(c, uv, PackColor(color), texture, alphaBlend);
}

void OverlayBuilder::AddNineSlice(const Rect& r, const RectOffset& border, const Color& color,
                                  const TexturePtr& texture, bool alphaBlend, const Matrix4x4* matrix) {
    const int tw = texture ? texture->width() : 0, th = texture ? texture->height() : 0;
    // Without borders or a texture size to measure them against, the whole picture is stretched
    // over the rect.
    if (border == RectOffset{} || tw <= 0 || th <= 0) {
        AddRect(r, {0, 0, 1, 1}, color, &texture, alphaBlend, matrix);
        return;
    }
    // Borders larger than the rectangle shrink together so the slices never overlap.
    float l = static_cast<float>(border.left), rt = static_cast<float>(border.right);
    float t = static_cast<float>(border.top), b = static_cast<float>(border.bottom);
    // With a width of 30 and borders of 20 and 40, the scale is 0.5 and they become 10 and 20,
    // leaving no middle column.
    if (l + rt > r.width && l + rt > 0) {
        const float s = r.width / (l + rt);
        l *= s, rt *= s;
    }
    if (t + b > r.height && t + b > 0) {
        const float s = r.height / (t + b);
        t *= s, b *= s;
    }
    const float xs[4] = {r.x, r.x + l, r.xMax() - rt, r.xMax()};
    const float ys[4] = {r.y, r.y + t, r.yMax() - b, r.yMax()};
    const float W = static_cast<float>(tw), H = static_cast<float>(th);
    // Uses the original borders, not the shrunk ones, so squeezed corners still show their whole
    // part of the picture.
    const float us[4] = {0, static_cast<float>(border.left) / W, 1 - static_cast<float>(border.right) / W, 1};
    // v runs bottom-up while y runs top-down.
    const float vs[4] = {1, 1 - static_cast<float>(border.top) / H, static_cast<float>(border.bottom) / H, 0};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            // A zero border or a middle squeezed to nothing leaves empty cells.
            if (cell.width <= 0 || cell.height <= 0) continue;
            // Row 0 is the top: with a texture 100 high and a top border of 10 it covers v from
            // 0.9 to 1.
            const Rect uv{us[col], vs[row + 1], us[col + 1] - us[col], vs[row] - vs[row + 1]};
            AddRect(cell, uv, color, &texture, alphaBlend, matrix);
        }
}

void OverlayBuilder::AddText(const Font& font, std::string_view text, int pixelSize, const Rect& rect,
                             TextAnchor alignment, bool wordWrap, const Color& color, const Matrix4x4* matrix,
                             const Rect* clip) {
    if (text.empty() || color.a <= 0.0f) return;
    const GlyphAtlas& atlas = font.Atlas(pixelSize);
    // Points into the font's atlas, not at a local copy, because the batch keeps this address.
    const TexturePtr* tex = &atlas.texture;
    font.Layout(text, pixelSize, rect, alignment, wordWrap, [&](const LaidGlyph& g) {
        // Glyph indices outside the atlas are skipped and the rest of the text still draws.
        if (g.glyph < 0 || static_cast<size_t>(g.glyph) >= atlas.glyphs.size()) return;
        const GlyphQuad& q = atlas.glyphs[static_cast<size_t>(g.glyph)];
        // Glyphs without pixels add no quad.
        if (q.pixelRect.width <= 0 || q.pixelRect.height <= 0) return;
        const Rect quad{g.pen.x + q.offset.x, g.pen.y + q.offset.y, q.pixelRect.width, q.pixelRect.height};
        AddRect(quad, q.uv, color, tex, true, matrix, clip);
    });
}

void OverlayBuilder::AddDrawList(const DrawList& list, int minDepth, int maxDepth) {
    for (const GUICommand& c : list.commands()) {
        // Both depth limits are inclusive; commands that pass keep their order in the list.
        if (c.depth < minDepth || c.depth > maxDepth) continue;
        // A null matrix spares AddRect the transform of each corner.
        const Matrix4x4* m = IsIdentity(c.matrix) ? nullptr : &c.matrix;
        if (c.texture) {
            if (c.kind == GUICommandKind::Texture || c.kind == GUICommandKind::TextureUV)
                AddRect(c.rect, c.uv, c.color, &c.texture, c.alphaBlend, m);
            else
                AddNineSlice(c.rect, c.border, c.color, c.texture, c.alphaBlend, m);
        }
        // Text follows the command's picture so that it lands on top, and is laid out in
        // contentRect but clipped to the full rect.
        if (!c.text.empty() && c.font)
            AddText(*c.font, c.text, c.fontSize, c.contentRect, c.alignment, c.wordWrap, c.textColor, m,
                    c.clip ? &c.rect : nullptr);
    }
}

void OverlayBuilder::AddCanvases() {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    // The list is a member that is refilled on each call, so its storage gets reused.
    canvases_.clear();
    for (ui::Canvas* canvas : ui::Canvas::all())
        if (canvas->gameObject() && canvas->gameObject()->runtime() == rt && canvas->isActiveAndEnabled())
            canvases_.push_back(canvas);
    // Insertion sort keeps tree order among equal orders without the allocation of std::stable_sort.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && canvases_[j]->sortingOrder < canvases_[j - 1]->sortingOrder; --j)
            std::swap(canvases_[j], canvases_[j - 1]);
    // Lowest sortingOrder first, so higher canvases cover lower ones.
    for (const ui::Canvas* c : canvases_) AddCanvas(*c);
}

void OverlayBuilder::AddCanvas(const ui::Canvas& canvas) {
    const float scale = canvas.ScaleFactor();
    auto visit = [&](auto& self, const GameObject& obj) -> void {
        // Returning here drops the whole subtree, not just this object.
        if (!obj.activeInHierarchy()) return;
        // A button held down shows it: its own pictures draw darker until it is let go. Looked up
        // only for objects with a picture, once.
        int held = -1;
        const auto isHeld = [&] {
            if (held < 0) {
                held = 0;
                for (const auto& c : obj.components())
                    if (auto* s = dynamic_cast<const ui::Selectable*>(c.get()); s && s->held) held = 1;
            }
            return held == 1;
        };
        for (const auto& comp : obj.components()) {
            auto* e = dynamic_cast<const ui::Element*>(comp.get());
            // A disabled element is skipped alone; its siblings and children are still visited.
            if (!e || !e->isActiveAndEnabled()) continue;
            const Rect r = e->ScreenRect();
            if (auto* img = dynamic_cast<const ui::Image*>(e)) {
                Rect rect = r, uv = img->uv;
                if (img->type == ui::Image::Type::Filled) {
                    const float f = Mathf::Clamp01(img->fillAmount);
                    rect.width *= f;
                    // Shrinks with the rect so the picture is revealed from the left: at 0.25 a
                    // 200 wide image draws its first 50 units.
                    uv.width *= f;
                }
                Color tint = img->color;
                if (isHeld()) tint = Color{tint.r * 0.7f, tint.g * 0.7f, tint.b * 0.7f, tint.a};
                AddRect(rect, uv, tint, img->sprite ? &img->sprite : nullptr, true);
            } else if (auto* text = dynamic_cast<const ui::Text*>(e)) {
                if (auto font = Font::Default(FontStyle::Normal)) {
                    // Rounded to whole pixels and never below 1: size 15 at scale 1.5 gives 22.5,
                    // which becomes 23.
                    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * scale)));
                    AddText(*font, text->text, px, r, static_cast<TextAnchor>(text->alignment), true, text->color);
                }
            } else if (auto* slider = dynamic_cast<const ui::Slider*>(e)) {
                // The bar is the middle 30% of the height: 40 high, it starts 14 down and is 12
                // thick.
                const Rect track{r.x, r.y + r.height * 0.35f, r.width, r.height * 0.3f};
                AddRect(track, {0, 0, 1, 1}, {0.1f, 0.1f, 0.1f, 0.8f}, nullptr, true);
                const float f = slider->normalizedValue();
                AddRect({track.x, track.y, track.width * f, track.height}, {0, 0, 1, 1}, {0.95f, 0.7f, 0.15f, 1},
                        nullptr, true);
                // The handle is half as wide as it is high and centred on the end of the fill, so
                // at 0 or 1 half of it sticks out past the track.
                const float hw = r.height * 0.5f;
                AddRect({r.x + r.width * f - hw * 0.5f, r.y, hw, r.height}, {0, 0, 1, 1}, Color::white(), nullptr,
                        true);
            } else if (auto* toggle = dynamic_cast<const ui::Toggle*>(e)) {
                // The box is the largest square that fits, at the top-left; the mark is inset by
                // 20% on each side.
                const float s = std::min(r.width, r.height);
                AddRect({r.x, r.y, s, s}, {0, 0, 1, 1}, {0.1f, 0.1f, 0.1f, 0.8f}, nullptr, true);
                if (toggle->isOn())
                    AddRect({r.x + s * 0.2f, r.y + s * 0.2f, s * 0.6f, s * 0.6f}, {0, 0, 1, 1},
                            {0.95f, 0.7f, 0.15f, 1}, nullptr, true);
            }
        }
        // Children come after the object's own elements, so they draw over their parent.
        for (const Transform* child : obj.transform().children()) self(self, *child->gameObject());
    };
    // The lambda receives itself as an argument because it cannot otherwise name itself to
    // recurse.
    visit(visit, *canvas.gameObject());
}

}  // namespace rc
