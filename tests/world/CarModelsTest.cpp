// The eight car models: every driving template and showcase gets its painted body, lamps and wheels,
// the shapes differ, the faces point the way their normals say, and the garage bars follow the tuning;
// the mission and traffic cars wear them too, over their own colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsFixture.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Flare.h"
#include "engine/render/MeshRenderer.h"
#include "game/ai/AICarController.h"
#include "game/core/Config.h"
#include "game/menus/CarInfo.h"
#include "game/missions/Gyrophare.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/SimpleCarPhysic.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/vehicle/VehicleSettings.h"
#include "world/CarModels.h"
#include "world/Cars.h"
#include "world/GarageScene.h"
#include "world/missions/MissionKit.h"

namespace rc::world {
namespace {

// One-based model number, matching the names "car/Car1" upwards. The later tests use kPoliceModel
// instead, and the two have to name the same model: this suite allows a GyroManage on number 7
// alone, while the patrol car test expects one on kPoliceModel.
constexpr int kPolice = 7;

// Looks at direct children only, so deeper parts are reached by chaining calls, as with Lamps
// under Body. Gives null when no child has the name; `parent` itself must not be null.
GameObject* ChildNamed(GameObject* parent, const std::string& name) {
    for (Transform* t : parent->transform().children())
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}

// Accepts null so that it can wrap ChildNamed directly: a missing child then fails an assertion
// instead of crashing. The pointer is borrowed, and tests compare it to prove that two objects
// share one mesh.
const Mesh* MeshOf(GameObject* go) {
    auto* f = go ? go->GetComponent<MeshFilter>() : nullptr;
    return f && f->mesh ? f->mesh.get() : nullptr;
}

class CarModels : public test::PhysicsFixture, public ::testing::WithParamInterface<int> {
protected:
    // Clearing comes before registering, or the templates just added would be wiped. The resets
    // are needed because this state is static and outlives a single test.
    void SetUp() override {
        PhysicsFixture::SetUp();
        Config::Reset();
        VehicleSettings::Reset();
        Resources::Clear();
        RegisterCars();
        RegisterCarModels();
    }
    void TearDown() override {
        Resources::Clear();
        Config::Reset();
        PhysicsFixture::TearDown();
    }
    // Null means no template is registered under the path, which callers assert on before using
    // the car.
    static GameObject* Make(const std::string& path) {
        const ObjectTemplate* t = Resources::Load(path);
        return t ? Instantiate(*t) : nullptr;
    }
};

TEST_P(CarModels, DrivingTemplateWearsThePaintedModelWithLampsWheelsAndBeaconsOnlyOnThePolice) {
    const int n = GetParam();
    GameObject* car = Make("car/Car" + std::to_string(n));
    ASSERT_NE(car, nullptr);
    GameObject* body = ChildNamed(car, "Body");
    ASSERT_NE(body, nullptr);
    auto* paint = body->GetComponent<MeshRenderer>();
    ASSERT_NE(paint, nullptr);
    // The tint is the paint: white material, and the renderer CarPhysics tints is this one.
    EXPECT_EQ(paint->material.color, Color::white());
    EXPECT_EQ(car->GetComponent<CarPhysics>()->bodyColor.get(), paint);
    ASSERT_NE(MeshOf(body), nullptr);
    EXPECT_GT(MeshOf(body)->triangleCount(), 40u);

    GameObject* lamps = ChildNamed(body, "Lamps");
    ASSERT_NE(lamps, nullptr);
    EXPECT_FALSE(lamps->GetComponent<MeshRenderer>()->material.lit);
    ASSERT_NE(MeshOf(lamps), nullptr);
    // A box has twelve triangles, so four boxed lamps need at least 48.
    EXPECT_GE(MeshOf(lamps)->triangleCount(), 4u * 12u);  // two head-, two taillights at least
    ASSERT_NE(MeshOf(ChildNamed(body, "Trim")), nullptr);

    // The mount is a child of the car and the mesh sits one level lower, on the mount's own
    // "Wheel" child.
    for (const char* mount : {"WheelFLMesh", "WheelFRMesh", "WheelRLMesh", "WheelRRMesh"}) {
        GameObject* m = ChildNamed(car, mount);
        ASSERT_NE(m, nullptr) << mount;
        EXPECT_NE(MeshOf(ChildNamed(m, "Wheel")), nullptr) << mount;
    }

    Gyrophare* beacons = CarBeacons(body);
    auto* manage = car->GetComponent<GyroManage>();
    // Beacons and their switch must be missing together on a civilian car; everything after the
    // return concerns the police model alone.
    if (n != kPolice) {
        EXPECT_EQ(beacons, nullptr);
        EXPECT_EQ(manage, nullptr);
        return;
    }
    ASSERT_NE(beacons, nullptr);
    ASSERT_NE(beacons->blue.get(), nullptr);
    ASSERT_NE(beacons->red.get(), nullptr);
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(manage->gyro1.get(), beacons);
    ASSERT_NE(manage->audioSiren.get(), nullptr);
    EXPECT_FALSE(manage->audioSiren->a.empty());
    // Off at the start, pulsing once switched on, dark again when switched off.
    Steps(2);
    EXPECT_FALSE(beacons->blue->enabled());
    manage->SetForceGyro(true);
    Steps(10);
    EXPECT_TRUE(beacons->red->enabled());
    // Red and blue have to be out of step with each other, so equal brightness at this moment
    // counts as a failure.
    EXPECT_NE(beacons->red->brightness, beacons->blue->brightness);
    manage->SetForceGyro(false);
    // No step runs in between: SetForceGyro(false) must put the light out itself, not leave it to
    // the next update.
    EXPECT_FALSE(beacons->red->enabled());
}

TEST_P(CarModels, ShowcaseIsTheSameModelInTheLineupsPaint) {
    const int n = GetParam();
    GameObject* car = Make("car/Car" + std::to_string(n));
    GameObject* show = Make("carModel/Car" + std::to_string(n));
    ASSERT_NE(car, nullptr);
    ASSERT_NE(show, nullptr);
    auto* info = show->GetComponent<CarInfo>();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->MainTexture.get(), nullptr);
    auto* filter = info->MainTexture->GetComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    // One mesh for both: the garage shows what the player drives, built once.
    EXPECT_EQ(filter->mesh.get(), MeshOf(ChildNamed(car, "Body")));
    // The lineup counts from zero and the models from one, so Car1 is entry 0.
    EXPECT_EQ(info->MainTexture->material.color, GarageLineup()[static_cast<size_t>(n - 1)].paint);
    std::vector<MeshFilter*> filters;
    show->GetComponentsInChildren(filters);
    int wheels = 0;
    for (MeshFilter* f : filters) wheels += f->gameObject()->name() == "Wheel";
    EXPECT_EQ(wheels, 4);
    // The showcase stands on its tyres, its wheels where the driving car's hang at rest.
    const Vector3 wheel = CarWheelRest(n, 0);
    // Body height plus the wheel centre's offset from the body, less the radius, is the tyre's
    // lowest point. With a body at 0.7, a wheel at -0.4 and a radius of 0.3 that makes 0, the
    // floor.
    const float ground = show->transform().Find("Body")->localPosition().y + wheel.y - CarTuningOf(n).wheelRadius;
    EXPECT_NEAR(ground, 0.0f, 1e-4f);
    for (MeshFilter* f : filters)
        if (f->gameObject()->name() == "Wheel") {
            // The position is read from the wheel's parent, the mount that places it. The absolute
            // value lets front and rear wheels, at plus and minus half the wheelbase, pass the
            // same check.
            const Vector3 at = f->transform()->parent()->localPosition();
            EXPECT_NEAR(at.y - CarTuningOf(n).wheelRadius, 0.0f, 1e-4f);
            EXPECT_NEAR(std::abs(at.z), CarTuningOf(n).halfWheelbase, 1e-4f);
        }
}

// Range leaves out its end, hence the + 1: the parameters run from 1 to kCarCount, and each TEST_P
// above runs once per model.
INSTANTIATE_TEST_SUITE_P(EightCars, CarModels, ::testing::Range(1, kCarCount + 1));

using CarModelMeshes = test::PhysicsFixture;

// Every face drawn from outside: a triangle's winding and its vertex normal agree, or the renderer
// culls the face and the player sees into the car.
TEST_F(CarModelMeshes, TrianglesWindTheWayTheirNormalsPoint) {
    for (int n = 1; n <= kCarCount; ++n) {
        GameObject* root = GameObject::Create("root");
        BuildCarBody(n, root);
        BuildCarWheel(n, root);
        std::vector<MeshFilter*> filters;
        root->GetComponentsInChildren(filters);
        // Body, lamps, trim and one wheel already make four meshes; fewer would mean that a part
        // was never built and its faces never checked.
        ASSERT_GE(filters.size(), 4u);
        for (MeshFilter* f : filters) {
            const Mesh& m = *f->mesh;
            ASSERT_EQ(m.normals.size(), m.vertices.size());
            ASSERT_EQ(m.colors.size(), m.vertices.size());
            // Written as t + 2 < size because size is unsigned: size - 2 would wrap round to a
            // huge number on an empty mesh.
            for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
                const Vector3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]],
                              c = m.vertices[m.triangles[t + 2]];
                // For a = (0,0,0), b = (1,0,0), c = (0,1,0) the cross product is (0,0,1), which
                // agrees with a normal of (0,0,1). Swapping b and c gives -1 and fails. A triangle
                // without area gives 0 and fails as well.
                EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), m.normals[m.triangles[t]]), 0)
                    << "car " << n << " " << f->gameObject()->name() << " triangle " << t / 3;
            }
        }
        rt.DestroyImmediate(root);
    }
}

