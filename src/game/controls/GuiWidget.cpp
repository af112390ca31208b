/*
 * Ties a widget to one finger: a touch that begins in the zone takes it, even from an earlier
 * finger, and later samples count only from that one.
 */
#include "game/controls/GuiWidget.h"

namespace rc {

bool GuiWidget::Track(const Touch& touch) {
    if (!isActive) return false;
    if (touch.phase == TouchPhase::Began && touchZone.Contains(touch.position)) {
        status = WidgetStatus::pressed;
        lastFingerId = touch.fingerId;
        return true;
    }
    if (lastFingerId < 0 || touch.fingerId != lastFingerId) return false;
    switch (touch.phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary: status = WidgetStatus::held; return true;
        case TouchPhase::Ended:
        // The finger stays noted until the widget's own reset clears it.
        case TouchPhase::Canceled: status = WidgetStatus::released; return true;
        case TouchPhase::Began: return false;  // the same finger down again outside: not ours
    }
    return false;
}

}  // namespace rc
