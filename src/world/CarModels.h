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

// The police car's beacons under a body BuildCarBody made, or null on the other cars.
Gyrophare* CarBeacons(GameObject* body);

}  // namespace rc::world