// The bodies differ in shape and each one spans its own wheels.
TEST_F(CarModelMeshes, BodiesHaveTheirOwnBoundsAndCoverTheirWheels) {
    std::array<Vector3, kCarCount> lo{}, hi{};
    for (int n = 1; n <= kCarCount; ++n) {
        GameObject* root = GameObject::Create("root");
        // Bounds writes into the arrays before the root is destroyed, so nothing borrowed from the
        // mesh is used afterwards. Model n is stored at n - 1.
        MeshOf(BuildCarBody(n, root))->Bounds(lo[n - 1], hi[n - 1]);
        rt.DestroyImmediate(root);
        const CarTuning& t = CarTuningOf(n);
        // Lengthwise the body must reach past the outer edge of the tyres: with half a wheelbase
        // of 1.3 and a radius of 0.3, beyond 1.6 at both ends. Sideways it need only reach
        // halfTrack.
        EXPECT_GT(hi[n - 1].z, t.halfWheelbase + t.wheelRadius) << n;
        EXPECT_LT(lo[n - 1].z, -t.halfWheelbase - t.wheelRadius) << n;
        EXPECT_GE(hi[n - 1].x, t.halfTrack) << n;
    }
    for (int a = 0; a < kCarCount; ++a)
        for (int b = a + 1; b < kCarCount; ++b) {
            // One extent that differs by more than 5 cm is enough to tell two bodies apart, so the
            // largest of the six differences counts. Starting b at a + 1 visits each pair once.
            const Vector3 d1 = hi[a] - hi[b], d2 = lo[a] - lo[b];
            const float diff = std::max({std::abs(d1.x), std::abs(d1.y), std::abs(d1.z), std::abs(d2.x),
                                         std::abs(d2.y), std::abs(d2.z)});
            EXPECT_GT(diff, 0.05f) << "cars " << a + 1 << " and " << b + 1 << " share a body's bounds";
        }
    // The shapes the names promise: the 4 × 4 and the pickup tallest, the supercar lowest.
    auto roof = [&](int n) { return hi[n - 1].y; };
    // Models 3 and 7 are left out here, so either may stand as tall as model 4.
    for (int n : {1, 2, 5, 6, 8}) EXPECT_LT(roof(n), roof(4)) << n;
    for (int n = 1; n <= 7; ++n) EXPECT_GT(roof(n), roof(8)) << n;
}

