/*
 * Drives flashing lights and a siren from one on/off state. GyroManage passes that state to up to
 * two Gyrophare light sets and to the siren, and each active light set then pulses its own flares
 * every frame. The H key goes through SetForceGyro, which also refreshes the brake button, while
 * SetGyro toggles without touching it.
 */
#include "game/missions/Gyrophare.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/controls/ManageGUI.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"

namespace rc {

void Gyrophare::SetActive(bool yes) {
    isActive = yes;
    for (const Ref<Flare>* f : {&blue, &red, &white, &blue2, &red2, &white2})
        if (Flare* flare = f->get()) flare->setEnabled(yes);
}

void Gyrophare::Update() {
    if (!isActive) return;
    // Red, white and blue pulse a third of a turn apart, about 2.4 times a second.
    time_ += Time::deltaTime * 15;
    // Half the maximum serves as both centre and swing, so brightness stays between 0 and
    // MaxBright: with a maximum of 2 it runs from 0 to 2.
    const float m = MaxBright / 2;
    const float r = m + m * std::sin(time_), w = m + m * std::sin(time_ + 1.5707964f),
                b = m + m * std::sin(time_ + 3.1415927f);
    for (auto [f, v] : {std::pair{&red, r}, {&red2, r}, {&white, w}, {&white2, w}, {&blue, b}, {&blue2, b}})
        if (Flare* flare = f->get()) flare->brightness = v;
}

AudioSource* Siren::Source() { return GetComponent<AudioSource>(); }

void Siren::Start() {
    if (AudioSource* s = Source()) s->volume = 0.47f;
}

void Siren::Play() {
    AudioSource* s = Source();
    // An empty clip list has no valid index to draw, so the siren stays silent.
    if (!s || a.empty()) return;
    s->clip = a[static_cast<size_t>(Utils::nbRandom(static_cast<int>(a.size())))];
    s->Play();
}

void Siren::Stop() {
    if (AudioSource* s = Source()) s->Stop();
}

// Pushes the initial isActive out to the lights, siren and button so that they agree with it from
// the start.
void GyroManage::Start() { SetForceGyro(isActive); }

void GyroManage::Update() {
    // Only while driving: the pause and the dialogs keep the frame running with the car stopped.
    if (Config::Step == Config::stepInGame && Time::timeScale > 0 && Input::GetKeyDown(Key::H)) SetForceGyro(!isActive);
}

// Missing lights or siren are skipped, yet the new state is still recorded, so the next toggle
// starts from it.
void GyroManage::Apply(bool onoff) {
    if (Gyrophare* g = gyro1.get()) g->SetActive(onoff);
    if (Gyrophare* g = gyro2.get()) g->SetActive(onoff);
    if (Siren* s = audioSiren.get()) {
        if (onoff)
            s->Play();
        else
            s->Stop();
    }
    isActive = onoff;
}

void GyroManage::SetForceGyro(bool onoff) {
    // Beacons on show the brake button pressed.
    if (ManageGUI* g = myGui.get()) g->RefreshBreakTexture(!onoff);
    Apply(onoff);
}

bool GyroManage::SetGyro() {
    Apply(!isActive);
    return isActive;
}

}  // namespace rc
