/*
 * Sets up the garage: a lineup table holds each car's name, paint, ratings and unlock terms,
 * CarModel turns a row into a showcase object, and BuildGarageScene places the cars on a stage and
 * lays the interface over it. CamGarage is the hub: the scene builder hands it the cars, labels,
 * bars, dots and lock panels, and the buttons call back into it. A car's number is its row plus
 * one throughout, and it also selects the tuning, body and template name, so reordering rows
 * changes which car they describe.
 */
#include "world/GarageScene.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "game/core/StartUp.h"
#include "game/core/Toast.h"
#include "game/menus/CamGarage.h"
#include "game/menus/CarInfo.h"
#include "game/missions/Gyrophare.h"
#include "world/CarModels.h"
#include "world/Cars.h"
#include "world/MenuWidgets.h"

namespace rc::world {

namespace w = widgets;

// The table is built by a lambda on the first call and kept for the program's life, so the
// returned reference stays valid and the ratings are worked out once.
const std::array<GarageCar, 8>& GarageLineup() {
    // The first car is the one a fresh install drives, in the paint a fresh install reads. The
    // bars come from each car's tuning (RateCar), so what the garage shows is what the car does.
    static const std::array<GarageCar, 8> cars = [] {
        // The three zeros after each name are acc, speed and hand, overwritten by the loop below.
        // After the paint come canColor, stars, timeLock, days, nextVersion and allMissions; days
        // holds 1 even in rows whose timeLock is false.
        std::array<GarageCar, 8> c = {{
            {"dustrunner", "Dust Runner", 0, 0, 0, {0.4862745f, 0, 0, 1}, true, 0, false, 1, false, false},
            {"gravelhawk", "Gravel Hawk", 0, 0, 0, {0.95f, 0.62f, 0.1f, 1}, true, 12, false, 1, false, false},
            {"ridgebuggy", "Ridge Hauler", 0, 0, 0, {0.2f, 0.6f, 0.25f, 1}, true, 25, false, 1, false, false},
            {"timberwolf", "Timber Wolf", 0, 0, 0, {0.56f, 0.5f, 0.32f, 1}, true, 0, true, 1, false, false},
            {"canyonking", "Canyon King", 0, 0, 0, {0.1f, 0.3f, 0.75f, 1}, true, 40, false, 1, false, false},
            {"summitbull", "Summit Bull", 0, 0, 0, {0.9f, 0.9f, 0.92f, 1}, true, 50, false, 1, false, true},
            {"stormpickup", "Storm Patrol", 0, 0, 0, {0.07f, 0.07f, 0.09f, 1}, true, 0, true, 7, false, false},
            {"cometrx", "Comet RX", 0, 0, 0, {0.85f, 0.1f, 0.55f, 1}, false, 0, false, 1, true, false},
        }};
        for (size_t i = 0; i < c.size(); ++i) {
            // CarTuningOf counts from 1, so rows 0 to 7 ask for cars 1 to 8. The array's size has
            // to stay equal to kCarCount.
            const CarRatings r = RateCar(CarTuningOf(static_cast<int>(i) + 1));
            c[i].acc = r.acc;
            c[i].speed = r.speed;
            c[i].hand = r.hand;
        }
        return c;
    }();
    return cars;
}

namespace {

// A box with a plain colour and no collider. `at` is relative to the parent, or to the world when
// the parent is null; rotation is left to the caller, who gets the object back.
GameObject* Part(const char* name, GameObject* parent, const Vector3& size, const Vector3& at, const Color& colour) {
    GameObject* obj = GameObject::Create(name, parent);
    obj->transform().setLocalPosition(at);
    obj->AddComponent<MeshFilter>()->mesh = Primitives::Box(size);
    obj->AddComponent<MeshRenderer>()->material.color = colour;
    return obj;
}

// `number` must be 1 to 8: it is not checked, and 0 would wrap to a huge index.
GameObject* CarModel(int number) {
    const GarageCar& c = GarageLineup()[static_cast<size_t>(number - 1)];
    GameObject* root = GameObject::Create("Car" + std::to_string(number));
    // The same body and wheels the car drives with, stood on its tyres.
    const Vector3 lift{0, CarTuningOf(number).wheelRadius - CarWheelRest(number, 0).y, 0};
    GameObject* body = BuildCarBody(number, root);
    // The lift brings the wheel centres to one wheel radius above the root, so the tyres touch its
    // y of 0. With a radius of 0.4 and a rest height of -0.3 the lift is 0.7, and the hub lands at
    // 0.4. Wheel 0 stands for all four, which holds while they rest at the same height.
    body->transform().setLocalPosition(lift);
    body->GetComponent<MeshRenderer>()->material.color = c.paint;
    // Inside this loop `w` is the wheel index and hides the widgets alias of the same name.
    for (int w = 0; w < 4; ++w) {
        GameObject* mount = GameObject::Create("WheelMount", root);
        mount->transform().setLocalPosition(lift + CarWheelRest(number, w));
        BuildCarWheel(number, mount);
    }
    // On the stand the beacons turn.
    if (Gyrophare* beacons = CarBeacons(body)) beacons->SetActive(true);

    auto* info = root->AddComponent<CarInfo>();
    info->ID = std::string(c.id);
    info->Name = std::string(c.name);
    info->Acc100 = c.acc;
    info->Speed100 = c.speed;
    info->Hand100 = c.hand;
    // The renderer painted above, so a colour set through CarInfo lands on the body; defaultColor
    // keeps the lineup's paint beside it.
    info->MainTexture = body->GetComponent<MeshRenderer>();
    info->defaultColor = c.paint;
    info->canColor = c.canColor;
    // The unlock terms are copied independently and can combine: Summit Bull has both a price of
    // 50 stars and the all-missions condition.
    info->StarToUnlock = c.stars;
    info->TimeToUnlock = c.timeLock;
    info->TimeToUnlockDay = c.days;
    info->DateToUnlock = c.nextVersion;
    info->allStars = c.allMissions;
    return root;
}

}  // namespace

void RegisterCarModels() {
    // The factory captures n by value, because it is kept after the loop variable has moved on and
    // gone.
    for (int n = 1; n <= static_cast<int>(GarageLineup().size()); ++n)
        Resources::RegisterTemplate("carModel/Car" + std::to_string(n), [n] { return CarModel(n); });
}

void BuildGarageScene() {
    // Testing Car1 is enough, since RegisterCarModels registers the whole lineup in one go. The
    // cars loaded further down are dereferenced without a check, so this has to come before them.
    if (!Resources::Load("carModel/Car1")) RegisterCarModels();
    GameObject::Create("StartUp")->AddComponent<StartUp>();

    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>();
    sun->transform().setEulerAngles({50, 30, 0});

    // The stage: a dark floor and a raised turntable the cars stand on.
    Part("Floor", nullptr, {40, 0.1f, 40}, {0, -0.05f, 0}, {0.12f, 0.13f, 0.15f, 1});
    // It is 0.2 thick and centred at 0.1, so it spans 0 to 0.2; the floor's top lies at 0.
    Part("Turntable", nullptr, {7, 0.2f, 7}, {0, 0.1f, 0}, {0.35f, 0.36f, 0.4f, 1});
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.06f, 0.07f, 0.1f, 1};
    camObj->AddComponent<AudioListenerAnchor>();
    auto* music = camObj->AddComponent<AudioSource>();
    music->clip = SoundBank::Get("music");
    music->loop = true;
    // The clip is ready and set to loop, but does not start with the scene.
    music->playOnAwake = false;
    auto* garage = camObj->AddComponent<CamGarage>();
    // The button handlers below each copy this Ref and test it before calling, so a click does
    // nothing once it is empty.
    const Ref<CamGarage> g(garage);

