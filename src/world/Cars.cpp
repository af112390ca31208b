#include "world/Cars.h"

#include "world/CarModels.h"
#include "world/DrivingRig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Renderer.h"
#include "engine/core/Resources.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/missions/Gyrophare.h"
#include "game/vehicle/CarPhysics.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/vehicle/CarController.h"

namespace rc::world {

namespace {

constexpr int kPlayerLayer = 8;

// From the cheap town hatch to the fastest car of the garage.
constexpr std::array<CarTuning, kCarCount> kModels{{
    {1050, 200, 128, CarController::WheelDrive::Front, 0.95f, 3.9f, 1.25f, 0.76f, 0.32f, 6},
    {1150, 225, 138, CarController::WheelDrive::Rear, 1.0f, 3.8f, 1.30f, 0.78f, 0.33f, 6},
    {1200, 255, 148, CarController::WheelDrive::Rear, 1.0f, 3.7f, 1.32f, 0.80f, 0.34f, 6},
    {1300, 285, 152, CarController::WheelDrive::All, 1.05f, 3.7f, 1.35f, 0.82f, 0.40f, 7},
    {1250, 310, 160, CarController::WheelDrive::Rear, 1.0f, 3.6f, 1.35f, 0.80f, 0.34f, 6},
    {1350, 345, 165, CarController::WheelDrive::All, 1.05f, 3.6f, 1.38f, 0.84f, 0.35f, 7},
    {1250, 375, 172, CarController::WheelDrive::Rear, 1.05f, 3.5f, 1.36f, 0.82f, 0.34f, 6},
    {1300, 430, 180, CarController::WheelDrive::Rear, 1.1f, 3.4f, 1.40f, 0.84f, 0.34f, 6},
}};

constexpr const char* kWheelNames[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
constexpr float kMountY = kWheelMountY;

GameObject* Child(GameObject* parent, const std::string& name, const Vector3& local) {
    GameObject* go = GameObject::Create(name, parent);
    go->setLayer(kPlayerLayer);
    go->transform().setLocalPosition(local);
    return go;
}

// The sprung mass: a low, light-damped body.
void AddBody(GameObject* car, const CarTuning& m) {
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = m.mass;
    rb->drag = 0.05f;
    rb->angularDrag = 0.5f;
    rb->maxAngularVelocity = 7;
}

// A lower hull and a cabin; the cabin is what counts as the roof under water.
void AddColliders(GameObject* car, const CarTuning& m) {
    const float length = 2 * m.halfWheelbase + 1.5f;
    // The hull is what markers and finish lines recognise as the player's car.
    GameObject* hullObj = Child(car, "Hull", {0, 0.1f, 0});
    hullObj->setTag("Player");
    auto* hull = hullObj->AddComponent<BoxCollider>();
    hull->size = {2 * m.halfTrack + 0.2f, 0.6f, length};
    GameObject* cabin = Child(car, "Cabin", {0, 0.65f, -0.2f});
    cabin->setTag("TopWater");
    cabin->AddComponent<BoxCollider>()->size = {2 * m.halfTrack, 0.5f, length * 0.5f};
}

// The body's paint (white material: CarPhysics tints it with the colour chosen in the garage).
Renderer* AddPaint(GameObject* car, int number) {
    return BuildCarBody(number, car)->GetComponent<MeshRenderer>();
}

// The police car's beacons and siren, off until the player switches them on.
void AddBeacons(GameObject* car, GameObject* body) {
    Gyrophare* beacons = CarBeacons(body);
    if (!beacons) return;
    auto* manage = car->AddComponent<GyroManage>();
    manage->gyro1 = beacons;
    // The siren has a source of its own: the car's first source is the engine.
    GameObject* sirenObj = Child(car, "Siren", {0, 0.8f, 0});
    auto* source = sirenObj->AddComponent<AudioSource>();
    source->loop = true;
    source->playOnAwake = false;
    auto* siren = sirenObj->AddComponent<Siren>();
    for (const char* clip : {"siren", "siren_yelp"})
        if (AudioClipPtr c = SoundBank::Get(clip)) siren->a.push_back(c);
    manage->audioSiren = siren;
}

void AddWheels(GameObject* car, int number, const CarTuning& m, CarController& controller) {
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * m.halfTrack;
        const float z = (i < 2 ? 1.0f : -1.0f) * m.halfWheelbase;
        GameObject* mount = Child(car, kWheelNames[i], {x, kMountY, z});
        auto* wc = mount->AddComponent<WheelCollider>();
        wc->radius = m.wheelRadius;
        wc->suspensionDistance = kSuspension;
        wc->mass = 20;
        // Tyre forces act near the centre of mass: little body roll, no tipping on kerbs.
        wc->forceAppPointDistance = 0.25f;
        CarWheel& w = controller.wheels[static_cast<size_t>(i)];
        w.collider = wc;
        // The drawn wheel, posed from its collider every frame by the controller.
        w.model = Child(car, std::string(kWheelNames[i]) + "Mesh", {x, kMountY - kSuspension * 0.5f, z});
        BuildCarWheel(number, w.model.get());
        w.skidSmoke = Child(mount, "SkidSmoke", {0, -kSuspension - m.wheelRadius, 0});
        w.skidDust = Child(mount, "SkidDust", {0, -kSuspension - m.wheelRadius, 0});
    }
}

void AddExhaust(GameObject* car, const CarTuning& m, CarController& controller) {
    GameObject* exhaust = Child(car, "Exhaust", {0.4f, 0, -(m.halfWheelbase + 0.75f)});
    controller.exhaustSmokes.push_back(Child(exhaust, "ExhaustSmoke", {}));
    controller.exhaustFlames.push_back(Child(exhaust, "ExhaustFlame", {}));
}

AudioSource* AddSound(GameObject* car, const char* clip, bool loop) {
    auto* s = car->AddComponent<AudioSource>();
    s->clip = SoundBank::Get(clip);
    s->loop = loop;
    s->playOnAwake = false;
    return s;
}

void AddSounds(GameObject* car, CarController& controller) {
    controller.engineSound = AddSound(car, "engine", true);
    controller.crashSound = AddSound(car, "crash", false);
    controller.skidSound = AddSound(car, "squeal", true);
}

CarController& AddController(GameObject* car, const CarTuning& m) {
    auto* c = car->AddComponent<CarController>();
    c->engineTorque = m.engineTorque;
    c->maxspeed = c->speedCap = m.maxspeed;
    c->wheelDrive = m.drive;
    c->tyreGrip = m.tyreGrip;
    c->finalDrive = m.finalDrive;
    c->minimumCollisionForce = m.minimumCollisionForce;
    // Heavier cars get stiffer bars.
    c->antiRollFrontHorizontal = 7.5f * m.mass;
    c->antiRollRearHorizontal = 6.0f * m.mass;
    return *c;
}

void AddCarPhysics(GameObject* car, Renderer* paint) { car->AddComponent<CarPhysics>()->bodyColor = paint; }

// The player's car number `number`, at rest with its wheels at their ride height.
GameObject* CarTemplate(int number) {
    const CarTuning& m = kModels[static_cast<size_t>(number - 1)];
    GameObject* car = GameObject::Create("Car" + std::to_string(number));
    car->setLayer(kPlayerLayer);
    AddBody(car, m);
    AddColliders(car, m);
    Renderer* paint = AddPaint(car, number);
    AddBeacons(car, paint->gameObject());
    CarController& controller = AddController(car, m);
    AddWheels(car, number, m, controller);
    AddExhaust(car, m, controller);
    AddSounds(car, controller);
    AddCarPhysics(car, paint);
    AddPlayerRig(car);
    return car;
}

}  // namespace

const CarTuning& CarTuningOf(int number) { return kModels[static_cast<size_t>(std::clamp(number, 1, kCarCount) - 1)]; }

CarRatings RateCar(const CarTuning& t) {
    const auto bar = [](float v, float lo, float hi) { return std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f); };
    // The launch: the push of first gear at the tyres, no more than the driven wheels can grip (all
    // four, or about half the weight on two); then how much engine each kilogram has further up.
    constexpr float firstGear = 3.30f;  // the controller's first gear: no car changes the gearbox
    const float push = t.engineTorque * t.finalDrive * firstGear / (t.mass * t.wheelRadius);
    const float share = t.drive == CarController::WheelDrive::All ? 1.0f : 0.55f;
    const float launch = std::min(push, t.tyreGrip * 9.81f * share);
    const float acc = 0.7f * bar(launch, 4, 10) + 0.3f * bar(t.engineTorque / t.mass, 0.10f, 0.35f);
    return {std::round(100 * acc), std::round(100 * bar(t.maxspeed, 100, 190)), std::round(100 * bar(t.tyreGrip, 0.85f, 1.15f))};
}

TrafficCar* BuildTrafficCar(GameObject* container, int layer) {
    const int n = container ? static_cast<int>(container->transform().childCount()) : 0;
    TrafficCar* car = TrafficCar::Build(container, layer);
    BuildComputerCarBody(TrafficModel(n), car->gameObject(), TrafficPaint(n));
    return car;
}

void RegisterCars() {
    for (int n = 1; n <= kCarCount; ++n)
        Resources::RegisterTemplate("car/Car" + std::to_string(n), [n] { return CarTemplate(n); });
}

}  // namespace rc::world