// The bars: bounded, and moving the way the tuning does.
TEST(CarRatingsTest, BarsFollowTheTuning) {
    for (int n = 1; n <= kCarCount; ++n) {
        const CarRatings r = RateCar(CarTuningOf(n));
        for (float v : {r.acc, r.speed, r.hand}) {
            EXPECT_GE(v, 0) << n;
            EXPECT_LE(v, 100) << n;
        }
        const GarageCar& g = GarageLineup()[static_cast<size_t>(n - 1)];
        // Compared exactly, without tolerance: the lineup must hold the very values RateCar
        // returns, so a change to the rating has to reach the lineup too.
        EXPECT_EQ(g.acc, r.acc) << n;
        EXPECT_EQ(g.speed, r.speed) << n;
        EXPECT_EQ(g.hand, r.hand) << n;
    }
    const CarTuning base = CarTuningOf(2);
    // Pairs a tuning improved in one respect with the bar that should grow. The member pointer
    // lets a single loop read a different bar for each case.
    struct Case {
        const char* what;
        CarTuning better;
        float CarRatings::*bar;
    };
    // Each copy changes one field, so a longer bar can be put down to that field. The comparison
    // is strict, so model 2 must not already drive all wheels, nor have a tested bar at 100.
    CarTuning torque = base, awd = base, fast = base, grip = base, light = base;
    torque.engineTorque *= 1.5f;
    awd.drive = CarController::WheelDrive::All;
    fast.maxspeed += 20;
    grip.tyreGrip += 0.1f;
    light.mass *= 0.8f;
    const Case cases[] = {{"more torque", torque, &CarRatings::acc},
                          {"all four wheels driven", awd, &CarRatings::acc},
                          {"less weight", light, &CarRatings::acc},
                          {"higher top speed", fast, &CarRatings::speed},
                          {"more grip", grip, &CarRatings::hand}};
    for (const Case& c : cases) EXPECT_GT(RateCar(c.better).*c.bar, RateCar(base).*c.bar) << c.what;
    // The fastest car of the garage shows the longest speed bar.
    for (int n = 1; n < kCarCount; ++n) EXPECT_LT(RateCar(CarTuningOf(n)).speed, RateCar(CarTuningOf(8)).speed) << n;
}

}  // namespace
}  // namespace rc::world

