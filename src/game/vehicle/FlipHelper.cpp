#include "game/vehicle/FlipHelper.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/core/Config.h"

namespace rc {

void FlipHelper::Update() {
    // Only while driving: a car placed on its side waits for the drive to begin.
    if (Config::Step != Config::stepInGame) return;
    Transform& t = *transform();
    if (t.up().y > 0) {
        m_LastTimeUp = Time::time;
        return;
    }
    if (Time::time <= m_LastTimeUp + MaxFlippedTime) return;
    // Keep the heading the car drives in; the nose of a car on its roof still points there.
    const Vector3 f = t.forward();
    const float heading = f.x * f.x + f.z * f.z > 1e-8f ? std::atan2(f.x, f.z) * Mathf::Rad2Deg : t.eulerAngles().y;
    t.setPosition(t.position() + Vector3(0, kLift, 0));
    t.setRotation(Quaternion::Euler(0, heading, 0));
}

}  // namespace rc
