// The game's own layer on the player's car: the only way the rest of the game drives, caps, drowns or hears the car.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class CarController;
class ManageMission;
class Renderer;
class Rigidbody;
class TrafficSpawner;
class Write;

// Crash notifications: handlers subscribe while their mission runs and unsubscribe when it ends.
class CarDamageEvent {
public:
    using Handler = std::function<void()>;
    // Returns an id for Remove.
    int Add(Handler h) {
        handlers_.push_back({++nextId_, std::move(h)});
        return nextId_;
    }
    void Remove(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    bool empty() const { return handlers_.empty(); }
    void Invoke() const {
        // A handler may unsubscribe while being called.
        const std::vector<Entry> copy = handlers_;
        for (const Entry& e : copy) e.fn();
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 0;
};

class CarPhysics : public Component {
public:
    // Scene data.
    std::string heliSplash = "fx/HeliSplash";  // template spawned when the car falls into water
    Ref<Renderer> bodyColor;                   // the body's paint
    float citySize = 860;

    // Signed forward speed in m/s and its 0..1 strength for effects.
    float Speed_ = 0;
    float Speed01 = 0;

    Ref<Write> myWrite;
    Ref<ManageMission> manageMission;
    Ref<CarController> vehicleController;
    bool isInCity = true;
    Vector3 cityCenter;
    Ref<TrafficSpawner> trafficSpawner;
    CarDamageEvent GetCarDamageFunc;

    void InputMotor(float force);
    void InputSteer(float force);
    void InputBreak(float force);
    float GetMaxspeed() const;
    void SetMaxspeed(float maxs);
    float GetRealMaxspeed() const;
    void SetRealMaxspeed(float maxs);
    void FailedWater();
    void ResetPhysics();
    void AddInertie(int yes);
    void NewCarDamage();

    Rigidbody* body() const;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<Rigidbody> body_;
    float capBeforeRaise_ = 0;  // the hard cap while SetRealMaxspeed has lifted it
};

}  // namespace rc
