/*
 * Builds a small showcase world out of code and gives it the components that move it and draw its
 * interface. BuildDemoScene runs once: it sets the shared RenderSettings, then creates camera,
 * sun, ground, boxes, effects and canvas through the runtime. The ground's shape and colours come
 * from two plain functions of x and z that are handed to the grid primitive. After that the scene
 * lives through its components, which animate from the Time values in Update and draw the
 * immediate-mode HUD in OnGUI.
 */
#include "engine/render/demo/DemoScene.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Flare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/UI.h"

namespace rc {

namespace {

// Scales the turn by the frame's duration, so the speed does not depend on the frame rate: at 30
// degrees per second a 0.02 s frame turns the object by 0.6 degrees.
class Spinner : public Component {
public:
    float degreesPerSecond = 30;
    void Update() override { transform()->Rotate({0, degreesPerSecond * Time::deltaTime, 0}); }
};

class Blinker : public Component {
public:
    // The sine swings brightness between 0.2 and 1.0, about once a second (6 radians per second).
    // The flare is looked up on each update, so an object without one is simply left alone.
    void Update() override {
        if (auto* f = GetComponent<Flare>()) f->brightness = 0.6f + 0.4f * std::sin(Time::time * 6.0f);
    }
};

// The immediate-mode part of the demo: a title, a counter, a button and a rotated tag.
class DemoHud : public Component {
public:
    int clicks = 0;
    void OnGUI() override {
        const Vector2 screen = GUI::ScreenSize();
        // A copy of the skin's style, so the changes below stay out of the skin that other widgets
        // use.
        GUIStyle title = GUI::CurrentSkin().label;
        title.fontSize = 34;
        title.fontStyle = FontStyle::Bold;
        title.alignment = TextAnchor::UpperCenter;
        title.wordWrap = false;
        // Outlined text: the shadow first, then the face.
        GUI::color = {0, 0, 0, 0.8f};
        GUI::Label({2, 18, screen.x, 50}, "Ridgecrawl Rally", title);
        // GUI::color is shared state and holds the shadow's black until it is set back here,
        // before the face and the widgets below are drawn.
        GUI::color = Color::white();
        title.normal.textColor = {1.0f, 0.85f, 0.2f, 1};
        GUI::Label({0, 16, screen.x, 50}, "Ridgecrawl Rally", title);

        GUI::Box({20, 90, 260, 110}, "Renderer demo");
        GUI::Label({32, 120, 240, 24}, "Frame " + std::to_string(Time::frameCount));
        // The caption is chosen before the click is counted, so a press shows its new number the
        // next time OnGUI runs.
        if (GUI::Button({32, 150, 236, 38}, clicks == 0 ? "Press me" : "Pressed " + std::to_string(clicks))) ++clicks;

        const Matrix4x4 saved = GUI::matrix;
        // The pivot is the centre of the tag's rectangle: 240 - 200 / 2 = 140 from the right edge
        // and 105 + 50 / 2 = 130 from the top. The tag therefore tilts in place, and the saved
        // matrix is put back afterwards so that later GUI calls are not tilted too.
        GUIUtility::RotateAroundPivot(-12, {screen.x - 140, 130});
        GUIStyle tag = GUI::CurrentSkin().button;
        tag.fontSize = 22;
        GUI::Box({screen.x - 240, 105, 200, 50}, "", tag);
        GUI::Label({screen.x - 240, 105, 200, 50}, "NEW RECORD", tag);
        GUI::matrix = saved;
    }
};

Color GroundColor(float x, float z) {
    // A grey road along z through green fields that darken in patches.
    if (std::fabs(x) < 6) return Color{0.36f, 0.36f, 0.38f, 1};
    // The waves add at most 0.25 and 0.15 either way, so n stays between 0.1 and 0.9 and neither
    // field colour appears pure.
    const float n = 0.5f + 0.25f * std::sin(x * 0.11f) * std::cos(z * 0.07f) + 0.15f * std::sin(z * 0.31f + x * 0.2f);
    return Color::Lerp({0.25f, 0.45f, 0.18f, 1}, {0.45f, 0.6f, 0.25f, 1}, n);
}

// Flat within 12 units of the centre line, which leaves the road (6 to each side) level. Beyond
// that the ground rises with the square of the distance: at x = 62 the field is 50 and the first
// term is 3.0 times a factor between 0.4 and 1.0.
float GroundHeight(float x, float z) {
    const float field = std::max(0.0f, std::fabs(x) - 12);
    return field * field * 0.0012f * (0.7f + 0.3f * std::sin(z * 0.05f)) + 1.5f * std::sin(x * 0.08f) * std::sin(z * 0.06f) * (field > 0 ? 1.0f : 0.0f);
}

// Returns the object so that the caller can add components or adjust the material. The blob shadow
// is 1.6 times the footprint, so a 2 by 2 box gets one of 3.2 by 3.2.
GameObject* Box(Runtime& rt, const char* name, const Vector3& pos, const Vector3& size, const Color& c) {
    GameObject* go = rt.CreateObject(name);
    go->transform().setPosition(pos);
    go->AddComponent<MeshFilter>()->mesh = Primitives::Box(size);
    go->AddComponent<MeshRenderer>()->material.color = c;
    auto* shadow = go->AddComponent<BlobShadow>();
    shadow->size = {size.x * 1.6f, size.z * 1.6f};
    return go;
}

}  // namespace

void BuildDemoScene(Runtime& rt) {
    // The settings are shared by the whole program; the reset has to come before the values below
    // or it would wipe them.
    RenderSettings::Reset();
    RenderSettings::fog = true;
    RenderSettings::fogStartDistance = 40;
    RenderSettings::fogEndDistance = 260;
    RenderSettings::fogColor = {0.74f, 0.82f, 0.90f, 1};
    RenderSettings::skyTopColor = {0.20f, 0.40f, 0.78f, 1};
    RenderSettings::ambientLight = {0.42f, 0.45f, 0.52f, 1};

    GameObject* camObj = rt.CreateObject("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform().setPosition({0, 7, -16});
    // Aim after placing, since the direction depends on the position: 5 units down over 30
    // forward, a little under 10 degrees.
    camObj->transform().LookAt({0, 2, 14});
    auto* cam = camObj->AddComponent<Camera>();
    cam->farClipPlane = 400;

    GameObject* sun = rt.CreateObject("Sun");
    sun->transform().setRotation(Quaternion::Euler(50, -35, 0));
    auto* light = sun->AddComponent<Light>();
    light->intensity = 1.05f;

    GameObject* ground = rt.CreateObject("Ground");
    ground->AddComponent<MeshFilter>()->mesh = Primitives::Grid(480, 192, GroundHeight, GroundColor);
    ground->AddComponent<MeshRenderer>();

    Box(rt, "Red box", {-3, 1, 8}, {2, 2, 2}, {0.85f, 0.2f, 0.15f, 1})->AddComponent<Spinner>();
    Box(rt, "Blue box", {4, 1.5f, 14}, {3, 3, 3}, {0.2f, 0.4f, 0.9f, 1});
    Box(rt, "Yellow box", {-5, 0.75f, 30}, {1.5f, 1.5f, 6}, {0.95f, 0.8f, 0.15f, 1});
    // Posts stand 22 units apart from z = 20 to z = 174, just outside the road's edge at x = 6.
    for (int i = 0; i < 8; ++i)
        Box(rt, "Post", {7.5f, 1.5f, 20.0f + static_cast<float>(i) * 22}, {0.6f, 3, 0.6f}, {0.92f, 0.92f, 0.9f, 1});
    GameObject* glass = Box(rt, "Glass", {1, 1.25f, 4}, {1.5f, 2.5f, 0.2f}, {0.6f, 0.9f, 1.0f, 0.4f});
    // The colour's alpha of 0.4 counts only with blending on; an opaque material would ignore it.
    glass->GetComponent<MeshRenderer>()->material.blendMode = BlendMode::AlphaBlend;
    glass->GetComponent<BlobShadow>()->opacity = 0.2f;

    GameObject* smoke = rt.CreateObject("Smoke");
    smoke->transform().setPosition({4, 3.2f, 14});
    auto* emitter = smoke->AddComponent<ParticleEmitter>();
    emitter->emissionRate = 25;
    emitter->lifetime = 2.5f;
    emitter->velocity = {0.4f, 1.6f, 0};
    emitter->startSize = 0.6f;
    emitter->endSize = 2.4f;
    emitter->startColor = {0.55f, 0.55f, 0.55f, 0.7f};
    emitter->endColor = {0.75f, 0.75f, 0.75f, 0.0f};
    // A first burst, so that smoke is there before the emission rate has had time to build it up.
    emitter->Emit(12);

    GameObject* beacon = rt.CreateObject("Beacon");
    beacon->transform().setPosition({-3, 3.1f, 8});
    auto* flare = beacon->AddComponent<Flare>();
    flare->color = {1.0f, 0.45f, 0.1f, 1};
    flare->size = 2.2f;
    beacon->AddComponent<Blinker>();

    GameObject* marker = rt.CreateObject("Marker");
    marker->transform().setPosition({-5, 3.4f, 30});
    auto* label = marker->AddComponent<TextMesh>();
    label->text = "CHECKPOINT";
    // With the default font size of 48 this makes the font's height 48 * 0.03 = 1.44 world units.
    label->characterSize = 0.03f;
    label->color = {1.0f, 0.9f, 0.3f, 1};

    GameObject* hud = rt.CreateObject("Hud");
    hud->AddComponent<DemoHud>();

    GameObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
    GameObject* gauge = rt.CreateObject("Gauge", canvas);
    auto* back = gauge->AddComponent<ui::Image>();
    back->rect = {600, 400, 180, 26};
    back->color = {0, 0, 0, 0.55f};
    GameObject* fill = rt.CreateObject("Fill", gauge);
    auto* bar = fill->AddComponent<ui::Image>();
    // Leaves a border of 3 on each side of the gauge: 180 - 6 = 174 wide and 26 - 6 = 20 high.
    bar->rect = {3, 3, 174, 20};
    bar->color = {0.3f, 0.85f, 0.3f, 1};
    bar->type = ui::Image::Type::Filled;
    bar->fillAmount = 0.7f;
    GameObject* speed = rt.CreateObject("Speed", canvas);
    auto* text = speed->AddComponent<ui::Text>();
    text->rect = {600, 366, 180, 30};
    text->text = "87 km/h";
    text->fontSize = 22;
}

}  // namespace rc