namespace rc::world {
namespace {

// The cars the computer drives wear the same models; their colliders stay what physics tuned.
class ComputerCars : public test::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Config::Reset();
        rt.AddSystem(&input);
    }
    void TearDown() override {
        // The input system goes before the runtime that calls it.
        rt.RemoveSystem(&input);
        Input::Reset();
        Config::Reset();
        PhysicsFixture::TearDown();
    }
    // The shared body mesh of model `n`, as the garage car wears it.
    const Mesh* ModelMesh(int n) {
        // The probe is gone when the pointer is returned. That serves because callers compare only
        // its address with that of another car's mesh and never read through it.
        GameObject* probe = GameObject::Create("probe");
        const Mesh* m = MeshOf(BuildCarBody(n, probe));
        rt.DestroyImmediate(probe);
        return m;
    }
    static size_t CollidersUnder(GameObject* go) {
        std::vector<Collider*> all;
        go->GetComponentsInChildren(all, true);
        return all.size();
    }
    InputSystem input;
};

TEST_F(ComputerCars, MissionCarsWearTheirModelAndPaintAndThePoliceFlashes) {
    GameObject* root = GameObject::Create("Missions");
    // Order matters: the braking check takes the first entry and the beacon check the last, so
    // Police stays at the end. Racer2 and Target expect the same model in different paints, which
    // keeps mesh and tint apart.
    const struct {
        const char* name;
        missions::AiCarLook look;
        int model;
    } cases[] = {
        {"Racer1", {Color{0.1f, 0.3f, 0.9f, 1}, false}, 6},    {"Racer2", {Color{0.1f, 0.7f, 0.2f, 1}, false}, 5},
        {"Racer3", {Color{0.95f, 0.75f, 0.1f, 1}, false}, 8},  {"Target", {Color{0.85f, 0.05f, 0.05f, 1}, false}, 5},
        {"Leader", {Color{0.08f, 0.08f, 0.08f, 1}, false}, 2}, {"Police", {Color::white(), true}, kPoliceModel}};
    std::vector<AICarController*> cars;
    for (const auto& c : cases) {
        // Cars stand 10 m apart along z, at 0, 10, 20 and so on, so their 4 m long boxes do not
        // overlap.
        AICarController* ai =
            missions::AiCar(c.name, root, {0, 0, 10.0f * static_cast<float>(cars.size())}, Vector3::forward(), c.look);
        cars.push_back(ai);
        GameObject* car = ai->gameObject();
        GameObject* body = ChildNamed(car, "Body");
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_EQ(MeshOf(body), ModelMesh(c.model)) << c.name;
        EXPECT_EQ(body->GetComponent<MeshRenderer>()->material.color, c.look.paint) << c.name;
        EXPECT_EQ(body->layer(), missions::kAiLayer) << c.name;
        // Only looks were added: the one box and four wheels the driving model was tuned with.
        ASSERT_NE(car->GetComponent<BoxCollider>(), nullptr);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(car->GetComponent<BoxCollider>()->size, (Vector3{1.8f, 1.2f, 4.0f})) << c.name;
        EXPECT_EQ(CollidersUnder(body), 0u) << c.name;
        std::vector<WheelCollider*> wheels;
        car->GetComponentsInChildren(wheels, true);
        EXPECT_EQ(wheels.size(), 4u) << c.name;
        auto* physics = car->GetComponent<SimpleCarPhysic>();
        ASSERT_EQ(physics->brakeLigths.size(), 2u) << c.name;
        for (const auto& light : physics->brakeLigths)
            EXPECT_EQ(light->transform().parent(), &body->transform()) << c.name;
        // Works both ways: the police car must have beacons and the other cars must not.
        EXPECT_EQ(CarBeacons(body) != nullptr, c.look.police) << c.name;
    }

    // Braking lights the lamps; two seconds after letting go they are out again.
    auto* racer = cars[0]->gameObject()->GetComponent<SimpleCarPhysic>();
    cars[0]->setEnabled(false);  // no driver overriding the pedals
    Steps(1);
    EXPECT_FALSE(racer->brakeLigths[0]->activeSelf());
    racer->brakeInput = 1;
    Steps(2);
    EXPECT_TRUE(racer->brakeLigths[0]->activeSelf());
    EXPECT_TRUE(racer->brakeLigths[1]->activeSelf());

    // The police car's beacons pulse from the start, and go dark when the chase is over.
    AICarController* police = cars.back();
    Gyrophare* beacons = CarBeacons(ChildNamed(police->gameObject(), "Body"));
    ASSERT_NE(beacons, nullptr);
    // Despite its name, this field holds the beacons' game object, not the Gyrophare component.
    EXPECT_EQ(police->Gyrophare.get(), beacons->gameObject());
    Steps(3);
    ASSERT_NE(beacons->red.get(), nullptr);
    EXPECT_TRUE(beacons->red->enabled());
    EXPECT_TRUE(beacons->blue->enabled());
    const float before = beacons->red->brightness;
    Steps(3);
    EXPECT_NE(beacons->red->brightness, before);
    police->ForceFinnish();
    // Ending the chase switches off the whole beacon object, whereas the player's switch disables
    // the lights one by one.
    EXPECT_FALSE(beacons->gameObject()->activeInHierarchy());
}

