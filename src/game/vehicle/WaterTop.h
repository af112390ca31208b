// A water volume: fatal when the car's roof goes under, with spray on each side whose wheels touch it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class WaterExcept;

// The car's spray on the water, left (0) or right (1); the car's shadow effect provides it.
class SlipWaterEffect {
public:
    virtual ~SlipWaterEffect() = default;
    virtual void UpdateSlipWater(int LR, bool onoff) = 0;
};

class WaterTop : public Component {
public:
    static constexpr int kPlayerLayer = 8;

    int nbColL = 0, nbColR = 0;
    Ref<WaterExcept> myTunnel;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void Enter(const Collider& other);
    bool InTunnel() const;
};

}  // namespace rc
