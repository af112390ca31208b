/*
 * Creates menu elements as objects with their UI components set up, fits a reference layout to the
 * real screen, and paints small textures in memory. The builders attach each element to the given
 * parent and return a pointer for further wiring. A child's rect counts from its parent's corner,
 * which lets a caption sit at 0, 0 in its button and lets FitToScreen move a page by changing one
 * rect.
 */
#include "world/MenuWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"

namespace rc::world::widgets {

GameObject* CanvasRoot(const std::string& name, int sortingOrder) {
    GameObject* obj = GameObject::Create(name);
    obj->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
    return obj;
}

GameObject* Panel(const std::string& name, GameObject* parent, const Rect& rect, const Color& tint) {
    GameObject* obj = GameObject::Create(name, parent);
    auto* img = obj->AddComponent<ui::Image>();
    img->rect = rect;
    img->color = tint;
    return obj;
}

ui::Text* Label(const std::string& name, GameObject* parent, const Rect& rect, const std::string& text, int fontSize,
                ui::TextAnchor alignment, const Color& color) {
    GameObject* obj = GameObject::Create(name, parent);
    auto* t = obj->AddComponent<ui::Text>();
    t->rect = rect;
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = color;
    return t;
}

ui::Button* Button(const std::string& name, GameObject* parent, const Rect& rect, const std::string& caption,
                   std::function<void()> onClick, const Color& fill) {
    GameObject* obj = Panel(name, parent, rect, fill);
    auto* b = obj->AddComponent<ui::Button>();
    b->rect = rect;  // beside its own image, same place
    b->onClick.AddListener(std::move(onClick));
    // The caption is a child named after the button with "Text" added, and it fills the button's
    // box. An empty caption creates no child.
    if (!caption.empty()) Label(name + "Text", obj, {0, 0, rect.width, rect.height}, caption, 20);
    return b;
}

ui::Toggle* Toggle(const std::string& name, GameObject* parent, const Rect& rect, const std::string& caption,
                   std::function<void(bool)> onChange) {
    GameObject* obj = GameObject::Create(name, parent);
    auto* t = obj->AddComponent<ui::Toggle>();
    t->rect = rect;
    t->onValueChanged.AddListener(std::move(onChange));
    // The caption starts 10 units after a box taken to be square: a 40 x 40 toggle has its text at
    // x 50.
    Label(name + "Text", obj, {rect.height + 10, 0, 300, rect.height}, caption, 20,
          ui::TextAnchor::MiddleLeft);
    return t;
}

ui::Image* Picture(const std::string& name, GameObject* parent, const Rect& rect, const TexturePtr& sprite,
                   const Color& tint) {
    GameObject* obj = GameObject::Create(name, parent);
    auto* img = obj->AddComponent<ui::Image>();
    img->rect = rect;
    img->sprite = sprite;
    img->color = tint;
    return img;
}

void FitToScreen::Update() {
    if (Screen::width != width_ || Screen::height != height_) Layout();
}

void FitToScreen::Layout() {
    // Stored before the early return, so a layout that can't be done isn't tried again until the
    // size changes.
    width_ = Screen::width;
    height_ = Screen::height;
    const ui::Canvas* canvas = GetComponent<ui::Canvas>();
    if (!canvas || width_ <= 0 || height_ <= 0) return;
    const float scale = canvas->ScaleFactor();
    const Vector2 ref = canvas->referenceResolution;
    // The screen in reference units, and the room beyond the reference layout on each side.
    const float w = static_cast<float>(width_) / scale, h = static_cast<float>(height_) / scale;
    // At scale 1.5, a 1600 x 720 screen is 1066.7 x 480 units, so dx is 133.3 and dy 0. The lower
    // limit of 0 keeps pages from moving off the top or left.
    const float dx = std::max(0.0f, (w - ref.x) / 2), dy = std::max(0.0f, (h - ref.y) / 2);
    for (const Ref<ui::Element>& b : backdrops)
        if (ui::Element* e = b.get()) e->rect = Rect{0, 0, std::max(w, ref.x), std::max(h, ref.y)};
    // Pages added since the last layout keep the rect they were built with as their reference.
    while (pageRects_.size() < pages.size()) {
        // Rects are matched to pages by index, so pages may only be appended, not removed or
        // reordered. An empty reference still gets an entry to keep the two lists in step.
        const ui::Element* e = pages[pageRects_.size()].get();
        pageRects_.push_back(e ? e->rect : Rect{});
    }
    // Always offset from the stored rect, not the current one, so repeated resizes don't add up.
    for (size_t i = 0; i < pages.size(); ++i)
        if (ui::Element* e = pages[i].get())
            e->rect = Rect{pageRects_[i].x + dx, pageRects_[i].y + dy, pageRects_[i].width, pageRects_[i].height};
}

// The colour changes only down the rows, so two columns are enough. Row 0 is exactly `top` and the
// last row exactly `bottom`; the height must be at least 2, as it is divided by height - 1.
TexturePtr Gradient(const Color& top, const Color& bottom, int height) {
    auto tex = std::make_shared<Texture2D>(2, height, "gradient");
    for (int y = 0; y < height; ++y) {
        const Color c = Color::Lerp(top, bottom, static_cast<float>(y) / static_cast<float>(height - 1));
        tex->SetPixel(0, y, c);
        tex->SetPixel(1, y, c);
    }
    return tex;
}

TexturePtr Dot(const Color& colour, int size) {
    auto tex = std::make_shared<Texture2D>(size, size, "dot");
    const float c = static_cast<float>(size - 1) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the centre as a share of the radius. At size 32 the centre is 15.5:
            // pixel (0, 0) gives 1.41 and stays clear, (1, 15) gives 0.94 and is filled.
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / c;
            tex->SetPixel(x, y, d <= 1.0f ? colour : Color::clear());
        }
    return tex;
}

}  // namespace rc::world::widgets
