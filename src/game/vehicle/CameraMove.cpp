#include "game/vehicle/CameraMove.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/core/Config.h"

namespace rc {

namespace {

constexpr float kFadeStart = Mathf::PI / 2;
// Below this in every component the look-around offset counts as gone.
constexpr float kSwingBackDone = 0.1f;
// A full circle of heading before the camera starts, so that it swings in behind the car.
constexpr Vector3 kStartOffset{0, -110, 0};

// Critically damped spring towards target, its speed capped as one vector.
Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vector3 change = Vector3::ClampMagnitude(current - target, maxSpeed * smoothTime);
    const Vector3 goal = current - change;
    const Vector3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * exp;
    Vector3 out = goal + (change + temp) * exp;
    // Never overshoot the real target.
    if (Vector3::Dot(target - current, out - target) > 0) {
        out = target;
        velocity = Vector3::zero();
    }
    return out;
}

Vector3 Backward(float elevationDegrees) {
    return Vector3(0, std::sin(elevationDegrees * Mathf::Deg2Rad), -1).normalized();
}

// Heading of a transform about the vertical, in degrees, taken from where its nose points, so
// that a car on its roof still has the heading it drives in.
float Heading(const Transform& t) {
    const Vector3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return t.eulerAngles().y;
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

TexturePtr BlackPixel() {
    auto t = std::make_shared<Texture2D>(1, 1, "fade");
    t->Fill(Color::black());
    return t;
}

}  // namespace

void CameraMove::Start() {
    distance = currentDistance = DistanceDefault;
    target = GameObject::Find("Player");
    if (!fadeTexture) fadeTexture = BlackPixel();
    backwardUp = Backward(AngleDefault);
    rotateView = kStartOffset;
    GameObject* car = target.get();
    if (!car) return;
    const Transform& t = car->transform();
    const float heading = Heading(t);
    targetPosition = t.position() + Vector3(0, UpDefault, 0);
    normalCam =
        targetPosition + Quaternion::Euler(rotateView.x, heading + rotateView.y, rotateView.z) * backwardUp * distance;
    currentHeight = normalCam.y;
    currentRotationAngle = heading;
}

void CameraMove::setRotate(float x, float y, float z) {
    rotateView += Vector3(x, y, z);
    if (ModeAngle == 0 && rotateView.x < minAngle) rotateView.x = minAngle;
    isRotation = true;
}

void CameraMove::setResetView(bool b) { isRetourAngleNormal = b; }

void CameraMove::DecrocheAndGo(const Vector3& pos, const Vector3& view, const Vector3& dir) {
    decrochePos = pos;
    decrocheView = view;
    decrocheDir = dir;
    isDecroching = true;
    timeFade = kFadeStart;
    Config::refreshObjectQualityTime = 999;
    Config::Step = Config::stepIntroCam;
}

void CameraMove::StopDecroche(bool fade) {
    isDecroching = false;
    if (fade) timeFade = kFadeStart;
    Config::refreshObjectQualityTime = 999;
    Config::Step = Config::stepInGameButNotReady;
}

void CameraMove::SetFade() { timeFade = kFadeStart; }

void CameraMove::FixedUpdate() {
    if (Config::Step == Config::stepFinFailed) return;
    const float dt = Time::fixedDeltaTime;
    if (isDecroching) {
        decrochePos += decrocheDir * (dt * 0.5f);
        transform()->setPosition(decrochePos);
        transform()->LookAt(decrocheView);
    } else if (ModeAngle == 0 && target) {
        ChaseUpdate(dt);
        LagUpdate();
    }
    if (timeFade > 0) timeFade = std::max(0.0f, timeFade - kFadeSpeed * dt);
}

void CameraMove::ChaseUpdate(float dt) {
    const Transform& car = target->transform();
    if (isRetourAngleNormal && isRotation) {
        if (std::fabs(rotateView.x) < kSwingBackDone && std::fabs(rotateView.y) < kSwingBackDone &&
            std::fabs(rotateView.z) < kSwingBackDone) {
            rotateView = Vector3::zero();
            isRotation = false;
        } else {
            rotateView = SmoothDamp(rotateView, Vector3::zero(), velocity, kSwingBackTime, kSwingBackMaxSpeed, dt);
        }
    }
    if (isFollowPitch) backwardUp = Backward(car.eulerAngles().x + AngleDefault);

    currentRotation = Quaternion::Euler(rotateView.x, currentRotationAngle + rotateView.y, rotateView.z);
    direction = currentRotation * backwardUp;
    targetPosition = car.position() + Vector3(0, UpDefault, 0) + car.right() * RightDefault;
    normalCam = targetPosition + direction * distance;
    normalCam.y = currentHeight;
    distanceFromheli = distance;
    newDirection = (normalCam - targetPosition).normalized();

    const float step = dezoom * dt;
    Vector3 pos;
    if (Physics::SphereCast(targetPosition, radiusCam, newDirection, hit, distanceFromheli, layerMask,
                            QueryTriggerInteraction::Ignore)) {
        // Pull in at once so that scenery never hides the car; ease back out.
        if (hit.distance > currentDistance + step)
            currentDistance += step;
        else
            currentDistance = hit.distance;
        pos = targetPosition + newDirection * currentDistance;
    } else if (currentDistance >= distanceFromheli) {
        pos = normalCam;
    } else {
        currentDistance = std::min(currentDistance + step, distanceFromheli);
        pos = targetPosition + newDirection * currentDistance;
    }
    transform()->setPosition(pos);
    transform()->LookAt(targetPosition);
}

void CameraMove::LagUpdate() {
    const Transform& car = target->transform();
    // ChaseUpdate has just set currentRotation and direction from this very view, heading and
    // elevation: they stand as they are.
    normalCam = targetPosition + direction * distance;
    const float heading = Heading(car);
    if (DynamicCam) {
        // Fractions per physics step, so the lag is the same at any frame rate.
        currentRotationAngle = Mathf::LerpAngle(currentRotationAngle, heading, rotationDamping);
        currentHeight += (normalCam.y - currentHeight) * heightDamping;
    } else {
        currentRotationAngle = heading;
        currentHeight = normalCam.y;
    }
}

void CameraMove::OnGUI() {
    if (timeFade <= 0 || !fadeTexture) return;
    GUI::color = Color(1, 1, 1, std::sin(timeFade));
    GUI::depth = -1000;
    GUI::DrawTexture(Rect(0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)), fadeTexture);
}

}  // namespace rc
