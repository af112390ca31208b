// Debug screen: one button that asks the platform notifier for a notification in five seconds.
#pragma once

#include "engine/core/Component.h"

namespace rc {

class TestGUI : public Component {
public:
    void Update() override;
    void OnGUI() override;
};

}  // namespace rc
