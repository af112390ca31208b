// Low-poly models of the eight garage cars, shared by the driving templates and the garage showcase.
#pragma once

#include "engine/core/Math.h"

namespace rc {
class GameObject;
class Gyrophare;
}  // namespace rc

namespace rc::world {

// Builds car `number`'s (1..kCarCount) body under `parent`: the painted shell, its glass, trim and
// lamps (and, on the police car, the light bar with its beacons). Returns the painted shell: its
// MeshRenderer's material is white, so whoever tints the renderer or its material paints the car.
// Every object built takes `parent`'s layer. The meshes are built on first use and shared.
GameObject* BuildCarBody(int number, GameObject* parent);

// One drawn wheel of car `number` (tyre and rim, axle along x) under `parent`, centred on it.
GameObject* BuildCarWheel(int number, GameObject* parent);

// Where wheel `wheel` (front left, front right, rear left, rear right) of car `number` stands at
// rest, in the body's space.
Vector3 CarWheelRest(int number, int wheel);

// The right taillight of car `number`: the centre of its outer face in the body's space, and its
// width and height. The left one is its mirror across x = 0.
struct CarLamp {
    Vector3 centre;
    Vector2 size;
};
CarLamp CarTailLamp(int number);

// The police car's beacons under a body BuildCarBody made, or null on the other cars.
Gyrophare* CarBeacons(GameObject* body);

// The model number of the patrol car, the one with the light bar.
inline constexpr int kPoliceModel = 7;

// The drawn parts of a car the computer drives (mission AI, traffic): model `number`'s body painted
// `paint`, its four wheels where the model puts them, and a brake light over each taillight, built
// switched off. Only looks: whoever calls keeps the colliders, wheel physics and mass it had, and
// the models fit a body about 4 m long standing on ground 0.6 m below its origin.
struct ComputerCarBody {
    GameObject* body = nullptr;
    GameObject* brakeLights[2] = {nullptr, nullptr};
    Gyrophare* beacons = nullptr;  // the patrol car's, off; null on the others
};
ComputerCarBody BuildComputerCarBody(int number, GameObject* parent, const Color& paint);

// Traffic's n-th car (n from 0): a model other than the patrol car and a paint from a palette of
// everyday colours, so that neighbouring cars of the town seldom look alike.
int TrafficModel(int n);
Color TrafficPaint(int n);

}  // namespace rc::world
