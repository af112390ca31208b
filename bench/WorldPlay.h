// The open world as the headless game runs it, for frame benchmarks: the same systems in the same
// order as the game process, the FreeFlight scene, and a player car driven along the roads through
// the game's own controls. Include after CountingAllocator.h (or without it) in one benchmark file.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gui/GUISystem.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UIInput.h"
#include "game/ai/AICarController.h"
#include "game/core/Config.h"
#include "game/core/InitMissions.h"
#include "game/vehicle/CarPhysics.h"
#include "packages/traffic/TrafficSpawner.h"
#include "world/World.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"
#include "game/missions/ManageMission.h"
#include "world/missions/MissionKit.h"
#include "world/missions/MissionTemplates.h"

namespace rc::bench {

constexpr float kFrameDt = 1.0f / 30.0f;  // the headless game's fixed frame time

// Holds the throttle and steers towards a point 14 m down the nearest road, through the
// "Vertical" and "Horizontal" axes a gamepad would set: the game's controls read them as in play.
class RoadDriver final : public InputBackend {
public:
    Ref<GameObject> car;
    float cruiseKmh = 55;
    void Pump(double, InputSink& sink) override {
        GameObject* c = car.get();
        CarPhysics* drive = c ? c->GetComponent<CarPhysics>() : nullptr;
        if (!drive) return;
        const Vector3 p = c->transform().position();
        const world::RoadHit here = world::WorldMap::Get().NearestRoad(p.x, p.z);
        if (!here.road) return;
        const Vector3 fwd = c->transform().forward();
        const float dir = Vector3::Dot(here.road->At(here.s).direction, fwd) >= 0 ? 1.0f : -1.0f;
        const Vector3 aim = here.road->At(here.s + dir * 14.0f).position - p;
        const Vector3 local = c->transform().InverseTransformDirection(aim);
        sink.SetVirtualAxis("Horizontal", std::clamp(std::atan2(local.x, std::max(local.z, 0.1f)) * 2.0f, -1.0f, 1.0f));
        sink.SetVirtualAxis("Vertical", drive->Speed_ * 3.6f < cruiseKmh ? 0.8f : 0.0f);
    }
};

enum class Where { Town, Race, Country };

// One loaded world with its systems. Only one may exist at a time (the engine's statics are shared).
class WorldPlay {
public:
    // Systems are declared before the runtime so that they outlive it, as in the game process.
    InputSystem input;
    ui::UIInputSystem uiInput;
    GUISystem gui;
    RenderSystem render;  // no backend, as headless: nothing shown, so no 3D views are built
    AudioSystem audio{AudioBackendKind::Null};
    RoadDriver driver;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<PhysicsWorld> physics;
    GameObject* player = nullptr;
    TrafficSpawner* spawner = nullptr;
    std::vector<AICarController*> racers;

