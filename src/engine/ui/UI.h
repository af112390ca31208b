// Retained-mode interface: canvases of panels, texts, images, buttons, sliders and toggles that
// live in the object tree (shown and hidden with their objects) and are hit-tested by pointer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"
#include "nlohmann/json_fwd.hpp"

namespace rc::ui {

class Canvas;

// A handler list, as a button's onClick.
template <class... Args>
class Event {
public:
    void AddListener(std::function<void(Args...)> fn) { handlers_.push_back(std::move(fn)); }
    void RemoveAllListeners() { handlers_.clear(); }
    void Invoke(Args... args) const {
        // Copy: a handler may add or clear handlers.
        auto handlers = handlers_;
        for (auto& h : handlers) h(args...);
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<std::function<void(Args...)>> handlers_;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Anything placed on a canvas. `rect` is in the canvas's reference units (top-left origin),
// relative to the nearest parent element.
class Element : public Component {
public:
    Rect rect{0, 0, 100, 30};
    // Canvas-space rectangle in screen pixels (top-left origin).
    Rect ScreenRect() const;
    Canvas* canvas() const;
    bool Visible() const { return isActiveAndEnabled(); }
};

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;
    // Every canvas that exists, in the order they were made (the order the runtime attached them),
    // so the overlay finds them without testing the type of every component of the scene.
    static const std::vector<Canvas*>& all();

    Vector2 referenceResolution{800, 480};
    int sortingOrder = 0;
    // Pixels per reference unit: the canvas keeps its short side at the reference height on wide screens.
    float ScaleFactor() const;
};

class Text : public Element {
public:
    std::string text;
    int fontSize = 20;
    Color color = Color::white();
    TextAnchor alignment = TextAnchor::MiddleCenter;
};

class Image : public Element {
public:
    enum class Type { Simple, Filled };
    TexturePtr sprite;
    Rect uv{0, 0, 1, 1};
    Color color = Color::white();
    Type type = Type::Simple;
    float fillAmount = 1.0f;
};

class Selectable : public Element {
public:
    bool interactable = true;
    // A finger or the mouse is down on it now (kept by the input system); drawn darker.
    bool held = false;
};

class Button : public Selectable {
public:
    Event<> onClick;
    // Presses the button as a pointer would: only when it is visible and interactable.
    bool Press();
};

class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    float value() const { return value_; }
    void setValue(float v);
    // Sets the value without notifying, as content code does when it loads a setting.
    void SetValueWithoutNotify(float v);
    float normalizedValue() const { return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f; }

private:
    float Clamp(float v) const;
    float value_ = 0;
};

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

private:
    bool isOn_ = false;
};

// Pointer routing and lookups over every canvas of the current runtime.
struct UISystem {
    // A press-and-release at a screen point (pixels, top-left origin) on the topmost visible
    // interactable selectable under it. Returns whether something took it.
    static bool PointerClick(Vector2 screenPoint);
    // The topmost visible interactable selectable under a screen point (top-left origin), or null.
    static Selectable* HitTest(Vector2 screenPoint);
    // What a click at screenPoint does to that selectable (press, flip, set the slider's value).
    static bool Activate(Selectable& target, Vector2 screenPoint);
    // The visible button on the named object (or its first descendant button), for scripts.
    static Button* FindButton(std::string_view objectName);
    // Every visible text, in tree order, for state dumps.
    static nlohmann::json VisibleTexts();
};

}  // namespace rc::ui
