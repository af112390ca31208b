/*
 * Turns the driver's inputs into steer angles, motor torques and brake torques on four wheel
 * colliders, and derives sound, smoke and exhaust flames from the result. Each physics step
 * measures the forward speed first, because the steering lock, the gearbox and the drive all
 * depend on it, then sets the wheels, pushes on the body and trims its velocity. Each rendered
 * frame only reads what the physics step left behind: wheel poses, tyre slip, engine speed and the
 * flame timer. The wheels must be found before the grip preset is applied, since the preset writes
 * into their colliders.
 */
#include "packages/vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "packages/vehicle/VehicleSettings.h"

namespace rc {

namespace {

constexpr float kReverseTopSpeed = 40;  // km/h
constexpr float kStandstill = 0.5f;     // m/s under which a brake request turns into reverse

bool IsFront(int i) { return i == CarController::kFrontLeft || i == CarController::kFrontRight; }
bool IsRear(int i) { return !IsFront(i); }

// How far the wheel hangs out of its travel: 1 fully extended (or in the air), 0 fully compressed.
// `up` is the wheel's transform's up(), read only for a grounded wheel. The mount point is
// walked up the tree once, and the centre placed from it as GetWorldPose places it.
float Extension(const WheelCollider& w, const Vector3& up) {
    // A wheel in the air, or one with no travel, counts as fully extended, which also keeps the
    // division below away from zero.
    if (!w.isGrounded() || w.suspensionDistance <= 0) return 1;
    const Vector3 mount = w.transform()->TransformPoint(w.center);
    const Vector3 p = w.CentreBelow(mount, up);
    // Only the distance along the wheel's own up axis counts: with 0.2 m of travel, a centre 0.05
    // m below the mount gives 0.25, mostly compressed.
    const float hang = Vector3::Dot(mount - p, up);
    return Mathf::Clamp01(hang / w.suspensionDistance);
}

// Touches the object only when its state really changes, so callers can call it every frame; an
// empty reference is ignored.
void Show(const Ref<GameObject>& obj, bool on) {
    if (GameObject* go = obj.get(); go && go->activeSelf() != on) go->SetActive(on);
}

}  // namespace

// Both halves are parabolas that are flat at the peak, so they meet without a kink. With the
// default tuning, 2550 rpm is halfway up the rise and gives 0.55 + 0.45 * 0.75 = 0.8875.
float CarController::TorqueCurve(float rpm) const {
    // A broad hump: 55 % at idle, full at the peak, 70 % at the red line.
    if (rpm <= peakTorqueRPM) {
        const float t = Mathf::InverseLerp(minEngineRPM, peakTorqueRPM, rpm);
        return 0.55f + 0.45f * (1 - (1 - t) * (1 - t));
    }
    const float t = Mathf::InverseLerp(peakTorqueRPM, maxEngineRPM, rpm);
    return 1.0f - 0.3f * t * t;
}

// The sign of the speed is dropped, so reversing narrows the lock in the same way. With the
// defaults, 65 km/h is halfway from 36 to 9 degrees and gives 22.5.
float CarController::SteerLimit(float kmh) const {
    return Mathf::Lerp(steerAngle, highSpeedSteerAngle, std::fabs(kmh) / std::max(highSpeedSteerAngleAtSpeed, 1.0f));
}

void CarController::Awake() {
    if (!rigid) rigid = GetComponent<Rigidbody>();
    FindWheels();
    if (Rigidbody* rb = rigid.get()) rb->setCenterOfMass(COM);
    speedCap = maxspeed;
    ApplyPreset();
    // Gives the first physics step a real heading to measure its turn from.
    oldYaw_ = transform()->eulerAngles().y;
}

// Fills the wheel slots by quadrant, but only if none was assigned: a single assigned collider
// turns the search off and leaves the other slots as they are.
void CarController::FindWheels() {
    bool any = false;
    for (const CarWheel& w : wheels) any = any || w.collider;
    if (any) return;
    std::vector<WheelCollider*> found;
    GetComponentsInChildren(found, true);
    for (WheelCollider* w : found) {
        const Vector3 p = transform()->InverseTransformPoint(w->transform()->position());
        // Index from the signs of the local position: x = -0.7, z = -1.2 gives 2 + 0, the rear
        // left slot. The first collider found in a quadrant keeps it.
        const int i = (p.z >= 0 ? 0 : 2) + (p.x >= 0 ? 1 : 0);
        if (!wheels[static_cast<size_t>(i)].collider) wheels[static_cast<size_t>(i)].collider = w;
    }
}

// Overwrites the three assist fields, so values tuned on the car for them do not survive waking.
// The drift preset with tyreGrip 1 leaves the rear at 0.55 against 0.9 in front, so the tail lets
// go first; forward grip stays the same on both axles.
void CarController::ApplyPreset() {
    const VehicleSettings::Behavior& b = VehicleSettings::Current();
    steeringHelper = b.steeringHelper;
    tractionHelper = b.tractionHelper;
    angularDragWhileSliding = b.angularDragWhileSliding;
    baseFrontGrip_ = tyreGrip * b.frontSidewaysStiffness;
    baseRearGrip_ = tyreGrip * b.rearSidewaysStiffness;
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheels[static_cast<size_t>(i)].collider.get();
        if (!w) continue;
        w->sidewaysFriction.stiffness = IsFront(i) ? baseFrontGrip_ : baseRearGrip_;
        w->forwardFriction.stiffness = tyreGrip;
    }
}

