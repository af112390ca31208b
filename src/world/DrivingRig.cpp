/*
 * Two halves make a world playable: AddPlayerRig equips a car object with player components and
 * spray sensors, and BuildDrivingRig fills the scene with what stands outside the car, namely
 * camera, touch controls, blob shadow and water spray. They share no variables and are tied by
 * object names, tags and layers. BuildDrivingRig reuses a camera, overlay root or map button it
 * finds by name and creates what is absent, so whatever builds those objects has to run first.
 */
#include "world/DrivingRig.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GUITexture.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "game/controls/GuiButton.h"
#include "game/controls/GuiButtonRect.h"
#include "game/controls/GuiPad.h"
#include "game/controls/GuiPadHorizontale.h"
#include "game/controls/GuiPadVertical.h"
#include "game/controls/GuiSteerWheel.h"
#include "game/controls/InputClavier.h"
#include "game/controls/InputGyro.h"
#include "game/controls/InputTactil.h"
#include "game/controls/ManageGUI.h"
#include "game/scenery/Ombre.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/ControlSettings.h"
#include "game/vehicle/FlipHelper.h"
#include "game/vehicle/MyPlayerManager.h"
#include "game/vehicle/PlayerMove.h"

namespace rc::world {

namespace {

// The same number that NameLayers in FreeFlight.cpp calls "Player"; change both together.
constexpr int kPlayerLayer = 8;

// A small solid block at a front wheel arch, tagged for the water volumes' spray test.
void SpraySensor(GameObject* car, const char* tag, float x) {
    // The tag doubles as the object's name. The block is a child of the car, so its position is in
    // car space: x of -0.7 or 0.7 picks the side, and z 1.2 puts it ahead of the origin.
    GameObject* s = GameObject::Create(tag, car);
    s->setTag(tag);
    s->setLayer(kPlayerLayer);
    s->transform().setLocalPosition({x, 0.1f, 1.2f});
    s->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
}

// A flat square in the x-z plane facing up: the shadow's "up" is the ground normal it leans to.
MeshPtr GroundQuad() {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    m->normals.assign(4, Vector3::up());
    m->colors.assign(4, Color::black());
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // With this winding the cross product of each triangle's first two edges points to +y,
    // matching the normals. Reordering the indices would turn the faces over.
    m->triangles = {0, 2, 1, 0, 3, 2};
    return m;
}

// Returns the object rather than the texture, so the caller can add its control component after
// the GUITexture is in place.
GameObject* Widget(GameObject* parent, const char* name) {
    GameObject* o = GameObject::Create(name, parent);
    o->AddComponent<GUITexture>();
    return o;
}

ParticleEmitter* Spray(GameObject* parent, const char* name, float side) {
    GameObject* o = GameObject::Create(name, parent);
    o->transform().setLocalPosition({side * 0.9f, 0.1f, 1.0f});
    auto* p = o->AddComponent<ParticleEmitter>();
    p->emit = false;
    p->emissionRate = 40;
    p->lifetime = 0.8f;
    p->startSize = 0.3f;
    p->endSize = 1.4f;
    p->startColor = Color{0.85f, 0.92f, 1.0f, 0.7f};
    p->endColor = Color{0.85f, 0.92f, 1.0f, 0.0f};
    p->velocity = Vector3{side * 0.6f, 0.8f, -0.2f};
    p->acceleration = Vector3{0, -9.81f, 0};
    return p;
}

}  // namespace

// Nothing here looks for an earlier rig, so call it once per car: a second call would create
// another pair of sensors and add the components again.
void AddPlayerRig(GameObject* car) {
    car->setTag("Player");
    SpraySensor(car, "SlipWaterL", -0.7f);
    SpraySensor(car, "SlipWaterR", 0.7f);
    car->AddComponent<PlayerMove>();
    car->AddComponent<InputGyro>();
    car->AddComponent<InputTactil>();
    car->AddComponent<InputClavier>();
    car->AddComponent<MyPlayerManager>();
    car->AddComponent<FlipHelper>();
    car->AddComponent<Ombre>();
}

void BuildDrivingRig() {
    GameObject* camera = GameObject::Find("Main Camera");
    if (!camera) camera = GameObject::Create("Main Camera");
    camera->setTag("MainCamera");
    Camera* lens = camera->GetComponent<Camera>();
    if (!lens) lens = camera->AddComponent<Camera>();
    // Set for a found camera too: after BuildFreeFlightWorld this replaces its near plane of 0.5.
    lens->nearClipPlane = CameraMove::kNearClipPlane;
    camera->AddComponent<CameraMove>();
    camera->AddComponent<ControlSettings>();
    camera->AddComponent<AudioListenerAnchor>();

    // The overlay root that dialogs hide as a whole.
    GameObject* all = GameObject::Find("AllControl");
    // Only the root is reused. "GuiControl" and its widgets are created anew on each call, so a
    // second call would double them.
    if (!all) all = GameObject::Create("AllControl");
    GameObject* gui = GameObject::Create("GuiControl", all);
    Widget(gui, "LeftPad")->AddComponent<GuiPadVertical>();
    Widget(gui, "RightPad")->AddComponent<GuiPadHorizontale>();
    Widget(gui, "SteerPad")->AddComponent<GuiSteerWheel>();
    Widget(gui, "BreakButton")->AddComponent<GuiButton>();
    Widget(gui, "CenterPad")->AddComponent<GuiPad>();
    // The minimap's object doubles as the map button's touch zone.
    GameObject* map = GameObject::Find("MapButton");
    if (!map) map = GameObject::Create("MapButton");
    map->transform().SetParent(&gui->transform(), false);
    map->AddComponent<GUITexture>();
    map->AddComponent<GuiButtonRect>();
    // Added last, when the five widgets and the map button already hang under "GuiControl".
    gui->AddComponent<ManageGUI>();

    // The car's blob shadow: a dark soft quad the shadow component lays on the ground.
    GameObject* shadow = GameObject::Create("OmbrePlane");
    // The quad is one unit square, so the scale is its size: 2.2 wide and 4.4 long. Its vertices
    // all have y 0, so the y scale changes nothing.
    shadow->transform().setLocalScale({2.2f, 1, 4.4f});
    shadow->AddComponent<MeshFilter>()->mesh = GroundQuad();
    auto* sr = shadow->AddComponent<MeshRenderer>();
    sr->material.color = Color{0, 0, 0, 0.9f};
    sr->material.blendMode = BlendMode::AlphaBlend;
    // Unlit, so the sun cannot brighten the patch, and it casts no shadow of its own.
    sr->material.lit = false;
    sr->material.doubleSided = true;
    sr->castShadows = false;

    // The spray: left then right emitter, and the spray's own sound.
    GameObject* slip = GameObject::Create("SlipWater");
    Spray(slip, "SlipWaterLeft", -1);
    Spray(slip, "SlipWaterRight", 1);
    auto* water = slip->AddComponent<AudioSource>();
    water->clip = SoundBank::Get("water");
    water->loop = true;
    water->playOnAwake = false;
}

}  // namespace rc::world
