// What makes the world drivable: the player's components on the car, the chase camera, the on-screen controls.
#pragma once

namespace rc {

class GameObject;

namespace world {

// The driving layer of a car template: player manager, command layer, both control schemes,
// righting helper, shadow and spray sensors. The car is tagged "Player" so markers and triggers know it.
void AddPlayerRig(GameObject* car);

// The chase camera on "Main Camera" (created when missing), the on-screen controls under
// "AllControl"/"GuiControl" with the map button built by the mission flow, and the shadow and spray
// objects the car's shadow looks for. Call after the mission flow is built.
void BuildDrivingRig();

}  // namespace world
}  // namespace rc