void CarController::Start() {
    if (qualityLevel <= 0) {
        for (auto* list : {&exhaustSmokes, &exhaustFlames}) {
            for (const Ref<GameObject>& fx : *list)
                if (GameObject* go = fx.get()) Destroy(go);
            // Emptied so that the later loops over the flames find no destroyed objects.
            list->clear();
        }
    }
    for (const Ref<GameObject>& f : exhaustFlames) Show(f, false);
    for (const CarWheel& w : wheels) {
        Show(w.skidSmoke, false);
        Show(w.skidDust, false);
    }
    if (AudioSource* s = engineSound.get()) {
        if (!s->clip) s->clip = SoundBank::Get("engine");
        s->loop = true;
        if (!s->isPlaying()) s->Play();
    }
    if (AudioSource* s = skidSound.get()) {
        if (!s->clip) s->clip = SoundBank::Get("squeal");
        s->loop = true;
        // Silent and not started here; Effects starts it once a tyre squeals.
        s->volume = 0;
    }
}

void CarController::FixedUpdate() {
    Rigidbody* rb = rigid.get();
    // A kinematic body skips the whole step, so speed, gear and wheel torques keep their last
    // values.
    if (!rb || rb->isKinematic) return;
    const float dt = Time::fixedDeltaTime;
    speed = Vector3::Dot(rb->velocity(), transform()->forward()) * 3.6f;
    Steering(dt);
    Engine(dt);
    AntiRoll();
    Assists(dt);
    ApplySpeedCap();
}

// Scales the whole velocity, vertical part included, and keeps its direction: with a cap of 90
// km/h, 30 m/s becomes 25 m/s. After Awake nothing in this class ties the cap to maxspeed, so
// raising maxspeed alone does not lift it.
void CarController::ApplySpeedCap() {
    Rigidbody* rb = rigid.get();
    if (!rb) return;
    const Vector3 v = rb->velocity();
    const float kmh = v.magnitude() * 3.6f;
    if (kmh > speedCap) rb->setVelocity(v.normalized() * (speedCap / 3.6f));
}

void CarController::Steering(float dt) {
    // The wheel turns at a limited rate: at 6 units per second a 0.02 s step moves it by 0.12, so
    // centre to full lock takes about a sixth of a second.
    steer_ = Mathf::MoveTowards(steer_, Mathf::Clamp(steerInput, -1.0f, 1.0f), steeringSpeed * dt);
    const float limit = SteerLimit(speed);
    float angle = steer_ * limit;
    if (useCounterSteering) {
        // Steer into the slide: towards where the body is actually going.
        const Rigidbody& rb = *rigid.get();
        const Vector3 local = transform()->InverseTransformDirection(rb.velocity());
        // The slip angle means little when the car is slow or rolling backwards, so a clear
        // forward speed in m/s is required.
        if (local.z > 3.0f) {
            const float slip = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
            if (std::fabs(slip) > 3.0f) angle += slip * counterSteeringFactor;
        }
    }
    // Clamped to the full lock, not to the speed-dependent limit, so counter-steering may go
    // beyond what the driver can ask for at speed.
    angle = Mathf::Clamp(angle, -steerAngle, steerAngle);
    for (int i : {kFrontLeft, kFrontRight})
        if (WheelCollider* w = wheels[static_cast<size_t>(i)].collider.get()) w->steerAngle = angle;
}

