/*
 * Runs one frame of touch driving in two passes: each touch first updates the widgets, then the
 * widgets' states are read once and passed on to PlayerMove. StartMe has to come before UpdateMe,
 * because it finds the widgets by object name; one that is not in the scene leaves an empty
 * reference, and its part of the frame is skipped. Config::PadMode chooses what steers, and
 * MapActive remembers between frames that the map was opened here.
 */
#include "game/controls/InputTactil.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/controls/GuiButton.h"
#include "game/controls/GuiButtonRect.h"
#include "game/controls/GuiPad.h"
#include "game/controls/GuiPadHorizontale.h"
#include "game/controls/GuiPadVertical.h"
#include "game/controls/GuiSteerWheel.h"
#include "game/controls/InputGyro.h"
#include "game/core/Config.h"
#include "game/vehicle/PlayerMove.h"

namespace rc {

namespace {

template <class T>
T* FindOn(const char* name) {
    GameObject* o = GameObject::Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

void InputTactil::StartMe() {
    padLeftPad = FindOn<GuiPadVertical>("LeftPad");
    padRightPad = FindOn<GuiPadHorizontale>("RightPad");
    padSteerPad = FindOn<GuiSteerWheel>("SteerPad");
    buttonMap = FindOn<GuiButtonRect>("MapButton");
    padCenterPad = FindOn<GuiPad>("CenterPad");
    buttonBreak = FindOn<GuiButton>("BreakButton");
    inGyro = GetComponent<InputGyro>();
}

void InputTactil::UpdateMe(PlayerMove& move) {
    GuiPadVertical* throttle = padLeftPad.get();
    GuiPadHorizontale* steer = padRightPad.get();
    GuiSteerWheel* wheel = padSteerPad.get();
    GuiButtonRect* map = buttonMap.get();
    GuiPad* center = padCenterPad.get();
    GuiButton* brake = buttonBreak.get();
    const int padMode = Config::PadMode;

    // One touch may act on several widgets whose zones overlap.
    for (const Touch& t : Input::touches()) {
        // Only the start of a touch closes the map: the finger that opened it still sends later
        // phases, and those go to the button as usual.
        if (MapActive && t.phase == TouchPhase::Began) {
            // The tap that closes the open map is not also a new press of the map button.
            move.ShowMap(false);
            MapActive = false;
        } else if (map) {
            map->UpdateMe(t);
        }
        if (throttle) throttle->UpdateMe(t);
        if (padMode == 1 && steer) steer->UpdateMe(t);
        if (padMode == 2 && wheel) wheel->UpdateMe(t);
        if (brake) brake->UpdateMe(t);
        if (center) center->UpdateMe(t);
    }

    if (padMode == 0)
        if (InputGyro* g = inGyro.get()) g->UpdateMe();

    if (throttle && throttle->status != WidgetStatus::idle) {
        // The reset comes first, so the release frame sends whatever position ResetPad leaves.
        if (throttle->status == WidgetStatus::released) throttle->ResetPad();
        move.Forward(throttle->position_y);
    }

    if (padMode == 1) {
        if (steer) {
            if (steer->status == WidgetStatus::released) steer->ResetPad();
            // Sent every frame, even while the pad is idle, whereas the throttle and the wheel
            // send nothing when idle.
            move.Turn(steer->position_x);
        }
    } else if (padMode == 2) {
        if (wheel && wheel->status != WidgetStatus::idle) {
            if (wheel->status == WidgetStatus::released) wheel->ResetPad();
            move.Turn(wheel->position);
        }
    } else if (padMode == 0) {
        if (InputGyro* g = inGyro.get()) move.Turn(g->pitch);
    }

    if (brake) {
        if (brake->status == WidgetStatus::pressed) {
            move.Breaks(true);
        } else if (brake->status == WidgetStatus::released) {
            move.Breaks(false);
            // Set back to idle by hand, so that one release ends the braking once and not again on
            // each later frame.
            brake->status = WidgetStatus::idle;
            brake->lastFingerId = -1;
        }
    }

    if (map) {
        if (map->status == WidgetStatus::pressed) {
            move.ShowMap(true);
            MapActive = true;
        } else if (map->status == WidgetStatus::released) {
            map->status = WidgetStatus::idle;
            map->lastFingerId = -1;
        }
    }

    if (center) {
        const float x = center->position_x, y = center->position_y;
        if (center->status == WidgetStatus::pressed) {
            demiTourOldX = previousX = x;
            demiTourOldY = previousY = y;
            move.ResetView(false);
        } else if (center->status == WidgetStatus::held) {
            // A drag from y 100 to 110 at constant x gives -10 * 0.2 = -2 for the first angle and
            // 0 for the second. A previousY of exactly 0 counts as no earlier point, and that
            // frame only stores the position.
            if (previousY != 0) move.RotateView(-(y - previousY) * TOUCH_SCALE_FACTOR, (x - previousX) * TOUCH_SCALE_FACTOR);
            previousX = x;
            previousY = y;
        } else if (center->status == WidgetStatus::released) {
            move.ResetView(true);
            center->ResetPad();
        }
    }
}

}  // namespace rc
