#include "game/controls/InputClavier.h"

#include "engine/core/GameObject.h"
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
                    move.RotateView(-(mouse.y - previousY) * TOUCH_SCALE_FACTOR, (mouse.x - previousX) * TOUCH_SCALE_FACTOR);
                previousX = mouse.x;
                previousY = mouse.y;
            }
        }
    }

    if (Input::GetButtonDown("Brake"))
        move.Breaks(true);
    else if (Input::GetButtonUp("Brake"))
        move.Breaks(false);
}

}  // namespace rc