// Picks the direction, works out engine speed and gear, then shares torque and brakes among the
// wheels. Both torques are rewritten for every wheel at each step, so nothing carries over from
// the last one.
void CarController::Engine(float dt) {
    const float throttle = Mathf::Clamp01(gasInput);
    const float brakeReq = Mathf::Clamp01(std::max(brakeInput, -gasInput));
    const float vF = speed / 3.6f;

    // A brake held at a standstill engages reverse; throttle takes it out again. While reversing
    // the pedals swap roles.
    if (!reverse_ && brakeReq > 0.1f && throttle < 0.1f && vF < kStandstill) reverse_ = true;
    else if (reverse_ && throttle > 0.1f && vF > -kStandstill) reverse_ = false;
    // While reversing at speed, full throttle gives drive 0 and brake 1; only when the car has
    // slowed to within kStandstill does throttle select forward again.
    const float drive = reverse_ ? brakeReq : throttle;
    const float brake = reverse_ ? throttle : brakeReq;

    // Engine speed from road speed through the gearbox; the clutch lets it rev while pulling away.
    float wheelRadius = 0.34f;
    if (const WheelCollider* w = wheels[kRearLeft].collider.get()) wheelRadius = std::max(w->radius, 0.05f);
    // Comes from the body's speed, not the wheel's spin, so wheelspin does not rev the engine. At
    // 20 m/s on a 0.34 m wheel this is about 562 rpm, or some 6670 at the engine in first gear.
    const float wheelRPM = std::fabs(vF) / (2 * Mathf::PI * wheelRadius) * 60;
    if (reverse_) currentGear = -1;
    else if (currentGear < 0) currentGear = 0;
    const int last = static_cast<int>(gearRatios.size()) - 1;
    // Without gear ratios the wheels are left untouched.
    if (last < 0) return;
    const float ratio = reverse_ ? reverseRatio : gearRatios[static_cast<size_t>(std::min(currentGear, last))];
    // A top speed raised above the tuned one (a mission's souped-up car) lengthens the gearing and
    // adds the torque to pull it against the drag, so the engine model really gets there.
    // The tuning is read at the first step: templates set maxspeed after the controller wakes.
    if (tunedMaxspeed_ <= 0) tunedMaxspeed_ = maxspeed;
    const float boost = tunedMaxspeed_ > 0 && maxspeed > tunedMaxspeed_ ? maxspeed / tunedMaxspeed_ : 1.0f;
    const float boostedFinalDrive = finalDrive / boost;
    engineRPM = wheelRPM * ratio * boostedFinalDrive;
    // In first and reverse the throttle alone holds the revs up: full throttle gives at least 900
    // + 3300 * 0.6 = 2880 rpm, still below the up-shift point, so a standing car does not shift.
    if (currentGear <= 0) engineRPM = std::max(engineRPM, minEngineRPM + drive * (peakTorqueRPM - minEngineRPM) * 0.6f);
    engineRPM = Mathf::Clamp(engineRPM, minEngineRPM, maxEngineRPM);

    shiftTimer_ -= dt;
    if (!reverse_ && shiftTimer_ <= 0) {
        // Neighbouring ratios must be close enough that an up-shift lands above gearShiftDownRPM:
        // leaving first at 6300 rpm lands near 4100 in second, well above 2600. The new gear takes
        // effect at the next step, as ratio was read before.
        if (engineRPM > gearShiftUpRPM && currentGear < last) {
            ++currentGear;
            shiftTimer_ = gearShiftDelay;
            if (drive > 0.8f) flameTimer_ = 0.15f;
        } else if (engineRPM < gearShiftDownRPM && currentGear > 0) {
            --currentGear;
            shiftTimer_ = gearShiftDelay;
        }
    }

    const float topSpeed = reverse_ ? kReverseTopSpeed : maxspeed;
    // With the defaults the drive is full up to 148 km/h, half at 154 and gone at 160.
    const float fade = Mathf::Clamp01((topSpeed - std::fabs(speed)) / std::max(fadeBelowTopSpeed, 0.1f));
    const float limiter = engineRPM >= maxEngineRPM - 1 ? 0.0f : 1.0f;
    // The torque gains boost squared while the gearing loses boost once: doubling maxspeed gives 4
    // times the engine torque through half the final drive, so twice the push at the wheels. The
    // cap starts to bite at a boost of about 3.5.
    const float axleTorque = engineTorque * std::min(boost * boost, kMaxBoostTorque) * TorqueCurve(engineRPM) *
                             drive * ratio * boostedFinalDrive * fade * limiter;
    // The split is by layout, not by contact: a driven wheel that is missing or in the air does
    // not pass its share on.
    const int driven = wheelDrive == WheelDrive::All ? 4 : 2;
    const float sign = reverse_ ? -1.0f : 1.0f;

    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheels[static_cast<size_t>(i)].collider.get();
        if (!w) continue;
        const bool isDriven = wheelDrive == WheelDrive::All || (wheelDrive == WheelDrive::Rear ? IsRear(i) : IsFront(i));
        WheelHit hit;
        const bool grounded = w->GetGroundHit(hit);
        const float r = std::max(w->radius, 0.05f);
        const float muL = w->forwardFriction.extremumValue * w->forwardFriction.stiffness;
        // The most torque the tyre can pass to the ground: load times peak friction times radius.
        // 4000 N at friction 1 on a 0.34 m wheel gives 1360 N m.
        const float gripTorque = grounded ? hit.force * muL * r : 0.0f;

        float motor = isDriven ? axleTorque / static_cast<float>(driven) : 0.0f;
        // Traction help: trim the torque the tyre cannot put down.
        if (grounded && motor > gripTorque) motor = Mathf::Lerp(motor, gripTorque, tractionHelper);
        w->motorTorque = sign * motor;

        const float share = IsFront(i) ? frontBrakeBias : 1 - frontBrakeBias;
        // The factor 2 makes an even bias give brakeTorque at each wheel; a bias of 0.6 gives 3120
        // in front and 2080 behind.
        float b = brakeTorque * brake * share * 2;
        // Off below 1 m/s, so the full brake can hold the car at rest.
        if (ABS && grounded && std::fabs(vF) > 1.0f) b = std::min(b, gripTorque * 0.98f);
        // Added after the ABS limit on purpose, so the handbrake can lock the rear wheels.
        if (IsRear(i)) b += handbrakeTorque * Mathf::Clamp01(handbrakeInput);
        w->brakeTorque = b;
    }
}

