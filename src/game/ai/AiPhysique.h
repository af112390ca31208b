// Arcade flight model of the AI helicopter: four commanded accelerations integrate into clamped,
// self-decaying speeds that set the body's velocity, plus a scripted U-turn and a cosmetic tilt.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;
class Rigidbody;

class AiPhysique : public Component {
public:
    // Tuning; the top speeds are scaled by ratioSpeed and the accelerations trimmed once, on the
    // first frame, so a template sets the nominal values.
    float ratioSpeed = 1;
    float MAXPSEED_ALTITUDE = 7.7f;
    float MAXPSEED_ROTATION = 49;
    float MAXPSEED_TRANSLATION = 8.8f;
    float MAXPSEED_STRAFE = 7.2f;
    float ATTENUATION_TRANSLATION = 6.25f;
    float ATTENUATION_ALTITUDE = 5.8f;
    float ATTENUATION_ROTATION = 35;
    float ATTENUATION_ROTATION0 = 20;  // kept with the tuning data; nothing reads it
    float ACCELERATION_TRANSLATION = 25;
    float ACCELERATION_ALTITUDE = 15;
    float ACCELERATION_ROTATION = 139;
    float MAX_ROTATION_Z = 14;
    float MAX_ROTATION_Y = 13;
    float MAX_ACCROTATION_HELIZ = 20;
    float MAX_ACCROTATION_HELIY = 15;

    // Current accelerations and speeds: yaw (degrees), climb, forward, sideways.
    float forceX = 0, forceY = 0, forceZ = 0, forceXZ = 0;
    float vitesseX = 0, vitesseY = 0, vitesseZ = 0, vitesseXZ = 0;

    void Start() override;

    // Driven by AiMove: once a frame and once a physics step.
    void UpdateMe();
    void FixedUpdateMe();

    // 1 yaw, 2 climb, 3 forward, 4 sideways; other axes are ignored.
    void setForce(int xyz, float force);
    void setGoalRotY(float p);
    void setGoalRotZ(float r);
    // U-turn towards side +1 or -1; ignored while one runs.
    void fctMakeDemiTour(int i);
    // One decay step of `speed` towards zero by `amount`, never overshooting.
    static float attenuation(float speed, float amount);
    float rotateHeliZ(float dt);
    float rotateHeliY(float dt);

    // Read-outs for the command layer, the autopilot and tests.
    int makeDemiTour() const { return makeDemiTour_; }
    float goalRotHeliY() const { return goalRotHeliY_; }
    float goalRotHeliZ() const { return goalRotHeliZ_; }
    float rotHeliY() const { return rotHeliY_; }
    float rotHeliZ() const { return rotHeliZ_; }
    Vector3 moveVel() const { return moveVel_; }
    // The helicopter's heading in degrees.
    float yaw() const;

private:
    Ref<Rigidbody> body_;
    Ref<GameObject> modelHeli_;
    Vector3 moveVel_;
    float delatTime_ = 0;
    int makeDemiTour_ = 0;
    float rotHeliZ_ = 0, rotHeliY_ = 0;
    float goalRotHeliZ_ = 0, goalRotHeliY_ = 0;
    float demiTourCount_ = 0;
    int demiTourOnce_ = 0;
    float lastposition_ = 0;
};

}  // namespace rc
