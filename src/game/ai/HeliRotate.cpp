/*
 * Turns the object about its axis by degrees per second times frame time, starting from
 * rotationSpeedInit.
 */
#include "game/ai/HeliRotate.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace rc {

void HeliRotate::Start() { rotationSpeed = rotationSpeedInit; }

void HeliRotate::Update() { transform()->Rotate(axis_ * (rotationSpeed * Time::deltaTime)); }

}  // namespace rc