    const int count = static_cast<int>(GarageLineup().size());
    for (int n = 1; n <= count; ++n) {
        // The height 0.2 is the turntable's top, and a model's tyres stand at its own zero. All
        // cars share this one spot, and allCars keeps them in number order, with car n at index n
        // - 1.
        GameObject* car = Instantiate(*Resources::Load("carModel/Car" + std::to_string(n)), {0, 0.2f, 0});
        garage->allCars.push_back(car);
    }

    // The star balance on four signs around the stage, well outside the camera's orbit and high
    // enough to show above the car, so whichever way the camera turns one of them stands behind it.
    for (int k = 0; k < 4; ++k) {
        // The yaws are 0, 90, 180 and 270. Each turns the offset of 11 about the centre, and the
        // height of 3 is added afterwards.
        const float yaw = 90.0f * static_cast<float>(k);
        const Quaternion facing = Quaternion::Euler(0, yaw, 0);
        GameObject* sign = Part("StarSign", nullptr, {4.6f, 1.1f, 0.1f}, facing * Vector3{0, 0, 11} + Vector3{0, 3, 0},
                                {0.05f, 0.05f, 0.08f, 1});
        // The same turn as the offset, so the sign's local -z faces the stage.
        sign->transform().setRotation(facing);
        // The sign is 0.1 thick, so its face lies at -0.05; the text at -0.06 floats 0.01 in front
        // and does not flicker against it.
        GameObject* t = GameObject::Create("StarBalance", sign);
        // On the face towards the stage, reading the right way round from there.
        t->transform().setLocalPosition({0, 0, -0.06f});
        auto* text = t->AddComponent<TextMesh>();
        text->color = {1, 0.85f, 0.2f, 1};
        text->characterSize = 0.013f;
        // The text stays flat on its sign instead of turning with the camera.
        text->billboard = false;
        // All four go in one list, so CamGarage can write the same balance to each.
        garage->txtStars.push_back(text);
    }

