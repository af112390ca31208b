// Stands in for the car's physics layer: records the commands instead of driving a vehicle.
#include "FakeCarPhysics.h"

#include "game/vehicle/CarPhysics.h"

namespace rc {

namespace test {
// Built on first use and shared by the whole test binary; returned by reference, so assigning {}
// to it clears the record.
CarCalls& carCalls() {
    static CarCalls c;
    return c;
}
}  // namespace test

// Keeps the last force and counts the call, so a test can tell a command of zero from no command
// at all.
void CarPhysics::InputMotor(float force) {
    test::carCalls().motor = force;
    ++test::carCalls().motorCalls;
}
void CarPhysics::InputSteer(float force) {
    test::carCalls().steer = force;
    ++test::carCalls().steerCalls;
}
void CarPhysics::InputBreak(float force) {
    test::carCalls().brake = force;
    ++test::carCalls().brakeCalls;
}
float CarPhysics::GetMaxspeed() const { return 0; }
void CarPhysics::SetMaxspeed(float) {}
float CarPhysics::GetRealMaxspeed() const { return 0; }
void CarPhysics::SetRealMaxspeed(float) {}
void CarPhysics::FailedWater() { ++test::carCalls().failedWater; }
void CarPhysics::ResetPhysics() {}
void CarPhysics::AddInertie(int yes) { test::carCalls().inertie = yes; }
void CarPhysics::NewCarDamage() { GetCarDamageFunc.Invoke(); }
// There is no rigid body here. The Drive tests read speed through this pointer, so they need the
// real physics class linked instead.
Rigidbody* CarPhysics::body() const { return nullptr; }
void CarPhysics::Awake() {}
void CarPhysics::Start() {}
void CarPhysics::Update() {}

}  // namespace rc