// Pushes the body down at the more extended wheel and up at the more compressed one. Extensions of
// 0.8 left and 0.3 right at stiffness 9000 give 4500 N. A wheel in the air counts as fully
// extended but gets no push itself.
void CarController::AntiRoll() {
    Rigidbody* rb = rigid.get();
    auto axle = [&](int l, int r, float stiffness) {
        WheelCollider* wl = wheels[static_cast<size_t>(l)].collider.get();
        WheelCollider* wr = wheels[static_cast<size_t>(r)].collider.get();
        if (!wl || !wr || stiffness <= 0) return;
        const bool gl = wl->isGrounded(), gr = wr->isGrounded();
        if (!gl && !gr) return;
        // A grounded wheel's up axis, walked up the tree once for its travel and its push: pushing
        // on the body moves no transform.
        const Vector3 upL = gl ? wl->transform()->up() : Vector3::zero();
        const Vector3 upR = gr ? wr->transform()->up() : Vector3::zero();
        const float force = (Extension(*wl, upL) - Extension(*wr, upR)) * stiffness;
        if (gl) rb->AddForceAtPosition(upL * -force, wl->transform()->position());
        if (gr) rb->AddForceAtPosition(upR * force, wr->transform()->position());
    };
    axle(kFrontLeft, kFrontRight, antiRollFrontHorizontal);
    axle(kRearLeft, kRearRight, antiRollRearHorizontal);
}

