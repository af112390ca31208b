// Command layer of the AI helicopter: stick-like commands (-1..1) scaled into flight-model
// accelerations, with the rotor and engine-sound feedback.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class AiPhysique;
class AudioSource;
class HeliRotateX;
class HeliRotateY;

class AiMove : public Component {
public:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // 0 releases a command; the speed it built up then decays by itself.
    void Avancer(float force);
    void Tourner(float force);
    void Altitude(float force);
    void Strafe(float force);
    // Side +1 or -1; ignored while a U-turn runs.
    void Uturn(int sens);
    void AllStop();

    AiPhysique* physique() const { return aiPhysique_.get(); }

private:
    Ref<AiPhysique> aiPhysique_;
    Ref<AudioSource> thisAudio_;
    Ref<HeliRotateY> rotatePale1_;
    Ref<HeliRotateX> rotatePale2_;
    float rotYPadValue_ = 0;
    float rotYAccValue_ = 0;
    float coefForce_ = 0.7f;
};

}  // namespace rc