    // `traffic` < 0 keeps the count the quality level sets; `racers` < 0 keeps the race's own three.
    WorldPlay(Where where, int traffic, int aiCars = -1) {
        Time::Reset();
        Config::Reset();
        Application::isBatchMode = true;
        Random::InitState(1);  // the game's default seed: the same traffic and racers every run
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("tutorial", 0);  // free roam from the start, no tutorial mission
        runtime = std::make_unique<Runtime>();
        input.SetBackend(&driver);
        runtime->AddSystem(&input);
        runtime->AddSystem(&uiInput);
        physics = std::make_unique<PhysicsWorld>(runtime.get());
        render.driveGUI = false;
        runtime->AddSystem(&render);
        runtime->AddSystem(&gui);
        runtime->AddSystem(&audio);
        RegisterWorld();
        world::RegisterMissionTemplates();
        SceneManager::LoadSceneNow("FreeFlight");
        Frames(45);
        player = GameObject::Find("Player");
        driver.car = player;
        if (GameObject* s = GameObject::Find("TrafficSpawner")) spawner = s->GetComponent<TrafficSpawner>();
        if (Config::AllMissions.empty()) InitMissions::setAllMissions();

        if (where == Where::Town) {
            // The street point nearest the centre that is clear of mission markers and crossings.
            PlaceOnRoad(world::RoadKind::Street, 25, 60, [](float d) { return -d; });
            driver.cruiseKmh = 25;  // town pace: the run stays among the town's traffic
        } else if (where == Where::Country) {
            // The country-road point farthest from the town, clear of mission markers with 300 m
            // of road either way, so that the run stays free roam on open road.
            PlaceOnRoad(world::RoadKind::Country, 300, 150, [](float d) { return d; });
        } else {
            StartRace(aiCars);
        }
        Config::Step = Config::stepInGame;
        // Free driving throughout: the town's markers lie close together and a car driving about
        // meets one within seconds, whose loading dialog would stop it for the rest of the run.
        if (where == Where::Town)
            if (GameObject* m = GameObject::Find("Missions"))
                if (auto* manager = m->GetComponent<ManageMission>()) manager->ActiveAllMissions(false);
        // Past a visibility refresh: the car then sets the traffic count of where it now is
        // (town or country), which the count asked for below must come after.
        Frames(45);
        if (spawner && traffic >= 0) {
            spawner->SetCarCount(traffic);
            for (int i = 0; i < traffic * 4 && spawner->ActiveCount() < traffic; ++i) spawner->Pass();
        }
        // Get going, and let every buffer reach its working size.
        Frames(300);
    }
    ~WorldPlay() {
        runtime->UnloadActiveScene();
        physics.reset();
        runtime.reset();
        Physics::Reset();
        Resources::Clear();
        Application::isBatchMode = false;
    }
    WorldPlay(const WorldPlay&) = delete;
    WorldPlay& operator=(const WorldPlay&) = delete;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(kFrameDt);
    }
    float PlayerKmh() const {
        CarPhysics* d = player ? player->GetComponent<CarPhysics>() : nullptr;
        return d ? d->Speed_ * 3.6f : 0;
    }
    float DistanceFromTown() const {
        return player ? Vector3::Distance(player->transform().position(), world::kCityCenter) : 0;
    }
    int TrafficCount() const { return spawner ? spawner->ActiveCount() : 0; }
    float MeanRacerKmh() const {
        float sum = 0;
        for (AICarController* a : racers) sum += a->Speed;  // already km/h
        return racers.empty() ? 0 : sum / static_cast<float>(racers.size());
    }

private:
    // On the road sample of `kind` that scores highest by its distance from the town centre, at
    // least `fromEnds` from either end of its road and `fromMarkers` from every mission marker.
    template <class Score>
    void PlaceOnRoad(world::RoadKind kind, float fromEnds, float fromMarkers, Score score) {
        const world::Road* best = nullptr;
        float bestS = 0, bestScore = -1e30f;
        for (const world::Road& road : world::WorldMap::Get().roads()) {
            if (road.kind != kind) continue;
            for (const world::RoadSample& smp : road.samples) {
                if (smp.s < fromEnds || smp.s > road.length() - fromEnds) continue;
                const Vector3 p = smp.position;
                if (std::fabs(p.x) > world::kPlayHalf - 100 || std::fabs(p.z) > world::kPlayHalf - 100) continue;
                bool nearMarker = false;
                for (const auto& m : world::WorldLayout::Get().missions)
                    nearMarker = nearMarker || Vector3::Distance(m.marker, p) < fromMarkers;
                const float sc = score(Vector3::Distance(p, world::kCityCenter));
                if (!nearMarker && sc > bestScore) best = &road, bestS = smp.s, bestScore = sc;
            }
        }
        if (best) Place(best->At(bestS).position + Vector3{0, 1.5f, 0}, Quaternion::LookRotation(best->At(bestS).direction));
    }

