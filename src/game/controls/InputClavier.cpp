/*
 * Drives a PlayerMove from axes, mouse, keys and a gamepad stick. Each UpdateMe passes on throttle
 * and steering, then lets a click do one thing, with closing the map before opening it and opening
 * it before a look-around drag, and ends with the brake and DesktopShortcuts. The click zones are
 * those of the touch widgets found in StartMe; when one is not found, its clicks do nothing.
 */
#include "game/controls/InputClavier.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/controls/GuiButtonRect.h"
#include "game/controls/GuiPad.h"
#include "game/vehicle/PlayerMove.h"

namespace rc {

void InputClavier::StartMe() {
    if (GameObject* o = GameObject::Find("CenterPad")) padCenterPad = o->GetComponent<GuiPad>();
    if (GameObject* o = GameObject::Find("MapButton")) buttonMap = o->GetComponent<GuiButtonRect>();
}

void InputClavier::UpdateMe(PlayerMove& move) {
    move.Forward(Input::GetAxis("Vertical"));
    move.Turn(Input::GetAxis("Horizontal"));

    const Vector2 mouse = Input::mousePosition();
    // With the map open by a click, the next click anywhere only closes it and cannot also start a
    // drag.
    if (Input::GetMouseButtonDown(0) && goingMap) {
        move.ShowMap(false);
        goingMap = false;
    } else {
        const GuiButtonRect* map = buttonMap.get();
        const GuiPad* center = padCenterPad.get();
        if (Input::GetMouseButtonDown(0) && map && map->touchZone.Contains(mouse)) {
            move.ShowMap(true);
            goingMap = true;
        } else {
            if (Input::GetMouseButtonDown(0) && center && center->touchZone.Contains(mouse)) {
                // Both start at the mouse, so the first step of the drag turns the view by 0.
                demiTourOldX = previousX = mouse.x;
                demiTourOldY = previousY = mouse.y;
                leftClick = true;
                move.ResetView(false);
            } else if (Input::GetMouseButtonUp(0)) {
                leftClick = false;
                move.ResetView(true);
            }
            if (leftClick) {
                if (previousY != 0)
                    move.RotateView(-(mouse.y - previousY) * TOUCH_SCALE_FACTOR,
                                    (mouse.x - previousX) * TOUCH_SCALE_FACTOR);
                previousX = mouse.x;
                previousY = mouse.y;
            }
        }
    }

    if (Input::GetButtonDown("Brake"))
        move.Breaks(true);
    else if (Input::GetButtonUp("Brake"))
        move.Breaks(false);

    DesktopShortcuts(move, mouse);
}

// What a desktop player reaches for beside the mouse: M holds the whole map open (a gamepad's Y
// arrives as M), C looks around with the mouse without a click, and a gamepad's right stick
// looks around too. Releasing any of them lets the view swing back behind the car.
void InputClavier::DesktopShortcuts(PlayerMove& move, Vector2 mouse) {
    if (Input::GetKeyDown(Key::M)) move.ShowMap(true);
    // M does not set goingMap, so letting it go closes a map held open by M but leaves one opened
    // by a click.
    if (Input::GetKeyUp(Key::M) && !goingMap) move.ShowMap(false);

    if (Input::GetKeyDown(Key::C)) {
        // Without this the first step would turn the view by all the mouse has moved since the
        // last look.
        lookPrevious_ = mouse;
        move.ResetView(false);
    }
    if (Input::GetKey(Key::C)) {
        move.RotateView(-(mouse.y - lookPrevious_.y) * TOUCH_SCALE_FACTOR, (mouse.x - lookPrevious_.x) * TOUCH_SCALE_FACTOR);
        lookPrevious_ = mouse;
    }
    if (Input::GetKeyUp(Key::C)) move.ResetView(true);

    const float lookX = Input::GetAxisRaw("LookX"), lookY = Input::GetAxisRaw("LookY");
    const bool stick = lookX != 0 || lookY != 0;
    // A stick gives a rate, hence the frame time; the mouse steps above are distances already.
    if (stick) move.RotateView(-lookY * kStickDegreesPerSecond * Time::deltaTime, lookX * kStickDegreesPerSecond * Time::deltaTime);
    // Called only when the stick leaves rest or comes back to it: a call each frame would send
    // ResetView(true) in the middle of a look with the mouse.
    if (stick != stickLooking_) move.ResetView(!stick);
    stickLooking_ = stick;
}

}  // namespace rc
