// What the car's physics layer was last told, for tests that run the command layer without a car.
#pragma once

namespace rc::test {

struct CarCalls {
    float motor = 0, steer = 0, brake = 0;
    int inertie = -1;
    int motorCalls = 0, steerCalls = 0, brakeCalls = 0, failedWater = 0;
};

// Reset by the scene fixture; written by every CarPhysics in the test binary.
CarCalls& carCalls();

}  // namespace rc::test
