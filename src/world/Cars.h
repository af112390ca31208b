// Templates of the player's cars, "car/Car1" upwards, and the tuning that sets them apart.
#pragma once

#include "packages/vehicle/CarController.h"

namespace rc {
class GameObject;
class TrafficCar;
}  // namespace rc

namespace rc::world {

// Number of cars the garage offers; "car/Car" + 1..kCarCount are registered.
inline constexpr int kCarCount = 8;

// What sets one garage car apart from the next: weight, engine, top speed, tyres and size.
struct CarTuning {
    float mass;
    float engineTorque;  // N m at the peak
    float maxspeed;      // km/h
    CarController::WheelDrive drive;
    float tyreGrip;
    float finalDrive;
    float halfWheelbase;  // m from the centre to each axle
    float halfTrack;      // m from the centre line to each wheel
    float wheelRadius;
    float minimumCollisionForce;  // m/s
};

// Car `number`'s tuning, 1..kCarCount.
const CarTuning& CarTuningOf(int number);

// Where the wheels hang: the suspension's top below the body's origin, and its travel.
inline constexpr float kWheelMountY = -0.15f;
inline constexpr float kSuspension = 0.25f;

// The garage's 0..100 bars, read off the tuning so the bars never promise what the car does not do.
// Acceleration: 70 % the launch (first gear's push at the tyres per kilogram, capped by what the
// driven wheels grip: all four, or two carrying about half the weight; 4 to 10 m/s²) and 30 % the
// engine torque per kilogram further up the gears (0.10 to 0.35 N m/kg). Speed: the top speed, 100
// to 190 km/h. Handling: tyre grip, 0.85 to 1.15. Each clamped to the bar.
struct CarRatings {
    float acc, speed, hand;
};
CarRatings RateCar(const CarTuning& t);

void RegisterCars();

// A traffic car for TrafficSpawner::carFactory: the traffic package's car (its colliders and
// driving untouched) wearing a CarModels body, the model and paint changing from one car of
// `container` to the next.
TrafficCar* BuildTrafficCar(GameObject* container, int layer = 0);

}  // namespace rc::world
