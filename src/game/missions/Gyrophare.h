// Police beacons and siren on a car: flares that pulse in turn, and a siren picked at random.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Flare.h"  // a beacon light: the renderer draws it at its brightness

namespace rc {

class AudioSource;
class ManageGUI;

class Gyrophare : public Component {
public:
    Ref<Flare> blue, red, white, blue2, red2, white2;
    float MaxBright = 6;
    bool isActive = false;
    float time_ = 0;

    void SetActive(bool yes);
    void Update() override;
};

class Siren : public Component {
public:
    std::vector<AudioClipPtr> a;
    void Play();
    void Stop();
    void Start() override;

private:
    AudioSource* Source();
};

// On the player's car: beacons and siren together, optionally on from the start; the H key
// switches them while driving.
class GyroManage : public Component {
public:
    Ref<Gyrophare> gyro1, gyro2;
    Ref<Siren> audioSiren;
    Ref<ManageGUI> myGui;
    bool isActive = false;

    void SetForceGyro(bool onoff);
    // Toggles; returns the new state.
    bool SetGyro();
    void Start() override;
    void Update() override;

private:
    void Apply(bool onoff);
};

}  // namespace rc