void CarController::Assists(float dt) {
    Rigidbody& rb = *rigid.get();
    const Transform& t = *transform();
    int grounded = 0;
    bool sliding = false;
    for (const CarWheel& cw : wheels) {
        const WheelCollider* w = cw.collider.get();
        WheelHit hit;
        if (!w || !w->GetGroundHit(hit)) continue;
        ++grounded;
        sliding = sliding || std::fabs(hit.sidewaysSlip) > skidThreshold || std::fabs(hit.forwardSlip) > skidThreshold;
    }
    isSliding = sliding;

    const float yaw = t.rotation().eulerAngleY();
    if (grounded == 4) {
        // Carry part of each change of heading into the velocity: the car goes where it points
        // instead of sliding on like soap.
        const float turn = Mathf::DeltaAngle(oldYaw_, yaw);
        if (std::fabs(turn) < 10.0f && steeringHelper > 0) {
            const Vector3 v = rb.velocity();
            rb.setVelocity(Quaternion::AngleAxis(turn * steeringHelper * 0.5f, t.up()) * v);
        }
    }
    // Stored even with wheels off the ground, so a turn made in the air is not applied to the
    // velocity on landing.
    oldYaw_ = yaw;

    if (sliding && grounded > 0 && angularDragWhileSliding > 0) {
        Vector3 w = rb.angularVelocity();
        const Vector3 up = t.up();
        const float spin = Vector3::Dot(w, up);
        // Damps only the spin about the car's up axis, leaving roll and pitch alone. Dividing
        // rather than subtracting means the spin shrinks but never changes sign, however long the
        // step.
        const float kept = spin / (1 + angularDragWhileSliding * 10 * dt);
        rb.setAngularVelocity(w + up * (kept - spin));
    }
    if (grounded > 0 && downforce > 0) {
        const float v2 = rb.velocity().sqrMagnitude();
        rb.AddForce(t.up() * (-downforce * v2));
    }
}

void CarController::Update() {
    for (CarWheel& cw : wheels) {
        const WheelCollider* w = cw.collider.get();
        GameObject* model = cw.model.get();
        if (!w || !model) continue;
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        model->transform().SetPositionAndRotation(p, q);
    }
    Effects();
}

void CarController::Effects() {
    float squeal = 0;
    for (CarWheel& cw : wheels) {
        const WheelCollider* w = cw.collider.get();
        WheelHit hit;
        bool smoke = false, dust = false;
        if (w && w->GetGroundHit(hit)) {
            const float slip = std::max(std::fabs(hit.sidewaysSlip), std::fabs(hit.forwardSlip));
            const bool skid = slip > skidThreshold && std::fabs(speed) > 5;
            const bool terrain = hit.collider && hit.collider->kind() == Collider::Kind::Terrain;
            // The worst wheel sets the volume: silent at the threshold, full half a unit of slip
            // above it. Terrain makes dust but no squeal.
            if (skid && !terrain) squeal = std::max(squeal, Mathf::Clamp01((slip - skidThreshold) * 2));
            // Low quality never shows tyre smoke or dust.
            if (qualityLevel >= 1) {
                smoke = skid && !terrain;
                dust = skid && terrain;
            }
        }
        // Runs for wheels without contact too, which hides their effects as soon as they leave the
        // ground.
        Show(cw.skidSmoke, smoke);
        Show(cw.skidDust, dust);
    }
    if (AudioSource* s = skidSound.get()) {
        s->volume = squeal;
        if (squeal > 0 && !s->isPlaying()) s->Play();
        else if (squeal <= 0 && s->isPlaying()) s->Stop();
    }
    if (AudioSource* s = engineSound.get())
        s->pitch = Mathf::Clamp(0.6f + 1.4f * engineRPM / std::max(maxEngineRPM, 1.0f), 0.5f, 2.5f);
    // Counts down in frame time what an up-shift in Engine started.
    flameTimer_ = std::max(0.0f, flameTimer_ - Time::deltaTime);
    const bool flames = useExhaustFlame && flameTimer_ > 0;
    for (const Ref<GameObject>& f : exhaustFlames) Show(f, flames);
}

void CarController::OnCollisionEnter(const Collision& c) {
    if (c.relativeVelocity.magnitude() < minimumCollisionForce) return;
    const Transform* parent = transform()->parent();
    if (parent && c.gameObject == parent->gameObject()) return;
    // Without a crash source of its own, the car plays the sound through the engine's.
    AudioSource* s = crashSound ? crashSound.get() : engineSound.get();
    // The volume grows with the impact, from 0.3 at the default threshold of 6 m/s to full at 20.
    if (s) s->PlayOneShot(SoundBank::Get("crash"), Mathf::Clamp01(c.relativeVelocity.magnitude() / 20));
    if (onCrash) onCrash();
}

}  // namespace rc
