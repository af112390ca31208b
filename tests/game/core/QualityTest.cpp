/*
 * Checks how the quality level reaches the scene and how scenery is shown, hidden, animated or
 * removed to save drawing work. ManageQuality applies the level to the camera, traffic, water and
 * materials, and raises Config::refreshObjectQuality for one frame about once a second.
 * ManageObject and ManageObjectDetail compare distances only in frames where that flag is up, so
 * their tests raise it by hand. The settings live in static stores, so each test starts and ends
 * with FreshGame, and a change to Config meant for a scene is made after that call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Texture2D.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UI.h"
#include "game/core/CameraCulling.h"
#include "game/core/Config.h"
#include "game/core/DetailShow.h"
#include "game/core/Layers.h"
#include "game/core/ManageObject.h"
#include "game/core/ManageQuality.h"
#include "game/core/TextureAnimatorLac.h"
#include "game/missions/PauseGui.h"
#include "packages/traffic/TrafficSpawner.h"

namespace rc {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

// Clears the four stores that outlive a scene. Stored preferences are among them, because moving
// the slider writes the level there and a later test could pick it up.
void FreshGame() {
    Config::Reset();
    Time::Reset();
    PlayerPrefs::DeleteAll();
    QualitySettings::Reset();
}

Camera* MakeMainCamera() {
    GameObject* go = GameObject::Create("Main Camera");
    go->setTag("MainCamera");
    return go->AddComponent<Camera>();
}

// The objects a quality level touches, as the world scene has them, and the pause dialog's slider.
struct QualityScene {
    // Members are initialised in the order they are declared, so the runtime must stay first: the
    // initialisers below it already create objects. It is also destroyed last.
    Runtime rt;
    Camera* cam = MakeMainCamera();
    TrafficSpawner* traffic = GameObject::Create("TrafficSpawner")->AddComponent<TrafficSpawner>();
    GameObject* lakeObj = GameObject::Create("Lake");
    MeshRenderer* lake = lakeObj->AddComponent<MeshRenderer>();
    TextureAnimatorLac* ripple = lakeObj->AddComponent<TextureAnimatorLac>();
    GameObject* planes = GameObject::Create("SmallPlanes");
    GameObject* reflection = GameObject::Create("Reflection");
    MeshRenderer* shiny = GameObject::Create("Shiny")->AddComponent<MeshRenderer>();
    PauseGui* pause = GameObject::Create("PauseBox")->AddComponent<PauseGui>();
    ui::Slider* slider = GameObject::Create("SliderQuality")->AddComponent<ui::Slider>();
    ManageQuality* quality = nullptr;

    QualityScene() {
        // The planes start hidden, so a test that finds them active knows they were switched on.
        planes->SetActive(false);
        // The texture must be set before MaterialLook::Of is taken below. The lower levels remove
        // it, and the high level needs the recorded look to put it back.
        shiny->material.mainTexture = std::make_shared<Texture2D>(2, 2, "Chrome");
        pause->sliderQuality = slider;
        // This connects the slider to the dialog as in the game, so setValue runs the whole path
        // from the slider through the dialog to the quality level. The lambda copies the pointer
        // and does not refer to the scene struct.
        slider->onValueChanged.AddListener([p = pause](float) { p->onClick_Quality(); });
        // The fields are filled after the component has been added. That is early enough, because
        // the level is applied in the first frame and not on creation.
        quality = GameObject::Create("Fps")->AddComponent<ManageQuality>();
        quality->waterMesh = lake;
        quality->smallPlanes = planes;
        quality->lowWater.color = Color{0.2f, 0.3f, 0.3f, 1};
        quality->normalWater.color = Color{0.1f, 0.4f, 0.8f, 1};
        quality->WatterReflection = reflection;
        quality->MatSpecular.push_back(MaterialLook::Of(shiny));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kFrame);
    }
};

// One row gives the slider position and every value expected from it. The positions lie well
// inside the three ranges, so the exact limits between levels are not tested here.
struct LevelCase {
    const char* name;
    float slider;
    int quality, cars;
    float farPlane, objectDistance, small, medium, large, trees, grass, nearRange;
    bool richWater, reflection, richMaterials;
};

TEST(ManageQuality, SliderAppliesEachLevelToTheScene) {
    const LevelCase cases[] = {
        {"low", 0.1f, -1, 5, 400, 300, 100, 200, 400, 100, 0, 20, false, false, false},
        {"normal", 0.5f, 0, 5, 1000, 500, 150, 300, 500, 1050, 0, 40, true, false, false},
        {"high", 0.9f, 1, 8, 1500, 550, 200, 400, 600, 2000, 150, 50, true, true, true},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshGame();
        // Start from the other end, so that every value below has to be written by the slider.
        Config::Quality = c.quality == 1 ? -1 : 1;
        QualityScene s;
        // These frames apply the opposite level first. In the high case, for example, the texture
        // is taken away here and has to come back after the slider moves.
        s.Frames(2);
        s.slider->setValue(c.slider);
        EXPECT_EQ(Config::Quality, c.quality);
        // The fallback of 99 is no valid level, so a missing entry cannot pass for a stored one.
        EXPECT_EQ(PlayerPrefs::GetInt("quality", 99), c.quality);
        EXPECT_EQ(s.traffic->amount, c.cars);
        EXPECT_EQ(s.cam->farClipPlane, c.farPlane);
        EXPECT_EQ(Config::ObjectDistance, c.objectDistance);
        EXPECT_EQ(s.cam->layerCullDistances[Layers::SmallScenery], c.small);
        EXPECT_EQ(s.cam->layerCullDistances[Layers::MediumScenery], c.medium);
        EXPECT_EQ(s.cam->layerCullDistances[Layers::LargeScenery], c.large);
        EXPECT_EQ(s.cam->layerCullDistances[Layers::Trees], c.trees);
        EXPECT_EQ(s.cam->layerCullDistances[Layers::Detail], c.grass);
        EXPECT_EQ(s.cam->layerCullDistances[0], 0) << "layers outside the table are limited by the far plane only";
        // A layer distance of 0 means no limit of its own, so grass with 0 would be drawn all the
        // way to the far plane. To hide it, its bit in the culling mask has to be cleared as well.
        EXPECT_EQ((s.cam->cullingMask >> Layers::Detail) & 1u, c.grass > 0 ? 1u : 0u)
            << "grass drawn only with a distance";
        EXPECT_EQ(s.traffic->minSpawnDistance, c.nearRange);
        EXPECT_EQ(s.lake->material.color, c.richWater ? s.quality->normalWater.color : s.quality->lowWater.color);
        EXPECT_EQ(s.ripple->enabled(), c.richWater);
        EXPECT_EQ(s.reflection->activeSelf(), c.reflection);
        EXPECT_EQ(s.shiny->material.mainTexture != nullptr, c.richMaterials);
        // The hardware level is not the weakest here, so the real lake stays and the planes remain
        // hidden.
        EXPECT_TRUE(s.lake->enabled());
        EXPECT_FALSE(s.planes->activeSelf());
    }
    FreshGame();
}

TEST(ManageQuality, StoredLevelIsAppliedOnTheFirstFrame) {
    FreshGame();
    // The level is set before the scene exists and the slider is not touched, so one frame alone
    // has to bring it into effect.
    Config::Quality = -1;
    QualityScene s;
    s.Frames(1);
    EXPECT_EQ(s.traffic->amount, 5);
    EXPECT_EQ(s.cam->farClipPlane, 400);
    EXPECT_EQ(s.lake->material.color, s.quality->lowWater.color);
    FreshGame();
}

TEST(ManageQuality, UnknownStoredLevelLeavesTheSceneAsBuilt) {
    FreshGame();
    Config::Quality = 2;
    Config::ObjectDistance = 123;
    QualityScene s;
    s.cam->farClipPlane = 777;
    s.cam->layerCullDistances[Layers::MediumScenery] = 55;
    const Color water = s.lake->material.color;
    // Forty frames cover the first frame, where a level is applied, and also at least one refresh
    // a second later. Neither may write anything for the unknown level.
    s.Frames(40);
    EXPECT_EQ(s.cam->farClipPlane, 777);
    EXPECT_EQ(s.cam->layerCullDistances[Layers::MediumScenery], 55);
    // The expected 15 and 70 are what the spawner starts with, since this test sets neither.
    EXPECT_EQ(s.traffic->amount, 15);
    EXPECT_EQ(s.traffic->minSpawnDistance, 70);
    EXPECT_EQ(Config::ObjectDistance, 123);
    EXPECT_EQ(s.lake->material.color, water);
    EXPECT_TRUE(s.reflection->activeSelf());
    EXPECT_NE(s.shiny->material.mainTexture, nullptr);
    FreshGame();
}

TEST(ManageQuality, WeakestHardwareDrawsTheSmallPlanesWhateverTheLevel) {
    FreshGame();
    // Hardware level 0 is combined with the high game level, which would otherwise turn the lake
    // and its ripple on. That shows which of the two wins.
    QualitySettings::SetQualityLevel(0);
    Config::Quality = 1;
    QualityScene s;
    s.Frames(1);
    EXPECT_FALSE(s.lake->enabled());
    EXPECT_TRUE(s.planes->activeSelf());
    EXPECT_FALSE(s.ripple->enabled());
    FreshGame();
}

// Frame numbers (from 1) in which the refresh flag is up, over `frames` frames at `fps`.
std::vector<int> TickFrames(int fps, int frames, int forceAt = -1) {
    FreshGame();
    Runtime rt;
    // The component stands alone here, without camera, traffic, lake or dialog, so it also has to
    // run when these are absent.
    GameObject::Create("Fps")->AddComponent<ManageQuality>();
    std::vector<int> ticks;
    for (int f = 1; f <= frames; ++f) {
        // The value is set before the frame runs, so the flag is expected in this same frame. With
        // the default of -1 the condition is not met in any frame.
        if (f == forceAt) Config::refreshObjectQualityTime = 999;
        rt.Frame(1.0f / static_cast<float>(fps));
        if (Config::refreshObjectQuality) ticks.push_back(f);
    }
    FreshGame();
    return ticks;
}

TEST(RefreshTick, UpInExactlyOneFramePerSecond) {
    for (int fps : {20, 30, 60}) {
        SCOPED_TRACE(fps);
        // Ten seconds give nine or ten ticks. At 30 fps with a gap of 31, for example, the flag is
        // up in frames 1, 32, 63 and so on to 280, which makes ten.
        const std::vector<int> ticks = TickFrames(fps, fps * 10);
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front(), 1) << "the first frame is a refresh frame";
        ASSERT_GE(ticks.size(), 9u);
        ASSERT_LE(ticks.size(), 10u);
        // One frame past the full second, give or take the rounding of the summed frame times.
        for (size_t i = 1; i < ticks.size(); ++i) {
            const int gap = ticks[i] - ticks[i - 1];
            EXPECT_GE(gap, fps) << "tick " << i;
            EXPECT_LE(gap, fps + 2) << "tick " << i;
        }
    }
}

TEST(RefreshTick, NineHundredNinetyNineForcesTheNextFrame) {
    const std::vector<int> ticks = TickFrames(30, 60, 12);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0], 1);
    EXPECT_EQ(ticks[1], 12) << "a teleport's forced refresh is not kept waiting for the second";
    ASSERT_GE(ticks.size(), 3u);
    // The forced refresh restarts the second, so the next one comes in frame 42 or later. Without
    // the restart it would come soon after frame 31.
    EXPECT_GE(ticks[2], 12 + 30) << "and the count starts again from the forced one";
}

// Scenery around "Main Camera" for the show/hide passes; the flag is raised by hand.
struct ObjectScene {
    // The runtime has to be declared before the camera, whose initialiser already creates an
    // object.
    Runtime rt;
    GameObject* cam = GameObject::Create("Main Camera");

    template <class Marker>
    GameObject* Place(const char* name, float x, float z, bool active = true) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<Marker>();
        // Objects stand 50 high while the camera is at height 0. For the object at z 290, adding
        // the height would give 340 and hide it at a limit of 300.
        go->transform().setPosition({x, 50, z});
        // The object may be inactive before the manager first sees it, so the manager has to find
        // hidden objects too, or it could not show them again.
        go->SetActive(active);
        return go;
    }
    void Tick() {
        // There is no ManageQuality in this scene, so the flag is raised for one frame and lowered
        // again. Left up, it would turn later plain frames into ticks.
        Config::refreshObjectQuality = true;
        rt.Frame(kFrame);
        Config::refreshObjectQuality = false;
    }
};

TEST(ManageObject, ShowsAndHidesByFlatDistanceOnTheTick) {
    struct Case {
        const char* name;
        int kind;  // 0 DistanceObject, 1 Mini, 2 Mission
        float x, z;
        int missionStep;
        bool before, after;
    };
    // Object distance 300: a third of it, 100, for the small props.
    const Case cases[] = {
        {"within the distance", 0, 200, 99, 0, false, true},
        {"|dx| + |dz| counts, not the straight line", 0, 200, 101, 0, true, false},
        {"exactly at the distance", 0, -300, 0, 0, false, true},
        {"heights do not count", 0, 0, 290, 0, false, true},
        {"mini within a third", 1, 60, -39, 0, false, true},
        {"mini beyond a third", 1, 60, -41, 0, true, false},
        {"mission object in free roam", 2, 250, 0, 0, false, true},
        {"mission object far in free roam", 2, 250, 100, 0, true, false},
        {"mission object kept hidden during a mission", 2, 10, 0, Config::mstepInGame, false, false},
        {"mission object kept shown during a mission", 2, 900, 0, Config::mstepInGame, true, true},
        {"ordinary objects still switch during a mission", 0, 900, 0, Config::mstepInGame, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshGame();
        Config::ObjectDistance = 300;
        Config::MissionStep = c.missionStep;
        ObjectScene s;
        GameObject* go = c.kind == 0   ? s.Place<DistanceObject>("o", c.x, c.z, c.before)
                         : c.kind == 1 ? s.Place<DistanceObjectMini>("o", c.x, c.z, c.before)
                                       : s.Place<DistanceObjectMission>("o", c.x, c.z, c.before);
        auto* manager = GameObject::Create("ManageObject")->AddComponent<ManageObject>();
        // The first frame lets the manager start without the flag. A wrong state here would mean
        // that it switches objects too early.
        s.rt.Frame(kFrame);
        EXPECT_EQ(go->activeSelf(), c.before) << "nothing switches outside the tick";
        s.Tick();
        EXPECT_EQ(go->activeSelf(), c.after);
        // Only ordinary and small objects enter the two counters. A mission object gives 0 even
        // when it is shown.
        EXPECT_EQ(manager->objectActive + manager->objectMiniActive, c.kind < 2 && c.after ? 1 : 0);
    }
    FreshGame();
}

TEST(ManageObject, CountsTaggedObjectsMeasuresFromTheCameraAndSkipsDestroyed) {
    FreshGame();
    Config::ObjectDistance = 300;
    ObjectScene s;
    GameObject* tagged = GameObject::Create("Tree");
    tagged->setTag(Layers::DistanceObjectTag);
    // Only the tag marks this object, as it has no marker component. It still counts as ordinary,
    // which makes three together with "gone" and "near".
    tagged->transform().setPosition({1000, 0, 0});
    GameObject* gone = s.Place<DistanceObject>("gone", 0, 0);
    s.Place<DistanceObject>("near", 10, 0);
    s.Place<DistanceObjectMini>("rock", 1000, 20);
    auto* manager = GameObject::Create("ManageObject")->AddComponent<ManageObject>();
    s.rt.Frame(kFrame);
    EXPECT_EQ(manager->objectTotal, 3);
    EXPECT_EQ(manager->objectMiniTotal, 1);
    s.Tick();
    EXPECT_EQ(manager->objectActive, 2);
    // The plain frame after the destruction is no tick, so the lower count must come from dropping
    // the dead entry and not from a new distance check.
    Destroy(gone);
    s.rt.Frame(kFrame);
    EXPECT_EQ(manager->objectActive, 1) << "a destroyed object leaves the count at once";
    s.Tick();
    EXPECT_EQ(manager->objectActive, 1);
    EXPECT_FALSE(tagged->activeSelf());
    // From x 990 the tree is 10 away and is shown, while "near" at x 10 is 980 away and is hidden,
    // so the count stays at 1. The rock is 10 + 20 = 30 away, within the 100 for small objects.
    s.cam->transform().setPosition({990, 0, 0});
    s.Tick();
    EXPECT_TRUE(tagged->activeSelf()) << "the tree next to the camera's new place";
    EXPECT_TRUE(GameObject::Find("rock"));
    EXPECT_EQ(manager->objectActive, 1);
    EXPECT_EQ(manager->objectMiniActive, 1);
    FreshGame();
}

TEST(ManageObjectDetail, SwitchesItsGroupAtTheScaledDistance) {
    FreshGame();
    Config::ObjectDistance = 100;
    ObjectScene s;
    // The distance is measured from the player here and not from the camera, so the test moves the
    // player.
    GameObject* player = GameObject::Create("Player");
    GameObject* group = GameObject::Create("Details");
    auto* detail = GameObject::Create("Village")->AddComponent<ManageObjectDetail>();
    // The multiplier turns the distance of 100 into a limit of 200. At exactly 200 the group is
    // hidden, unlike in ManageObject, where an object exactly at the limit is shown.
    detail->DistanceMult = 2;
    detail->allActive.push_back(group);
    struct Step {
        float playerX;
        bool tick, shown;
    };
    // The limit is 200; the group starts shown and active.
    const Step steps[] = {{150, true, true},  {250, false, true}, {250, true, false}, {199, true, true},
                          {200, true, false}, {0, false, false},  {0, true, true}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.playerX);
        player->transform().setPosition({st.playerX, 0, 0});
        // Steps without a tick move the player across the limit and expect no change, first from
        // shown and later from hidden.
        if (st.tick)
            s.Tick();
        else
            s.rt.Frame(kFrame);
        EXPECT_EQ(group->activeSelf(), st.shown);
        EXPECT_EQ(detail->isActive, st.shown);
    }
    // A direct call switches the group at once, without waiting for a tick.
    detail->ActiveAll(false);
    EXPECT_FALSE(group->activeSelf());
    FreshGame();
}

TEST(TextureAnimatorLac, SwaysTheOffsetOnTwoCosines) {
    FreshGame();
    Runtime rt;
    GameObject* lake = GameObject::Create("Lake");
    auto* r = lake->AddComponent<MeshRenderer>();
    // The starting offset is not zero, so the first check also shows that the sway replaces the
    // old offset and is not added to it.
    r->material.mainTextureOffset = {0.7f, 0.7f};
    auto* lac = lake->AddComponent<TextureAnimatorLac>();
    lac->Speed = {1, 2};
    lac->Amplitude = {0.1f, 0.2f};
    rt.Frame(0.1f);
    EXPECT_NEAR(r->material.mainTextureOffset.x, std::cos(0.1f) * 0.1f, 1e-5f);
    EXPECT_NEAR(r->material.mainTextureOffset.y, std::cos(0.2f) * 0.2f, 1e-5f);
    // y passes a full turn first (2 rad/s) and starts over, x keeps going.
    for (int i = 0; i < 31; ++i) rt.Frame(0.1f);
    // After 32 frames of 0.1 s, x has counted to 3.2. At twice the speed y would be at 6.4, just
    // past a full turn of about 6.28, so it has started over and must be small.
    EXPECT_NEAR(lac->curCount.x, 3.2f, 1e-3f);
    EXPECT_LT(lac->curCount.y, 0.5f);
    EXPECT_NEAR(r->material.mainTextureOffset.x, std::cos(lac->curCount.x) * 0.1f, 1e-5f);
    lac->ResetMaterial();
    EXPECT_EQ(r->material.mainTextureOffset, (Vector2{0, 0}));
    FreshGame();
}

TEST(TextureAnimatorLac, FrameSkipActsEveryNthFrame) {
    FreshGame();
    Runtime rt;
    GameObject* lake = GameObject::Create("Lake");
    auto* r = lake->AddComponent<MeshRenderer>();
    auto* lac = lake->AddComponent<TextureAnimatorLac>();
    lac->Speed = {1, 1};
    lac->Amplitude = {1, 1};
    // With a skip of 3 the component acts in frames 3 and 6 of the seven.
    lac->frameSkip = 3;
    std::vector<float> seen;
    for (int i = 0; i < 7; ++i) {
        rt.Frame(0.1f);
        seen.push_back(lac->curCount.x);
    }
    // Each acting frame adds one frame's time, not the frames skipped since.
    const std::vector<float> want = {0, 0, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(seen[i], want[i], 1e-5f) << "frame " << i + 1;
    EXPECT_NEAR(r->material.mainTextureOffset.x, std::cos(0.2f), 1e-5f);
    FreshGame();
}

TEST(CameraCulling, FixedTableOnTheMainCamera) {
    FreshGame();
    Runtime rt;
    Camera* cam = MakeMainCamera();
    // Every layer starts with a wrong value, so the zeros expected outside layers 13 to 15 have to
    // be written as well.
    cam->layerCullDistances.fill(9);
    GameObject::Create("Culling")->AddComponent<CameraCulling>();
    rt.Frame(kFrame);
    for (int layer = 0; layer < Camera::kLayers; ++layer) {
        const float want = layer == 13 ? 100 : layer == 14 ? 200 : layer == 15 ? 400 : 0;
        EXPECT_EQ(cam->layerCullDistances[static_cast<size_t>(layer)], want) << "layer " << layer;
    }
    FreshGame();
}

TEST(DetailShow, RemovesItsListAndTheLightBudgetWhenCreated) {
    FreshGame();
    Runtime rt;
    GameObject* keep = GameObject::Create("Keep");
    GameObject* a = GameObject::Create("Flowers");
    GameObject* b = GameObject::Create("Fence");
    // The count starts above zero, so the 0 expected at the end must come from the component.
    QualitySettings::pixelLightCount = 4;
    // As a scene builds: the list is filled before the component wakes.
    rt.BeginBatch();
    GameObject::Create("Detail")->AddComponent<DetailShow>()->removeObjects = {a, b};
    // The component wakes when the batch ends and finds its list filled. Without the batch it
    // could wake inside AddComponent, before the assignment, and remove nothing.
    rt.EndBatch();
    rt.Frame(kFrame);
    EXPECT_EQ(GameObject::Find("Flowers"), nullptr);
    EXPECT_EQ(GameObject::Find("Fence"), nullptr);
    EXPECT_EQ(GameObject::Find("Keep"), keep);
    EXPECT_EQ(QualitySettings::pixelLightCount, 0);
    FreshGame();
}

}  // namespace
}  // namespace rc
