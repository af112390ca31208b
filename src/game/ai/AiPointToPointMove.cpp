#include "game/ai/AiPointToPointMove.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "game/ai/AiMove.h"
#include "game/ai/AiPhysique.h"

namespace rc {

namespace {

float SignOf(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// Whether an acceleration is running in the direction `s`.
bool Pushing(float force, float s) { return force != 0.0f && SignOf(force) == s; }

}  // namespace

void AiPointToPointMove::Start() {
    GameObject* heli = GameObject::Find("AI");
    aiHeli_ = heli ? heli : gameObject();
    aiMove_ = GetComponent<AiMove>();
    physiqueAi_ = GetComponent<AiPhysique>();
}

float AiPointToPointMove::go(const Vector3& goal) {
    GameObject* heli = aiHeli_.get();
    AiMove* move = aiMove_.get();
    AiPhysique* p = physiqueAi_.get();
    if (!heli || !move || !p) return 0.0f;

    const Transform& ht = heli->transform();
    myParam2Point_.calculParam(ht.position(), goal, ht.eulerAngles().y);
    const float angle = myParam2Point_.angleXZ;
    const float absAngle = std::fabs(angle);
    const float height = myParam2Point_.distanceY;
    const float absHeight = std::fabs(height);

    distanceRotationForDcc_ = p->vitesseX * p->vitesseX / (2.0f * p->ATTENUATION_ROTATION);
    distanceTransForDcc_ = p->vitesseZ * p->vitesseZ / (2.0f * p->ATTENUATION_TRANSLATION);
    distanceAltitudeForDcc_ = p->vitesseY * p->vitesseY / (2.0f * p->ATTENUATION_ALTITUDE);

    // A command is only given when it changes, so a steady flight costs one geometry step.
    if (absAngle > distanceRotationForDcc_ && absAngle >= minAngle) {
        const float s = SignOf(angle);
        tmpSign_ = s;
        if (!Pushing(p->forceX, s)) move->Tourner(s);
    } else if (absAngle <= distanceRotationForDcc_ && p->forceX != 0.0f) {
        move->Tourner(0);
    }

    if (absHeight > distanceAltitudeForDcc_ && absHeight >= minDistance) {
        const float s = SignOf(height);
        if (!Pushing(p->forceY, s)) move->Altitude(s);
    } else if (absHeight <= distanceAltitudeForDcc_ && p->forceY != 0.0f) {
        move->Altitude(0);
    }

    // Far off the heading it turns on the spot; the forward command is left as it was.
    if (absAngle < 70.0f) {
        const float distance = myParam2Point_.distanceXZ;
        if (distanceTransForDcc_ < distance && p->forceZ == 0.0f) move->Avancer(1);
        else if (distanceTransForDcc_ >= distance && p->forceZ != 0.0f) move->Avancer(0);
    }

    return myParam2Point_.maxDistance();
}

}  // namespace rc
