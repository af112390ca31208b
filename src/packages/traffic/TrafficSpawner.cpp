/*
 * Keeps a pool of traffic cars and moves them between parked and driving so that the number on the
 * road follows the player. Update runs a pass at intervals; a pass first refreshes the detail
 * level of the driving cars, then either parks one car or tries to place one. Nothing is taken out
 * of the shared car list here, so an index in it also serves as a car's parking slot. Placing a
 * car hands it the current lanes, junction control and car list before it is put on its lane.
 */
#include "packages/traffic/TrafficSpawner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "packages/traffic/TrafficCar.h"

namespace rc {

namespace {

constexpr int kSpawnTries = 8;
constexpr float kClearance = 12.0f;  // m kept free around a spawned car

float Flat(const Vector3& a, const Vector3& b) {
    Vector3 d = a - b;
    d.y = 0;
    return d.magnitude();
}

}  // namespace

void TrafficSpawner::Start() {
    container_ = GameObject::Find("TrafficCarsContainer");
    if (!container_) container_ = GameObject::Create("TrafficCarsContainer");
    if (!player) player = GameObject::Find("Player");
    if (!viewer) viewer = GameObject::Find("Main Camera");
    // BuildCar has already appended the new car, so size minus one is its own slot: with 10 m
    // spacing the third car waits 20 m along x.
    while (static_cast<int>(cars_->size()) < reserve) {
        TrafficCar* car = BuildCar();
        if (!car) break;
        car->Park(parkingSpot + Vector3(parkingSpacing * static_cast<float>(cars_->size() - 1), 0, 0));
    }
}

void TrafficSpawner::Update() {
    timer_ += Time::deltaTime;
    if (timer_ < checkInterval) return;
    // The overshoot is dropped: at 0.1 s frames and a 0.25 s interval, passes come every 0.3 s.
    timer_ = 0;
    Pass();
}

bool TrafficSpawner::Driving(const TrafficCar& car) { return car.gameObject()->activeSelf() && !car.parked(); }

int TrafficSpawner::ActiveCount() const {
    int n = 0;
    for (const Ref<TrafficCar>& c : *cars_)
        if (TrafficCar* car = c.get(); car && Driving(*car)) ++n;
    return n;
}

bool TrafficSpawner::InView(const Vector3& p) const {
    const GameObject* v = viewer.get();
    if (!v) return false;
    Vector3 to = p - v->transform().position();
    Vector3 fwd = v->transform().forward();
    to.y = fwd.y = 0;
    // With no usable horizontal direction the point counts as seen, which errs towards not
    // spawning there.
    if (to.sqrMagnitude() < 1e-4f || fwd.sqrMagnitude() < 1e-4f) return true;
    return Vector3::Angle(fwd, to) < viewHalfAngle;
}

void TrafficSpawner::Pass() {
    GameObject* p = player.get();
    if (!p || !lanes || lanes->empty()) return;
    if (!container_) Start();
    const Vector3 at = p->transform().position();

    for (const Ref<TrafficCar>& c : *cars_)
        if (TrafficCar* car = c.get(); car && Driving(*car)) ChooseDetail(*car);

    // Recycle one car: left far behind, or crashed and out of sight, or one too many.
    TrafficCar* drop = nullptr;
    // Below any real distance, so even a surplus car right at the player's position can be picked.
    float farthest = -1;
    const int active = ActiveCount();
    for (const Ref<TrafficCar>& c : *cars_) {
        TrafficCar* car = c.get();
        if (!car || !Driving(*car)) continue;
        const Vector3 cp = car->WorldPosition();
        const float d = Flat(cp, at);
        const bool hidden = !InView(cp) || d > farEnoughInView;
        // Either case ends the search at once and overrides a surplus car noted earlier in the
        // loop.
        if (d > despawnRadius || (car->isCrashed && hidden && d > minSpawnDistance)) {
            drop = car;
            break;
        }
        // If no surplus car is hidden, none is dropped and a later pass tries again.
        if (active > amount && hidden && d > farthest) {
            farthest = d;
            drop = car;
        }
    }
    if (drop) {
        size_t slot = 0;
        while (slot < cars_->size() && (*cars_)[slot].get() != drop) ++slot;
        drop->Park(parkingSpot + Vector3(parkingSpacing * static_cast<float>(slot), 0, 0));
        return;
    }
    if (active < amount) TrySpawn(at);
}

TrafficCar* TrafficSpawner::TakeIdleCar() {
    for (const Ref<TrafficCar>& c : *cars_)
        if (TrafficCar* car = c.get(); car && !Driving(*car)) return car;
    return BuildCar();
}

TrafficCar* TrafficSpawner::BuildCar() {
    TrafficCar* car = carFactory ? carFactory(container_.get()) : TrafficCar::Build(container_.get(), carLayer);
    if (!car) return nullptr;
    if (car->transform()->parent() != &container_->transform()) car->transform()->SetParent(&container_->transform());
    car->lanes = lanes;
    Ref<TrafficSpawner> self(this);
    // The spawner is looked up when the crash happens, and the call does nothing if it or its
    // handler is absent.
    car->onCrash = [self](TrafficCar& crashed) {
        if (TrafficSpawner* s = self.get(); s && s->onCarCrashed) s->onCarCrashed(crashed);
    };
    cars_->push_back(car);
    return car;
}

void TrafficSpawner::Prepare(TrafficCar& car) {
    // A control built for another graph is replaced, since cars ignore one that does not match
    // their lanes. Cars already driving keep their old pair until placed again.
    if (!junctions_ || &junctions_->graph() != lanes.get()) junctions_ = std::make_shared<JunctionControl>(lanes);
    car.lanes = lanes;
    car.junctions = junctions_;
    car.traffic = cars_;
}

float TrafficSpawner::FocusDistance(const Vector3& p) const {
    // Stays infinite without a player or active focus object, so cars then count as far away.
    float nearest = INFINITY;
    if (const GameObject* pl = player.get()) nearest = Flat(pl->transform().position(), p);
    for (const Ref<GameObject>& f : focus)
        if (const GameObject* go = f.get(); go && go->activeInHierarchy())
            nearest = std::min(nearest, Flat(go->transform().position(), p));
    return nearest;
}

void TrafficSpawner::ChooseDetail(TrafficCar& car) const {
    if (car.isCrashed) return;  // a wreck stays physical (crashing made it so)
    const float d = FocusDistance(car.WorldPosition());
    if (car.imposter()) {
        // With the defaults a car turns physical below 90 m and imposter above 110 m; in between
        // it keeps its state, which stops flickering at the border.
        if (!imposters || d < nearRange) car.BecomePhysical();
    } else if (imposters && d > nearRange + lodHysteresis) {
        car.BecomeImposter();
    }
}

bool TrafficSpawner::TrySpawn(const Vector3& around) {
    const int laneCount = static_cast<int>(lanes->lanes().size());
    for (int attempt = 0; attempt < kSpawnTries; ++attempt) {
        const int lane = Random::Range(0, laneCount);
        const float along = Random::value() * lanes->lane(lane).length;
        const Vector3 pos = lanes->PointOn(lane, along);
        const float d = Flat(pos, around);
        if (d < minSpawnDistance || d > spawnRadius) continue;
        if (InView(pos) && d < farEnoughInView) continue;
        bool clear = true;
        for (const Ref<TrafficCar>& c : *cars_)
            if (TrafficCar* car = c.get(); car && Driving(*car))
                clear = clear && Flat(car->WorldPosition(), pos) > kClearance;
        if (!clear) continue;
        TrafficCar* car = TakeIdleCar();
        if (!car) return false;
        Prepare(*car);
        car->gameObject()->SetActive(true);
        car->PlaceOn(lane, along);
        // Must follow PlaceOn, as it measures from the car's new position.
        ChooseDetail(*car);
        return true;
    }
    return false;
}

}  // namespace rc
