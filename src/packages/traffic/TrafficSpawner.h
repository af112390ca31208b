// Keeps a set number of traffic cars around the player: spawns them out of sight, recycles the ones left behind.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "packages/traffic/JunctionControl.h"
#include "packages/traffic/LaneGraph.h"

namespace rc {

class GameObject;
class TrafficCar;

// Put it on the scene object "TrafficSpawner". The cars live under "TrafficCarsContainer" (found,
// or made when missing) and are built once and reused: a recycled car is parked asleep out of the
// way (its body stays in the physics world, so taking it back costs no rebuild) and placed again.
class TrafficSpawner : public Component {
public:
    std::shared_ptr<const LaneGraph> lanes;
    Ref<GameObject> player;          // "Player" when left empty
    Ref<GameObject> viewer;          // "Main Camera" when left empty; cars do not appear in its view
    // Builds one car under the container; the default is TrafficCar::Build.
    std::function<TrafficCar*(GameObject* container)> carFactory;
    // Told of every crash of a car of this spawner.
    std::function<void(TrafficCar&)> onCarCrashed;

    int amount = 15;                 // cars kept around the player
    float spawnRadius = 220;         // m: cars appear within this distance of the player
    float minSpawnDistance = 70;     // m: never nearer than this
    float despawnRadius = 280;       // m: cars farther away are recycled
    float viewHalfAngle = 45;        // degrees either side of the viewer's heading that count as in view
    float farEnoughInView = 170;     // m: a car may appear in view only beyond this
    float checkInterval = 0.25f;     // s between passes (one car spawned or recycled per pass)
    int carLayer = 0;
    // Where recycled cars wait, one every `parkingSpacing` metres along x: out of everyone's way.
    Vector3 parkingSpot{0, -2000, 0};
    float parkingSpacing = 10;

    // Level of detail. Nobody farther than `nearRange` from every focus object (the player, always,
    // and these, e.g. other drivers the traffic must meet as solid cars) can touch a car: there it
    // drives as an imposter (TrafficCar::BecomeImposter), off the dynamics, and turns back into a
    // physics car as soon as one comes within `nearRange`; beyond `nearRange + lodHysteresis`
    // from all of them it is an imposter again. Checked at every pass.
    std::vector<Ref<GameObject>> focus;
    bool imposters = true;
    float nearRange = 90;
    float lodHysteresis = 20;

    // Cars built in Start and parked: a count raised later up to this takes them and builds none
    // (no allocation in play). Beyond it cars are built when first needed.
    int reserve = 0;

    void SetCarCount(int n) { amount = n; }
    int ActiveCount() const;  // cars driving (not parked)
    const std::vector<Ref<TrafficCar>>& cars() const { return *cars_; }
    GameObject* container() const { return container_.get(); }
    // The right of way its cars share (made for `lanes` on the first spawn).
    JunctionControl* junctions() const { return junctions_.get(); }

    // One pass now (what Update does every checkInterval).
    void Pass();

    void Start() override;
    void Update() override;

private:
    bool InView(const Vector3& p) const;
    bool TrySpawn(const Vector3& around);
    TrafficCar* TakeIdleCar();
    TrafficCar* BuildCar();
    static bool Driving(const TrafficCar& car);
    void Prepare(TrafficCar& car);
    // Horizontal distance from p to the nearest focus object (the player included).
    float FocusDistance(const Vector3& p) const;
    // Imposter or physics car, for where the car is now.
    void ChooseDetail(TrafficCar& car) const;

    // Shared with the cars, which look for the one ahead among them.
    std::shared_ptr<std::vector<Ref<TrafficCar>>> cars_ = std::make_shared<std::vector<Ref<TrafficCar>>>();
    Ref<GameObject> container_;
    std::shared_ptr<JunctionControl> junctions_;
    float timer_ = 0;
};

}  // namespace rc
