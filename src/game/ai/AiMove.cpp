/*
 * Translates stick-like commands into accelerations and tilt goals for AiPhysique, and drives that
 * model's frame and physics steps from its own Update and FixedUpdate. Turning and strafing share
 * one roll goal, so each remembers its last command for the other to check.
 */
#include "game/ai/AiMove.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "game/ai/AiPhysique.h"
#include "game/ai/HeliRotate.h"

namespace rc {

namespace {

// The search covers the whole scene by name; a missing rotor gives null and simply goes without
// feedback.
template <class T>
T* FindSpinner(const char* name) {
    GameObject* go = GameObject::Find(name);
    return go ? go->GetComponent<T>() : nullptr;
}

}  // namespace

void AiMove::Start() {
    thisAudio_ = GetComponent<AudioSource>();
    aiPhysique_ = GetComponent<AiPhysique>();
    rotatePale1_ = FindSpinner<HeliRotateY>("ai_pale1");
    rotatePale2_ = FindSpinner<HeliRotateX>("ai_pale2");
}

void AiMove::Update() {
    if (AiPhysique* p = aiPhysique_.get()) p->UpdateMe();
}

void AiMove::FixedUpdate() {
    if (AiPhysique* p = aiPhysique_.get()) p->FixedUpdateMe();
}

void AiMove::Avancer(float force) {
    AiPhysique* p = aiPhysique_.get();
    if (!p) return;
    // A full command of 1 becomes 0.7, which asks for 17.5 degrees of pitch and is clamped to 14
    // by default.
    p->setForce(3, coefForce_ * force);
    p->setGoalRotZ(coefForce_ * force);
}

void AiMove::Tourner(float force) {
    AiPhysique* p = aiPhysique_.get();
    if (!p) return;
    p->setForce(1, coefForce_ * force);
    rotYPadValue_ = force;
    // A strong turn takes the roll over from a sideways command; a gentle one leaves it.
    if (std::fabs(rotYAccValue_) < 0.4f || std::fabs(force) > 0.6f) p->setGoalRotY(coefForce_ * force);
}

void AiMove::Strafe(float force) {
    AiPhysique* p = aiPhysique_.get();
    if (!p) return;
    p->setForce(4, coefForce_ * force);
    // Roll follows the sideways command only while the last turn command was gentle.
    if (std::fabs(rotYPadValue_) < 0.4f) p->setGoalRotY(coefForce_ * force);
    rotYAccValue_ = force;
}

void AiMove::Altitude(float force) {
    if (AiPhysique* p = aiPhysique_.get()) p->setForce(2, coefForce_ * force);
    // Commands from -1 to 1 give a pitch of 0.5 to 1.5.
    if (AudioSource* a = thisAudio_.get()) a->pitch = force * 0.5f + 1.0f;
    if (HeliRotateY* r = rotatePale1_.get()) r->setSpeed(force);
    if (HeliRotateX* r = rotatePale2_.get()) r->rotationSpeed = force * 200.0f + r->rotationSpeedInit;
}

void AiMove::Uturn(int sens) {
    if (AiPhysique* p = aiPhysique_.get()) p->fctMakeDemiTour(sens);
}

void AiMove::AllStop() {
    AiPhysique* p = aiPhysique_.get();
    if (!p) return;
    // Only the accelerations are cleared: the speeds decay by themselves, and a running U-turn
    // carries on.
    p->forceX = p->forceY = p->forceZ = p->forceXZ = 0;
    p->setGoalRotY(0);
    p->setGoalRotZ(0);
}

}  // namespace rc
