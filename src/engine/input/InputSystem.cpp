/*
 * Pumps the backend, if one is set, before Input applies the events, so they count in this same
 * frame.
 */
#include "engine/input/InputSystem.h"

#include "engine/core/Time.h"

namespace rc {

void InputSystem::BeginFrame(float unscaledDeltaTime) {
    if (backend_) backend_->Pump(Time::unscaledTimeD, Input::sink());
    Input::BeginFrame(unscaledDeltaTime);
}

}  // namespace rc
