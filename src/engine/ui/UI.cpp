/*
 * Keeps the registry of live canvases, lays elements out in screen pixels and turns a pointer
 * position into a press, flip or slider change. A click runs through HitTest, which picks one
 * selectable, and then Activate, which calls that control's own setter or Press. Those setters
 * store the new state before they notify, so a handler that reads the control back sees the new
 * value.
 */
#include "engine/ui/UI.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace rc::ui {

namespace {
std::vector<Canvas*>& Canvases() {
    // Built on first call, so a canvas constructed during static initialization still finds a
    // usable list.
    static std::vector<Canvas*> v;
    return v;
}
}  // namespace

Canvas::Canvas() { Canvases().push_back(this); }

Canvas::~Canvas() {
    auto& v = Canvases();
    v.erase(std::find(v.begin(), v.end(), this));
}

const std::vector<Canvas*>& Canvas::all() { return Canvases(); }

float Canvas::ScaleFactor() const {
    float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.0f;
    // The smaller ratio makes the whole reference area fit: 1600x480 against 800x480 gives min(2,
    // 1) = 1.
    return std::min(w / referenceResolution.x, h / referenceResolution.y);
}

Canvas* Element::canvas() const { return GetComponentInParent<Canvas>(); }

Rect Element::ScreenRect() const {
    // Sum the offsets of the enclosing elements, then scale from reference units to pixels.
    float x = rect.x, y = rect.y;
    // Parents without an Element add nothing but the walk goes on past them to the root.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* e = t->gameObject()->GetComponent<Element>()) {
            x += e->rect.x;
            y += e->rect.y;
        }
    Canvas* c = canvas();
    float s = c ? c->ScaleFactor() : 1.0f;
    return {x * s, y * s, rect.width * s, rect.height * s};
}

bool Button::Press() {
    if (!interactable || !Visible()) return false;
    onClick.Invoke();
    return true;
}

float Slider::Clamp(float v) const {
    // The bounds are ordered first because std::clamp requires low <= high, so a slider with
    // minValue above maxValue still works.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) {
    v = Clamp(v);
    // Compared after clamping, so pushing further past an end that is already reached does not
    // notify again.
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Invoke(on);
}

namespace {
template <class F>
void ForEachVisible(F&& f) {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    rt->ForEachComponent([&](Component& c) {
        if (auto* e = dynamic_cast<Element*>(&c); e && e->Visible()) f(*e);
    });
}
}  // namespace

Selectable* UISystem::HitTest(Vector2 p) {
    Selectable* best = nullptr;
    int bestOrder = -1 << 30;
    ForEachVisible([&](Element& e) {
        auto* s = dynamic_cast<Selectable*>(&e);
        if (!s || !s->interactable || !e.ScreenRect().Contains(p)) return;
        Canvas* c = e.canvas();
        int order = c ? c->sortingOrder : 0;
        // On equal order the later visited element wins; a higher sortingOrder beats it whatever
        // the visiting order.
        if (order >= bestOrder) {  // later elements draw on top within a canvas
            best = s;
            bestOrder = order;
        }
    });
    return best;
}

// Toggles and sliders are changed without checking interactable or visibility, so callers pass a
// target that HitTest has already filtered; only Press checks for itself.
bool UISystem::Activate(Selectable& target, Vector2 p) {
    if (auto* b = dynamic_cast<Button*>(&target)) return b->Press();
    if (auto* t = dynamic_cast<Toggle*>(&target)) {
        t->setIsOn(!t->isOn());
        return true;
    }
    if (auto* sl = dynamic_cast<Slider*>(&target)) {
        Rect r = sl->ScreenRect();
        // With x 100, width 200 and a click at 150, f is 0.25; a 0 to 10 range gives 2.5, which
        // wholeNumbers rounds to 3.
        float f = r.width > 0 ? (p.x - r.x) / r.width : 0.0f;
        sl->setValue(sl->minValue + f * (sl->maxValue - sl->minValue));
        return true;
    }
    return false;
}

bool UISystem::PointerClick(Vector2 p) {
    Selectable* best = HitTest(p);
    return best && Activate(*best, p);
}

Button* UISystem::FindButton(std::string_view objectName) {
    GameObject* go = GameObject::Find(objectName);
    if (!go) return nullptr;
    auto* b = go->GetComponentInChildren<Button>();
    return b && b->Visible() ? b : nullptr;
}

nlohmann::json UISystem::VisibleTexts() {
    nlohmann::json out = nlohmann::json::array();
    ForEachVisible([&](Element& e) {
        if (auto* t = dynamic_cast<Text*>(&e)) out.push_back({{"object", t->gameObject()->name()}, {"text", t->text}});
    });
    return out;
}

}  // namespace rc::ui
