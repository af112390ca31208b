// The simulation behind Physics: one per running scene set, stepped by the Runtime.
#pragma once

#include <memory>

#include "engine/core/Runtime.h"

namespace rc {

class GameObject;

// Register it with a Runtime (the constructor does); each fixed step it pushes transform edits,
// runs the wheels, steps the simulation once by the fixed time step, writes the bodies' poses
// back and delivers trigger and contact callbacks. The newest live world is the current one.
// It must be destroyed before the Runtime it is registered with.
class PhysicsWorld final : public RuntimeSystem {
public:
    explicit PhysicsWorld(Runtime* runtime = Runtime::Current());
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld* Current();

    void FixedStep(float fixedDeltaTime) override;
    void OnObjectDestroyed(GameObject& obj) override;

    // Applies pending structure changes and transform edits without stepping.
    void SyncTransforms();

    int stepCount() const;
    struct Stats {
        int bodies = 0;
        int colliders = 0;
        int wheels = 0;
        int touchingPairs = 0;
        int triggerPairs = 0;
    };
    Stats stats() const;

    // Allocations made through the simulation library's own allocator since the first world
    // was created (what a global operator new counter cannot see).
    static long LibraryAllocationCount();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    Runtime* runtime_;
    PhysicsWorld* previous_;
};

}  // namespace rc
