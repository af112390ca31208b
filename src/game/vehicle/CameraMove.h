// The chase camera on "Main Camera": follows the car with lag, pulls in past scenery, lets the
// player look around, flies mission intros and fades the screen.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/physics/Physics.h"

namespace rc {

class CameraMove : public Component {
public:
    // Near clipping plane the camera wants; the renderer's camera on the same object reads it.
    static constexpr float kNearClipPlane = 0.65f;
    // Swing-back of the look-around offsets.
    static constexpr float kSwingBackTime = 0.6f;
    static constexpr float kSwingBackMaxSpeed = 80.0f;
    static constexpr float kFadeSpeed = 1.4f;

    float DistanceDefault = 9;
    float AngleDefault = 19;
    float UpDefault = 3;
    float RightDefault = 0;
    float minAngle = -22;
    bool DynamicCam = true;
    float heightDamping = 0.1f;
    float rotationDamping = 0.13f;
    Ref<GameObject> target;  // "Player"
    float distance = 9;
    float dezoom = 2.5f;
    float radiusCam = 0.6f;
    float currentDistance = 9;
    Vector3 normalCam;
    int layerMask = 0xc200;
    Quaternion currentRotation;
    Vector3 direction;
    Vector3 backwardUp;
    Vector3 rotateView;
    bool isRetourAngleNormal = true;
    bool isRotation = true;
    Vector3 velocity;
    Vector3 targetPosition;
    float distanceFromheli = 0;
    RaycastHit hit;
    int ModeAngle = 0;
    TexturePtr fadeTexture;
    float currentHeight = 0;
    float currentRotationAngle = 0;
    bool isFollowPitch = false;
    Vector3 newDirection;
    bool isDecroching = false;
    Vector3 decrochePos;
    Vector3 decrocheView;
    Vector3 decrocheDir;
    float timeFade = 0;

    void setRotate(float x, float y, float z);
    void setResetView(bool b);
    void DecrocheAndGo(const Vector3& pos, const Vector3& view, const Vector3& dir);
    void StopDecroche(bool fade);
    void SetFade();

    void Start() override;
    void FixedUpdate() override;
    void OnGUI() override;

private:
    void ChaseUpdate(float dt);
    // Right after ChaseUpdate: eases the heading and height the next chase step starts from.
    void LagUpdate();
};

}  // namespace rc
