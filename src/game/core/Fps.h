// Frame-rate monitor: one-second windows switch the low-frame-rate flags, shown in a small diagnostic label.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace rc {

class Fps : public Component {
public:
    float lastTime = 0;
    int nbFPS = 0;
    int currentFPS = 0;
    int countLowFps = 0;

    void Start() override;
    void Update() override;
    void OnGUI() override;

private:
    std::string label_;
    bool labelLowFps_ = false;
    int labelFps_ = 0;
};

}  // namespace rc
