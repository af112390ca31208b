// A simple follow camera for scenes that carry it: behind the car, farther back the faster it goes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class Rigidbody;

class CarSmoothFollow : public Component {
public:
    Ref<GameObject> target;  // tagged "Player"
    float distance = 20;
    float height = 5;
    float heightDamping = 2;
    float lookAtHeight = 0;
    float rotationSnapTime = 0.3f;
    float distanceSnapTime = 0.5f;
    float distanceMultiplier = 0;
    Vector3 lookAtVector;
    float usedDistance = 0;
    float wantedRotationAngle = 0;
    float wantedHeight = 0;
    float currentRotationAngle = 0;
    float currentHeight = 0;
    Quaternion currentRotation;
    Vector3 wantedPosition;
    float yVelocity = 0;
    float zVelocity = 0;
    Ref<Rigidbody> parentRigidbody;

    void Start() override;
    void LateUpdate() override;
};

}  // namespace rc