    void Place(const Vector3& at, const Quaternion& rot) {
        if (!player) return;
        player->transform().SetPositionAndRotation(at, rot);
        if (CarPhysics* d = player->GetComponent<CarPhysics>()) {
            d->body()->setVelocity({});
            d->body()->setAngularVelocity({});
        }
        physics->SyncTransforms();
    }

    // The race of mission 7 as the mission manager makes it, the player on its start line; racers
    // beyond its own three join the grid behind them on the same route.
    void StartRace(int aiCars) {
        constexpr int kRaceMission = 7;
        Config::currentMISSION = Config::AllMissions.at(kRaceMission - 1).get();
        const ObjectTemplate* tmpl = Resources::Load("mission/M" + std::to_string(kRaceMission) + "-prefab");
        if (!tmpl) return;
        GameObject* root = Instantiate(*tmpl);
        root->setName("M" + std::to_string(kRaceMission) + "-prefab");
        for (const auto& m : world::WorldLayout::Get().missions)
            if (m.id == kRaceMission) Place(m.spawnStart.position + Vector3{0, 0.6f, 0}, m.spawnStart.rotation);
        for (Transform* t : root->transform().children())
            if (auto* ai = t->gameObject()->GetComponent<AICarController>()) racers.push_back(ai);
        if (aiCars < 0 || racers.empty()) return;
        while (static_cast<int>(racers.size()) > aiCars) {
            runtime->DestroyImmediate(racers.back()->gameObject());
            racers.pop_back();
        }
        AICarController* model = racers.front();
        const Vector3 start = model->transform()->position();
        const Vector3 back = -model->transform()->forward(), right = model->transform()->right();
        for (int i = static_cast<int>(racers.size()); i < aiCars; ++i) {
            const int row = 1 + i / 2;
            const Vector3 at = start + back * (9.0f * static_cast<float>(row)) + right * (i % 2 ? 3.2f : -3.2f);
            AICarController* ai = world::missions::AiCar("Racer" + std::to_string(i + 1), root,
                                                         world::missions::Ground(at), -back, world::missions::AiCarLook{});
            ai->waypointsContainer = model->waypointsContainer;
            ai->originalMaxSpeed = ai->currentMaxSpeed = model->originalMaxSpeed;
            ai->nbLap = 1000;  // keep racing through the measurement
            ai->nextWaypointPassRadius = model->nextWaypointPassRadius;
            ai->OffsetCheckpointPos = model->OffsetCheckpointPos;
            ai->CrashIfStoped = false;
            racers.push_back(ai);
        }
        for (AICarController* a : racers) a->nbLap = 1000;
    }
};

// Per-frame figures of a measured loop, and the medians / 99th percentiles the tables show.
struct FrameSamples {
    std::vector<double> total, physics, logic, gui, render;
    void Reserve(size_t n) {
        for (auto* v : {&total, &physics, &logic, &gui, &render}) v->reserve(n);
    }
    void Add(const FramePhases& p, double wall) {
        total.push_back(wall);
        physics.push_back(p.physics);
        logic.push_back(p.logic);
        gui.push_back(p.gui);
        render.push_back(p.render);
    }
    static double Quantile(std::vector<double> v, double q) {
        if (v.empty()) return 0;
        const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
        std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
        return v[k];
    }
    // Milliseconds as counters: <part>_p50_ms, <part>_p99_ms.
    void Report(benchmark::State& state) const {
        const struct {
            const char* name;
            const std::vector<double>* v;
        } parts[] = {{"frame", &total}, {"physics", &physics}, {"logic", &logic}, {"gui", &gui}, {"render", &render}};
        for (const auto& p : parts) {
            state.counters[std::string(p.name) + "_p50_ms"] = Quantile(*p.v, 0.5) * 1e3;
            state.counters[std::string(p.name) + "_p99_ms"] = Quantile(*p.v, 0.99) * 1e3;
        }
    }
};

}  // namespace rc::bench
