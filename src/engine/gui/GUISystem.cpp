/*
 * Copies the frame's pointer and touches out of Input into a GUIInput, flipping y on the way, and
 * hands it to GUI together with the screen size.
 */
#include "engine/gui/GUISystem.h"

#include "engine/core/Application.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"

namespace rc {

namespace {

GUIInput::Phase ToGUIPhase(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return GUIInput::Phase::Began;
        case TouchPhase::Moved: return GUIInput::Phase::Moved;
        case TouchPhase::Stationary: return GUIInput::Phase::Stationary;
        case TouchPhase::Ended: return GUIInput::Phase::Ended;
        case TouchPhase::Canceled: return GUIInput::Phase::Canceled;
    }
    // Reached only when p holds a value outside the named phases; such a touch counts as
    // cancelled.
    return GUIInput::Phase::Canceled;
}

}  // namespace

void GUISystem::BeginGUI() {
    const float h = static_cast<float>(Screen::height);
    GUIInput in;
    const Vector2 mouse = Input::mousePosition();
    // Input measures y up from the bottom: at height 600 a mouse y of 100 becomes 500.
    in.position = Vector2{mouse.x, h - mouse.y};
    in.pressed = Input::GetMouseButtonDown(0);
    in.released = Input::GetMouseButtonUp(0);
    in.held = Input::GetMouseButton(0);
    for (const Touch& t : Input::touches())
        in.AddTouch(t.fingerId, Vector2{t.position.x, h - t.position.y}, ToGUIPhase(t.phase));
    GUI::BeginFrame(in, Vector2{static_cast<float>(Screen::width), h});
}

void GUISystem::BeforeComponentGUI() { GUI::ResetState(); }

void GUISystem::EndGUI() { GUI::EndFrame(); }

}  // namespace rc
