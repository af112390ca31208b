#include "game/controls/InputGyro.h"

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "game/core/Config.h"

namespace rc {

void InputGyro::UpdateMe() {
    const Vector3 a = Input::acceleration() * 90.0f;
    pitchReal = a.x;
    rollReal = -a.y;
    // Screen facing down: fold the roll so that it stays continuous past the vertical.
    if (a.z > 0) {
        if (a.y < 0)
            rollReal = a.y + 180;
        else if (a.y > 0)
            rollReal = a.y - 180;
    }
    if (Config::Step == Config::stepInGameButNotReady) defaultRoll = rollReal;
    float r = rollReal - defaultRoll;
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    pitch = Mathf::Clamp(pitchReal, -maxPitch, maxPitch) / maxPitch;
    roll = Mathf::Clamp(r, -maxRoll, maxRoll) / maxRoll;
}

}  // namespace rc
