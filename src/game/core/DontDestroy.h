// Keeps its object (a persistent service) alive across scene loads.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace rc {

class DontDestroy : public Component {
public:
    void Awake() override { DontDestroyOnLoad(gameObject()); }
};

}  // namespace rc
