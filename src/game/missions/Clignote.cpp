/*
 * Blinks a renderer between the warning colour and white through two methods that schedule each
 * other until isWarning is cleared.
 */
#include "game/missions/Clignote.h"

#include "engine/core/Renderer.h"

namespace rc {

void Clignote::Start() {
    if (!allRenderer) allRenderer = GetComponent<Renderer>();
    if (isWarning) BlinkOn();
}

void Clignote::setWarning(bool on) {
    isWarning = on;
    if (on) {
        // Pending calls go first; otherwise switching the warning on twice would leave two blink
        // chains running at once.
        CancelInvoke();
        BlinkOn();
    } else if (Renderer* r = allRenderer.get()) {
        r->color = Color::white();
    }
}

void Clignote::BlinkOn() {
    if (!isWarning) return;
    if (Renderer* r = allRenderer.get()) r->color = colorWarn;
    Invoke([this] { BlinkOff(); }, kOnTime);
}

void Clignote::BlinkOff() {
    if (!isWarning) return;
    if (Renderer* r = allRenderer.get()) r->color = Color::white();
    Invoke([this] { BlinkOn(); }, kOffTime);
}

}  // namespace rc
