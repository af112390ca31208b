// Every mission marker's respawn point is a place to drive from: a car driven along its road for
// ten seconds from there stays upright and on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/MyPlayerManager.h"
#include "world/World.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"

namespace rc::world {
namespace {

constexpr float kDt = 1.0f / 30.0f;

TEST(WorldDrive, FromEveryRespawnPointTheCarDrivesItsRoadUpright) {
    Time::Reset();
    Config::Reset();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("tutorial", 0);  // no mission at once: free roam from the start
    Runtime runtime;
    PhysicsWorld physics(&runtime);
    RegisterWorld();
    ASSERT_TRUE(SceneManager::LoadSceneNow("FreeFlight"));
    for (int i = 0; i < 45; ++i) runtime.Frame(kDt);
    GameObject* car = GameObject::Find("Player");
    ASSERT_NE(car, nullptr);
    // The test steers, not a control scheme.
    car->GetComponent<MyPlayerManager>()->setEnabled(false);
    CarPhysics* drive = car->GetComponent<CarPhysics>();
    ASSERT_NE(drive, nullptr);
    const WorldMap& map = WorldMap::Get();

    for (const MissionPlacement& m : WorldLayout::Get().missions) {
        SCOPED_TRACE("respawn of mission " + std::to_string(m.id));
        car->transform().SetPositionAndRotation(m.reSpawn.position, m.reSpawn.rotation);
        drive->body()->setVelocity({});
        drive->body()->setAngularVelocity({});
        drive->InputBreak(0);
        Config::Step = Config::stepInGame;
        float lowestUp = 1;
        for (int frame = 0; frame < 300; ++frame) {
            // Pure pursuit of the road's centre line 14 m ahead, at a town-friendly throttle.
            const Vector3 p = car->transform().position();
            const RoadHit here = map.NearestRoad(p.x, p.z);
            ASSERT_NE(here.road, nullptr);
            const Vector3 fwd = car->transform().forward();
            const float dir = Vector3::Dot(here.road->At(here.s).direction, fwd) >= 0 ? 1.0f : -1.0f;
            const Vector3 aim = here.road->At(here.s + dir * 14.0f).position - p;
            const Vector3 local = car->transform().InverseTransformDirection(aim);
            drive->InputSteer(std::atan2(local.x, std::max(local.z, 0.1f)) * 2.0f);
            drive->InputMotor(drive->Speed_ * 3.6f < 60.0f ? 0.8f : 0.0f);
            runtime.Frame(kDt);
            lowestUp = std::min(lowestUp, car->transform().up().y);
        }
        EXPECT_GT(lowestUp, 0.6f) << "the car rolled over";
        const Vector3 end = car->transform().position();
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast(end + Vector3{0, 1, 0}, Vector3::down(), hit, 4.0f, Physics::AllLayers & ~(1 << 8),
                                     QueryTriggerInteraction::Ignore))
            << "the car left the ground at " << end.x << ", " << end.y << ", " << end.z;
        EXPECT_GT(Vector3::Distance(end, m.reSpawn.position), 30.0f) << "the car got nowhere";
    }
    runtime.UnloadActiveScene();
    Physics::Reset();
}

}  // namespace
}  // namespace rc::world
