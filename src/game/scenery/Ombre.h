// The player's car's blob shadow on the ground below it, and its water spray.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/vehicle/WaterTop.h"

namespace rc {

class AudioSource;
class GameObject;
class MeshRenderer;
class ParticleEmitter;

class Ombre : public Component, public SlipWaterEffect {
public:
    float distance = 10;
    Ref<MeshRenderer> material;  // the shadow plane's renderer
    Ref<GameObject> ombrePlane;
    Ref<GameObject> waterSlip;
    Ref<ParticleEmitter> waterSlipL, waterSlipR;
    bool activeWaterSlipR = false, activeWaterSlipL = false;
    Ref<AudioSource> audioWater;
    // Ground the shadow falls on: layers 9, 13, 14 and 15.
    int layerMask = 0xe200;
    Vector3 newPosition;
    Color newColor = Color::black();

    // LR 0 is the left spray, anything else the right one.
    void UpdateSlipWater(int LR, bool onoff) override;
    static bool isHorizontale(const Vector3& normal);

    void Start() override;
    void Update() override;

private:
    Vector3 sprayDirL_ = Vector3::up(), sprayDirR_ = Vector3::up();
};

}  // namespace rc
