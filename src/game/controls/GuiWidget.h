// The touch-tracking core shared by every on-screen pad, button and the steering wheel.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace rc {

// Status codes of a widget, advanced one touch sample at a time and returned to idle by the
// control scheme once it has read a release.
struct WidgetStatus {
    static constexpr int idle = 0;
    static constexpr int pressed = 1;
    static constexpr int held = 2;
    static constexpr int released = 5;
};

class GuiWidget : public Component {
public:
    int lastFingerId = -1;
    int status = WidgetStatus::idle;
    bool isActive = false;
    // Screen pixels, origin bottom-left like the touches.
    Rect touchZone;

protected:
    // A finger that comes down inside the zone takes the widget; from then on that finger keeps
    // it wherever it goes until it lifts. Returns whether this sample concerns the widget.
    bool Track(const Touch& touch);
};

}  // namespace rc
