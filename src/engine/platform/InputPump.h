// Runs an input backend at the start of every frame and publishes its events to Input.
#pragma once

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace rc {

class InputPump : public RuntimeSystem {
public:
    explicit InputPump(InputBackend& backend) : backend_(backend) {}
    void BeginFrame(float unscaledDeltaTime) override {
        backend_.Pump(Time::unscaledTimeD, Input::sink());
        Input::BeginFrame(unscaledDeltaTime);
    }

private:
    InputBackend& backend_;
};

}  // namespace rc
