/*
 * Turns mouse and touch events into presses on selectables, one slot per pointer. Down records the
 * target and marks it held; Up activates it only if the pointer is still over the same one.
 */
#include "engine/ui/UIInput.h"

#include "engine/core/Application.h"
#include "engine/input/Input.h"

namespace rc::ui {

UIInputSystem::Press* UIInputSystem::Slot(int id, bool create) {
    for (Press& p : presses_)
        if (p.id == id) return &p;
    if (!create) return nullptr;
    // Id -2 marks a free slot; with none left the press is ignored.
    for (Press& p : presses_)
        if (p.id == -2) {
            p.id = id;
            return &p;
        }
    return nullptr;
}

void UIInputSystem::Down(int id, Vector2 p) {
    Selectable* hit = UISystem::HitTest(p);
    if (!hit) return;
    if (Press* slot = Slot(id, true)) {
        slot->target = Ref<Selectable>(hit);
        hit->held = true;
    }
}

void UIInputSystem::Release(Press& slot) {
    Selectable* target = slot.target.get();
    // Cleared before the scan below, so this slot does not count as another holder.
    slot = Press{};
    if (!target) return;
    for (const Press& other : presses_)
        if (other.target.get() == target) return;  // another finger still holds it
    target->held = false;
}

void UIInputSystem::Up(int id, Vector2 p) {
    Press* slot = Slot(id, false);
    if (!slot) return;
    // Read before Release, which resets the slot.
    Selectable* pressed = slot->target.get();
    Release(*slot);
    Selectable* hit = UISystem::HitTest(p);
    if (hit && hit == pressed) UISystem::Activate(*hit, p);
}

void UIInputSystem::BeginFrame(float) {
    const float h = static_cast<float>(Screen::height);
    const Vector2 m = Input::mousePosition();
    // Input positions grow upwards while hit tests use a top-left origin: at height 480, y 470
    // becomes 10.
    const Vector2 mouse{m.x, h - m.y};
    if (Input::GetMouseButtonDown(0)) Down(-1, mouse);
    if (Input::GetMouseButtonUp(0)) Up(-1, mouse);
    for (const Touch& t : Input::touches()) {
        const Vector2 p{t.position.x, h - t.position.y};
        if (t.phase == TouchPhase::Began) Down(t.fingerId, p);
        if (t.phase == TouchPhase::Ended) Up(t.fingerId, p);
        // A canceled touch lets go without activating anything.
        if (t.phase == TouchPhase::Canceled)
            if (Press* slot = Slot(t.fingerId, false)) Release(*slot);
    }
}

}  // namespace rc::ui