TEST_F(ComputerCars, TrafficVariesModelAndPaintOnTheTrafficPackagesBody) {
    GameObject* container = GameObject::Create("TrafficCarsContainer");
    std::vector<const Mesh*> models;
    std::vector<Color> paints;
    for (int i = 0; i < 12; ++i) {
        TrafficCar* car = BuildTrafficCar(container, 3);
        ASSERT_NE(car, nullptr);
        GameObject* go = car->gameObject();
        EXPECT_EQ(go->transform().parent(), &container->transform());
        GameObject* body = ChildNamed(go, "Body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->layer(), 3);
        EXPECT_EQ(CarBeacons(body), nullptr) << "no patrol cars in traffic";
        EXPECT_EQ(CollidersUnder(body), 0u);
        ASSERT_NE(go->GetComponent<BoxCollider>(), nullptr);
        // Lower and narrower than the mission cars' box, although both wear the same models.
        EXPECT_EQ(go->GetComponent<BoxCollider>()->size, (Vector3{1.7f, 0.7f, 4.0f}));
        const Mesh* m = MeshOf(body);
        const Color c = body->GetComponent<MeshRenderer>()->material.color;
        // Keeps distinct values by plain search, which needs nothing but equality; mesh addresses
        // stand for models.
        if (std::find(models.begin(), models.end(), m) == models.end()) models.push_back(m);
        if (std::find(paints.begin(), paints.end(), c) == paints.end()) paints.push_back(c);
    }
    // Twelve cars must show at least five models and ten paints, so no more than two may repeat an
    // earlier paint.
    EXPECT_GE(models.size(), 5u);
    EXPECT_GE(paints.size(), 10u);
    EXPECT_EQ(std::find(models.begin(), models.end(), ModelMesh(kPoliceModel)), models.end());
}

TEST_F(ComputerCars, ThePlayersPatrolCarSwitchesItsBeaconsWithH) {
    // This fixture registers no templates, so the test does it and clears them again at its end.
    Resources::Clear();
    RegisterCars();
    const ObjectTemplate* t = Resources::Load("car/Car" + std::to_string(kPoliceModel));
    ASSERT_NE(t, nullptr);
    GameObject* car = Instantiate(*t);
    auto* manage = car->GetComponent<GyroManage>();
    ASSERT_NE(manage, nullptr);
    Gyrophare* beacons = manage->gyro1.get();
    ASSERT_NE(beacons, nullptr);
    // The key goes down for one step and up for another; without the release, the next call would
    // not count as a new press.
    auto press = [&] {
        Input::sink().KeyEvent(Key::H, true);
        Steps(1);
        Input::sink().KeyEvent(Key::H, false);
        Steps(1);
    };
    Steps(1);
    // The same key press is tried in both states: ignored while a mission loads, then obeyed in
    // game, where a second press switches back off.
    Config::Step = Config::stepLoadingMission;
    press();
    EXPECT_FALSE(manage->isActive) << "not while a dialog is up";
    Config::Step = Config::stepInGame;
    press();
    EXPECT_TRUE(manage->isActive);
    EXPECT_TRUE(beacons->red->enabled());
    press();
    EXPECT_FALSE(manage->isActive);
    EXPECT_FALSE(beacons->red->enabled());
    Resources::Clear();
}

}  // namespace
}  // namespace rc::world
