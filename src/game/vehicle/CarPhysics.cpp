/*
 * Passes the game's driving input and speed limits to the car's controller, and reports the car's
 * speed, crashes and drowning back to the game. Awake looks up the body, controller and scene
 * objects, and the methods test each one before use, so a missing one skips its own step. Update
 * measures speed and adjusts traffic as the car crosses the town's edge. The body's useGravity
 * doubles as the drowned flag: FailedWater clears it, Update sinks the car while it is off, and
 * ResetPhysics turns it back on.
 */
#include "game/vehicle/CarPhysics.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Renderer.h"
#include "engine/core/Resources.h"
#include "engine/physics/Physics.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/missions/ManageMission.h"
#include "game/missions/Write.h"
#include "packages/traffic/TrafficSpawner.h"
#include "packages/vehicle/CarController.h"

namespace rc {

namespace {

constexpr int kTrafficInTown = 15;
constexpr int kTrafficOutside = 8;

}  // namespace

Rigidbody* CarPhysics::body() const { return body_.get(); }

void CarPhysics::Awake() {
    body_ = GetComponent<Rigidbody>();
    vehicleController = GetComponent<CarController>();
    if (GameObject* cam = GameObject::Find("Main Camera")) myWrite = cam->GetComponent<Write>();
    if (GameObject* missions = GameObject::Find("Missions")) manageMission = missions->GetComponent<ManageMission>();

    if (Renderer* paint = bodyColor.get()) paint->color = Config::COLORCAR;

    if (CarController* c = vehicleController.get()) {
        // The anti-roll values are scaled in place, so running this twice on one controller would
        // soften them twice.
        if (Config::MODE_DRIFT) {
            c->antiRollFrontHorizontal /= 1.5f;
            c->antiRollRearHorizontal /= 1.5f;
            c->useCounterSteering = true;
        } else {
            c->useExhaustFlame = false;
        }
        // The controller sounds the crash; the game counts it as damage.
        c->onCrash = [this] { NewCarDamage(); };
        c->qualityLevel = Config::Quality;
    }

    if (GameObject* centre = GameObject::Find("CityCenter")) cityCenter = centre->transform().position();
    if (GameObject* spawner = GameObject::Find("TrafficSpawner")) trafficSpawner = spawner->GetComponent<TrafficSpawner>();
}

void CarPhysics::Start() {
    // The spawner may be made after the car in the same scene start.
    if (!trafficSpawner)
        if (GameObject* spawner = GameObject::Find("TrafficSpawner")) trafficSpawner = spawner->GetComponent<TrafficSpawner>();
}

void CarPhysics::Update() {
    Rigidbody* rb = body_.get();

    if (Config::refreshObjectQuality) {
        const float d = Utils::DistanceFast(transform()->position(), cityCenter);
        // isInCity makes the spawner hear only of crossings, not every check. It starts true, so a
        // car that begins in town triggers no call until it has left and come back.
        if (d > citySize && isInCity) {
            isInCity = false;
            if (TrafficSpawner* s = trafficSpawner.get()) s->SetCarCount(kTrafficOutside);
        } else if (d <= citySize && !isInCity) {
            isInCity = true;
            if (TrafficSpawner* s = trafficSpawner.get()) s->SetCarCount(kTrafficInTown);
        }
    }

    if (!rb) return;
    // Projecting onto the nose direction leaves out sideways sliding and makes reversing negative.
    Speed_ = Vector3::Dot(rb->velocity(), transform()->forward());
    // The record rises only outside missions.
    if (Speed_ > Config::MaxSpeed && Config::MissionStep == Config::mstepNone) Config::MaxSpeed = Speed_;
    // Full strength comes at 30 m/s in either direction: -15 gives 0.5, 45 gives 1.
    Speed01 = Mathf::Clamp01(std::fabs(Speed_ / 30.0f));

    // Drowned: sink slowly.
    if (!rb->useGravity) rb->AddForce(Vector3(0, -1, 0), ForceMode::Acceleration);
}

// A negative force also presses the brake: -0.4 sets gasInput to -0.4 and brakeInput to 0.4, while
// any positive force releases the brake.
void CarPhysics::InputMotor(float force) {
    if (CarController* c = vehicleController.get()) {
        c->gasInput = force;
        c->brakeInput = Mathf::Clamp01(-force);
    }
}

void CarPhysics::InputSteer(float force) {
    if (CarController* c = vehicleController.get()) c->steerInput = Mathf::Clamp(force, -1.0f, 1.0f);
}

// Works the handbrake; the foot brake is set by InputMotor.
void CarPhysics::InputBreak(float force) {
    if (CarController* c = vehicleController.get()) c->handbrakeInput = force;
}

// Reads the hard cap, not the car's own top speed, and gives 0 without a controller.
float CarPhysics::GetMaxspeed() const {
    const CarController* c = vehicleController.get();
    return c ? c->speedCap : 0.0f;
}

void CarPhysics::SetMaxspeed(float maxs) {
    if (CarController* c = vehicleController.get()) c->speedCap = maxs;
}

float CarPhysics::GetRealMaxspeed() const {
    const CarController* c = vehicleController.get();
    return c ? c->maxspeed : 0.0f;
}

void CarPhysics::SetRealMaxspeed(float maxs) {
    if (CarController* c = vehicleController.get()) {
        // A raised top speed lifts the hard cap with it (unless a mission holds the car below its
        // top speed), and bringing the top speed back puts the cap back as it was.
        if (maxs > c->maxspeed && c->speedCap >= c->maxspeed && c->speedCap < maxs) {
            // With top speed 50 and cap 60, raising to 70 stores 60 and lifts the cap to 70; going
            // back to 50 restores 60. A mission cap of 40 is below the top speed, so it stays put.
            capBeforeRaise_ = c->speedCap;
            c->speedCap = maxs;
        } else if (maxs < c->maxspeed && capBeforeRaise_ > 0) {
            c->speedCap = capBeforeRaise_;
            // Zero means no lifted cap is waiting to be restored.
            capBeforeRaise_ = 0;
        }
        c->maxspeed = maxs;
    }
}

void CarPhysics::FailedWater() {
    if (Rigidbody* rb = body_.get()) {
        // Update takes this as the sign to start sinking the car.
        rb->useGravity = false;
        rb->drag = 5;
        rb->angularDrag = 0.8f;
        // Roll it over as it goes under.
        rb->AddRelativeTorque(Vector3(30000.0f, 20000.0f * static_cast<float>(Utils::nbRandomSens()),
                                      20000.0f * static_cast<float>(Utils::nbRandomSens())),
                              ForceMode::Impulse);
    }
    if (const ObjectTemplate* splash = Resources::Load(heliSplash))
        Instantiate(*splash, transform()->position(), Quaternion::identity());
    if (Write* w = myWrite.get()) {
        w->hasFailedExplication = true;
        w->failedExplication = "Don't fall in the water !";
    }
    if (ManageMission* m = manageMission.get()) m->LostMission();
}

void CarPhysics::ResetPhysics() {
    if (Rigidbody* rb = body_.get()) {
        rb->drag = 0.05f;
        rb->angularDrag = 0.5f;
        rb->useGravity = true;
    }
}

void CarPhysics::AddInertie(int yes) {
    // Only 1 selects the heavier drag; any other value returns to the same 0.05 that ResetPhysics
    // sets.
    if (Rigidbody* rb = body_.get()) rb->drag = yes == 1 ? 0.3f : 0.05f;
}

// Reached through the controller's onCrash, set in Awake.
void CarPhysics::NewCarDamage() {
    if (!GetCarDamageFunc.empty()) GetCarDamageFunc.Invoke();
}

}  // namespace rc
