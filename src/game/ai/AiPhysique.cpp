/*
 * Integrates the commanded accelerations into speeds that are clamped and then decay. UpdateMe
 * turns the helicopter and tilts its visible model once a frame, while FixedUpdateMe turns climb,
 * forward and sideways speeds into the body's velocity along the current heading. A U-turn takes
 * over the yaw until it ends, then hands a leftover yaw speed back to ordinary flight. Start must
 * run before the first command, because setForce uses the accelerations it trims.
 */
#include "game/ai/AiPhysique.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"

namespace rc {

namespace {

constexpr float kDegToRad = 0.017453292f;

// Rotates the helicopter about its own up axis.
void Yaw(Transform& t, float degrees) {
    if (degrees != 0.0f) t.Rotate(Vector3{0, degrees, 0});
}

}  // namespace

void AiPhysique::Start() {
    body_ = GetComponent<Rigidbody>();
    // The visible model is normally a child; a scene-wide one stands in for older templates.
    Transform* model = transform()->Find("AIModele");
    modelHeli_ = model ? model->gameObject() : GameObject::Find("AIModele");
    // These are multiplied in place, so a second run would trim them again: 25 becomes 22.5, then
    // 20.25.
    ACCELERATION_TRANSLATION *= 0.9f;
    ACCELERATION_ALTITUDE *= 0.7f;
    ACCELERATION_ROTATION *= 0.9f;
    MAXPSEED_ALTITUDE *= ratioSpeed;
    MAXPSEED_ROTATION *= ratioSpeed;
    MAXPSEED_TRANSLATION *= 1.02f * ratioSpeed;
    MAXPSEED_STRAFE *= ratioSpeed;
}

// The amount must not be negative. A speed of 0.05 with an amount of 0.1 gives 0 rather than
// -0.05, so decay cannot reverse the motion.
float AiPhysique::attenuation(float speed, float amount) {
    if (speed > 0) return speed - amount <= 0 ? 0.0f : speed - amount;
    if (speed < 0) return speed + amount >= 0 ? 0.0f : speed + amount;
    return 0.0f;
}

float AiPhysique::yaw() const { return transform()->eulerAngles().y; }

void AiPhysique::UpdateMe() {
    const float t = Time::deltaTime;
    Transform& me = *transform();
    if (makeDemiTour_ != 0) {
        const int s = makeDemiTour_;
        if (demiTourOnce_ == 0) {
            demiTourOnce_ = 1;
            lastposition_ = 0;
        }
        // The phase advances at 114 degrees a second, so the scripted part lasts about 1.45 s.
        demiTourCount_ += t * 114.0f;
        const float c = std::cos(demiTourCount_ * kDegToRad - 3.1415927f);
        if (demiTourCount_ >= 165.0f) {
            // The rest of the swing carries on as a yaw rate that decays by itself.
            forceX = 0;
            makeDemiTour_ = 0;
            vitesseX = static_cast<float>(s) * 30.0f;
        } else if (demiTourCount_ > 100.0f) {
            // Levelling the roll starts well before the turn ends, which gives the slow tilt time
            // to come back.
            goalRotHeliY_ = 0;
        }
        // The cosine eases the turn in and out: phase 90 gives 90 degrees, phase 165 about 177.
        // Only the difference from the last frame is applied, so the total does not depend on the
        // frame rate.
        const float b = (c + 1.0f) * 90.0f * static_cast<float>(s);
        Yaw(me, b - lastposition_);
        lastposition_ = b;
    } else {
        // Decay follows the clamp, so a held turn settles just under the maximum: 49 becomes 48.3
        // in a 0.02 s frame.
        vitesseX = Mathf::Clamp(vitesseX + forceX * t, -MAXPSEED_ROTATION, MAXPSEED_ROTATION);
        if (vitesseX != 0) vitesseX = attenuation(vitesseX, ATTENUATION_ROTATION * t);
        Yaw(me, t * vitesseX);
    }
    const float tilt = rotateHeliZ(t);
    const float roll = rotateHeliY(t);
    if (GameObject* model = modelHeli_.get()) {
        Transform& mt = model->transform();
        // The model's own yaw is written back unchanged, because heading belongs to the helicopter
        // and only tilt and roll are cosmetic.
        mt.setEulerAngles({tilt, mt.eulerAngles().y, -roll});
    }
}

void AiPhysique::FixedUpdateMe() {
    const float dt = Time::fixedDeltaTime;
    delatTime_ = dt;
    moveVel_ = Vector3::zero();

    vitesseY = Mathf::Clamp(vitesseY + forceY * dt, -MAXPSEED_ALTITUDE, MAXPSEED_ALTITUDE);
    if (vitesseY != 0) vitesseY = attenuation(vitesseY, ATTENUATION_ALTITUDE * dt);
    moveVel_.y = vitesseY;

    const float psi = yaw() * kDegToRad;
    const float sinPsi = std::sin(psi), cosPsi = std::cos(psi);
    vitesseZ = Mathf::Clamp(vitesseZ + forceZ * dt, -MAXPSEED_TRANSLATION, MAXPSEED_TRANSLATION);
    vitesseZ = attenuation(vitesseZ, ATTENUATION_TRANSLATION * dt);
    // At heading 0 forward is +z and sideways is +x; at 90 degrees forward is +x and sideways is
    // -z.
    moveVel_.x = vitesseZ * sinPsi;
    moveVel_.z = vitesseZ * cosPsi;

    vitesseXZ = Mathf::Clamp(vitesseXZ + forceXZ * dt, -MAXPSEED_STRAFE, MAXPSEED_STRAFE);
    vitesseXZ = attenuation(vitesseXZ, ATTENUATION_TRANSLATION * dt);
    moveVel_.x += vitesseXZ * cosPsi;
    moveVel_.z -= vitesseXZ * sinPsi;

    // The flight model owns the motion: the engine's own (gravity included) is overwritten.
    if (Rigidbody* b = body_.get(); b && !b->isKinematic) b->setVelocity(moveVel_);
}

// The value replaces the previous acceleration and stays in force until the next command for that
// axis.
void AiPhysique::setForce(int xyz, float force) {
    switch (xyz) {
        case 1: forceX = ACCELERATION_ROTATION * force; break;
        case 2: forceY = ACCELERATION_ALTITUDE * force; break;
        case 3: forceZ = ACCELERATION_TRANSLATION * force; break;
        case 4: forceXZ = ACCELERATION_TRANSLATION * force; break;
        default: break;
    }
}

void AiPhysique::setGoalRotY(float p) {
    // The U-turn scripts its own roll.
    if (makeDemiTour_ != 0) return;
    goalRotHeliY_ = Mathf::Clamp(p * 19.0f, -MAX_ROTATION_Y, MAX_ROTATION_Y);
}

void AiPhysique::setGoalRotZ(float r) { goalRotHeliZ_ = Mathf::Clamp(r * 25.0f, -MAX_ROTATION_Z, MAX_ROTATION_Z); }

void AiPhysique::fctMakeDemiTour(int i) {
    if (makeDemiTour_ != 0) return;
    // The sign also scales the swing, the bank and the final yaw speed, so it has to be +1 or -1.
    makeDemiTour_ = i;
    demiTourCount_ = 0;
    demiTourOnce_ = 0;
    // Deliberately past MAX_ROTATION_Y: the U-turn banks harder than ordinary flight.
    goalRotHeliY_ = static_cast<float>(i) * 30.0f;
}

namespace {

// Eases `current` towards `goal`, by at most maxStep, never leaving +-limit further.
float TiltStep(float& current, float goal, float dt, float maxRate, float limit) {
    // The step shrinks with the remaining gap, at 1.5 times the gap per second. With a cap of 20
    // degrees a second, gaps above about 13.3 degrees move at the capped rate.
    const float step = std::fmin(std::fabs(goal - current) * dt * 60.0f / 40.0f, maxRate * dt);
    // The limit is tested before the step, so the result can pass it by less than one step; a goal
    // beyond the limit keeps the rate up but not the tilt growing.
    if (current < goal && current < limit) current += step;
    else if (current > goal && current > -limit) current -= step;
    return current;
}

}  // namespace

// The stored tilt is passed by reference, so each call advances it; calling this twice in a frame
// would double the motion.
float AiPhysique::rotateHeliZ(float dt) { return TiltStep(rotHeliZ_, goalRotHeliZ_, dt, MAX_ACCROTATION_HELIZ, MAX_ROTATION_Z); }

float AiPhysique::rotateHeliY(float dt) { return TiltStep(rotHeliY_, goalRotHeliY_, dt, MAX_ACCROTATION_HELIY, MAX_ROTATION_Y); }

}  // namespace rc
