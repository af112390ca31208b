// Feeds Input from a backend at the start of every frame.
#pragma once

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace rc {

// Added first to the runtime so that every component of a frame sees the same input. The
// backend (device layer or script) is not owned and may be swapped or cleared at any time.
class InputSystem final : public RuntimeSystem {
public:
    explicit InputSystem(InputBackend* backend = nullptr) : backend_(backend) {}
    void SetBackend(InputBackend* backend) { backend_ = backend; }
    InputBackend* backend() const { return backend_; }

    void BeginFrame(float unscaledDeltaTime) override;

private:
    InputBackend* backend_;
};

}  // namespace rc
