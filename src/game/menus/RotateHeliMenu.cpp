/*
 * Each frame advances three angles by speed, frame time and a coefficient, then writes each into
 * one Euler axis of its object while the other two axes keep the values held in r1, r2 or r3.
 */
#include "game/menus/RotateHeliMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace rc {

void RotateHeliMenu::Start() {
    if (transform1) r1 = transform1->transform().localEulerAngles();
    if (transform2) r2 = transform2->transform().localEulerAngles();
    angle1 = r1.y;
    angle3 = r3.y;
}

void RotateHeliMenu::Update() {
    const float dt = Time::deltaTime;
    // Past 360 one turn comes off, so 361 becomes 1; a single subtraction is enough while a
    // frame's step stays under a full turn.
    const auto grow = [](float& angle, float by) {
        angle += by;
        if (angle > 360.0f) angle -= 360.0f;
    };
    grow(angle1, RotarSpeed1 * dt * CoefPale1);
    grow(angle3, RotarSpeed1 * dt * CoefPale1);
    grow(angle2, RotarSpeed2 * dt * CoefPale2);
    if (transform1) transform1->transform().setLocalEulerAngles({r1.x, angle1, r1.z});
    if (transform2) transform2->transform().setLocalEulerAngles({r2.x, r2.y, -angle2});
    if (transform3) transform3->transform().setLocalEulerAngles({r3.x, angle3, r3.z});
}

}  // namespace rc