    GameObject* canvas = w::CanvasRoot("GarageCanvas");
    // Empty labels such as this one are handed to CamGarage, which has the text to put in them.
    garage->carName = w::Label("CarName", canvas, {200, 10, 400, 50}, "", 34);
    // Dark glass behind the ratings, so they read over whatever part of the stage turns behind them.
    w::Panel("RatingsBack", canvas, {10, 62, 320, 110}, {0.03f, 0.04f, 0.06f, 0.7f});
    const char* bars[] = {"Acceleration", "Speed", "Handling"};
    // Paired with `bars` by index, so both arrays must keep the same order.
    Ref<ui::Image>* fills[] = {&garage->progressAcc, &garage->progressSpeed, &garage->progressHand};
    for (int i = 0; i < 3; ++i) {
        // Rows start at 70, 104 and 138. The last label ends at 166, inside the dark glass that
        // ends at 172.
        const float y = 70 + 34.0f * static_cast<float>(i);
        w::Label(std::string(bars[i]) + "Label", canvas, {20, y, 140, 28}, bars[i], 18, ui::TextAnchor::MiddleLeft);
        w::Panel(std::string(bars[i]) + "Track", canvas, {160, y + 6, 160, 16}, {0.1f, 0.1f, 0.1f, 0.8f});
        ui::Image* fill = w::Picture(std::string(bars[i]) + "Bar", canvas, {160, y + 6, 160, 16}, nullptr,
                                     {0.95f, 0.7f, 0.15f, 1});
        // The fill has the same rectangle as its track and shows a rating by how much of it is
        // drawn, not by changing its width.
        fill->type = ui::Image::Type::Filled;
        *fills[i] = fill;
    }

    // Both dot images must exist before the row below, which starts every dot as pointOff.
    garage->pointOn = w::Dot(Color::white());
    garage->pointOff = w::Dot({1, 1, 1, 0.35f});
    // Each dot has a slot 28 wide, so half the row is 14 per car. Eight cars give 400 - 112 = 288,
    // and the slots run from 288 to 512, centred on 400.
    const float dotsLeft = 400 - 14.0f * static_cast<float>(count);
    for (int i = 0; i < count; ++i)
        garage->allPoints.push_back(w::Picture("Dot" + std::to_string(i + 1), canvas,
                                               {dotsLeft + 28.0f * static_cast<float>(i), 440, 16, 16},
                                               garage->pointOff));

    w::Button("BtPrevious", canvas, {20, 210, 70, 70}, "<", [g] { if (g) g->PreviousCar(); });
    w::Button("BtNext", canvas, {710, 210, 70, 70}, ">", [g] { if (g) g->NextCar(); });
    w::Button("BtBack", canvas, {20, 400, 140, 56}, "Menu", [g] { if (g) g->clickBack(); });
    w::Button("BtPlay", canvas, {500, 400, 180, 56}, "Drive", [g] { if (g) g->clickPlay(); },
              {0.1f, 0.45f, 0.15f, 0.95f});

    // The four lock panels share the corner 250, 300 and would overlap if shown together. Each is
    // handed to CamGarage through a field of its own.
    GameObject* lockStars = w::Panel("LockStars", canvas, {250, 300, 300, 110}, {0, 0, 0, 0.65f});
    w::Label("LockStarsTitle", lockStars, {0, 4, 300, 30}, "Locked", 22);
    garage->txtStarU = w::Label("StarPrice", lockStars, {0, 34, 300, 26}, "", 20, ui::TextAnchor::MiddleCenter,
                                {1, 0.85f, 0.2f, 1});
    w::Button("BtBuyStars", lockStars, {75, 64, 150, 40}, "Buy", [g] { if (g) g->clickStarCar(); },
              {0.1f, 0.45f, 0.15f, 0.95f});
    garage->gameobjectLock = lockStars;

    GameObject* lockTime = w::Panel("LockTime", canvas, {250, 300, 300, 90}, {0, 0, 0, 0.65f});
    w::Label("LockTimeTitle", lockTime, {0, 6, 300, 30}, "Unlocks in", 22);
    // Only the caption is fixed; the remaining time goes into this label.
    garage->txtTimeUnlock = w::Label("TimeUnlock", lockTime, {0, 44, 300, 34}, "", 26);
    garage->gameobjectLockTime = lockTime;

    GameObject* lockDate = w::Panel("LockDate", canvas, {250, 300, 300, 110}, {0, 0, 0, 0.65f});
    w::Label("LockDateTitle", lockDate, {0, 6, 300, 50}, "Coming with the next update", 20);
    w::Button("BtUpdateGame", lockDate, {60, 60, 180, 40}, "Update", [g] { if (g) g->clickUpdateGame(); });
    garage->gameobjectLockDate = lockDate;

    // Unlike the star and update panels it has no button, as playing the missions is the only way
    // past it.
    GameObject* lockMission = w::Panel("LockMission", canvas, {250, 300, 300, 80}, {0, 0, 0, 0.65f});
    w::Label("LockMissionTitle", lockMission, {0, 10, 300, 60}, "Complete every mission to unlock", 20);
    garage->gameobjectmissionLock = lockMission;

    GameObject* toast = w::Panel("Toast", canvas, {250, 150, 300, 50}, {0, 0, 0, 0.8f});
    w::Label("ToastText", toast, {0, 0, 300, 50}, "", 22);
    // Added once the text label is already a child of the panel.
    toast->AddComponent<Toast>();
}

}  // namespace rc::world
