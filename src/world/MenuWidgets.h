// Small builders for the menu and garage screens: panels, labels, buttons, toggles, pictures.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/ui/UI.h"

namespace rc::world::widgets {

// A canvas root on the 800 x 480 reference screen.
GameObject* CanvasRoot(const std::string& name, int sortingOrder = 0);
// A group that shows and hides together; `tint` with alpha 0 draws nothing.
GameObject* Panel(const std::string& name, GameObject* parent, const Rect& rect = {0, 0, 800, 480},
                  const Color& tint = Color::clear());
ui::Text* Label(const std::string& name, GameObject* parent, const Rect& rect, const std::string& text,
                int fontSize = 20, ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter,
                const Color& color = Color::white());
// A button drawn as a filled box with its caption; the object carries the name scripts click.
ui::Button* Button(const std::string& name, GameObject* parent, const Rect& rect, const std::string& caption,
                   std::function<void()> onClick, const Color& fill = {0.12f, 0.16f, 0.22f, 0.9f});
ui::Toggle* Toggle(const std::string& name, GameObject* parent, const Rect& rect, const std::string& caption,
                   std::function<void(bool)> onChange);
ui::Image* Picture(const std::string& name, GameObject* parent, const Rect& rect, const TexturePtr& sprite,
                   const Color& tint = Color::white());

// Lays an 800 x 480 layout out on any screen. The canvas keeps the reference height (or width) on
// screen, so a screen of another shape has room to spare on one side: `backdrops` are stretched
// over the whole screen and `pages` are moved to its middle, by the room they would leave. Put it
// on the canvas root; it follows resizes. Each element's rect at the first layout is its place on
// the reference screen.
class FitToScreen : public Component {
public:
    std::vector<Ref<ui::Element>> backdrops, pages;

    void Awake() override { Layout(); }
    void Update() override;
    // Applies the layout for the current screen now.
    void Layout();

private:
    std::vector<Rect> pageRects_;  // each page's reference rect, in the order of `pages`
    int width_ = 0, height_ = 0;
};

// A vertical gradient picture, for backgrounds made without image files.
TexturePtr Gradient(const Color& top, const Color& bottom, int height = 64);
// A filled disc on a transparent square, for page dots.
TexturePtr Dot(const Color& colour, int size = 32);

}  // namespace rc::world::widgets
