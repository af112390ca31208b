/*
 * Checks what RenderSystem decides to draw: culling, sorting, level of detail, effect batches and
 * the stats it reports. With the null backend nothing reaches a screen, so the tests read the
 * outcome from stats(), lastItems(), lastQuads() and isVisible after RenderFrame(nullptr). Those
 * describe the latest frame, which means that a change to the scene shows up after another
 * RenderFrame call. Expected triangle counts build on a box having 12 triangles and a grid two a
 * cell.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Flare.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"

using namespace rc;
using rc::test::RenderFixture;

namespace {

// The system is not added to the runtime; tests call RenderFrame themselves and so decide when a
// frame is drawn.
class RenderSystemTest : public RenderFixture {
protected:
    RenderSystem render;  // null backend
};

TEST_F(RenderSystemTest, CountsObjectsDrawCallsAndTriangles) {
    for (int i = 0; i < 3; ++i) AddBox({static_cast<float>(i) * 2 - 2, 0, 10});
    GameObject* ground = rt.CreateObject("Ground");
    ground->transform().setPosition({0, -1, 20});
    ground->AddComponent<MeshFilter>()->mesh = Primitives::Grid(40, 4);
    ground->AddComponent<MeshRenderer>();

    render.RenderFrame(nullptr);
    const RenderStats& s = render.stats();
    EXPECT_EQ(s.cameras, 1);
    EXPECT_EQ(s.visibleObjects, 4);
    EXPECT_EQ(s.culledObjects, 0);
    EXPECT_EQ(s.drawCalls, 4);
    // Three boxes of 12 and a grid of 4 x 4 cells with two triangles each: 36 + 32 = 68.
    EXPECT_EQ(s.triangles, 3 * 12 + 4 * 4 * 2);

    // The sky is one more full-screen triangle.
    cam->clearFlags = CameraClearFlags::Skybox;
    render.RenderFrame(nullptr);
    EXPECT_EQ(render.stats().drawCalls, 5);
    EXPECT_EQ(render.stats().triangles, 3 * 12 + 4 * 4 * 2 + 1);
}

// One box position and layer, and whether the box should be drawn. The text in what labels a
// failure.
struct CullCase {
    const char* what;
    Vector3 position;
    int layer;
    bool visible;
};

class CullingTest : public RenderSystemTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullingTest, RespectsFrustumFarPlaneLayerDistancesAndMask) {
    cam->farClipPlane = 300;
    cam->layerCullDistances[8] = 50;   // small props
    cam->layerCullDistances[9] = 1000;  // beyond the far plane: the far plane wins
    // Clears the bit of layer 12 and leaves all other layers drawn.
    cam->cullingMask = ~(1u << 12);
    const CullCase& c = GetParam();
    MeshRenderer* r = AddBox(c.position, c.layer);
    render.RenderFrame(nullptr);
    EXPECT_EQ(r->isVisible, c.visible) << c.what;
    // The box is the one object in the scene, so it counts either as visible or as culled. A box
    // on a masked layer counts as culled too.
    EXPECT_EQ(render.stats().visibleObjects, c.visible ? 1 : 0) << c.what;
    EXPECT_EQ(render.stats().culledObjects, c.visible ? 0 : 1) << c.what;
}

// Distances are to the box's centre, and its faces lie half a unit off. At z 299 the box ends at
// 299.5, inside the far plane of 300; at 302 it starts at 301.5, beyond it. Layer 8 is tried the
// same way around its limit of 50, with 49 and 52. For the case at the side, the view is about 20
// units wide to either side at depth 20, far short of 200.
INSTANTIATE_TEST_SUITE_P(Cases, CullingTest,
                         ::testing::Values(CullCase{"ahead", {0, 0, 20}, 0, true},
                                           CullCase{"behind", {0, 0, -20}, 0, false},
                                           CullCase{"far off to the side", {200, 0, 20}, 0, false},
                                           CullCase{"just inside the far plane", {0, 0, 299}, 0, true},
                                           CullCase{"beyond the far plane", {0, 0, 302}, 0, false},
                                           CullCase{"inside its layer distance", {0, 0, 49}, 8, true},
                                           CullCase{"beyond its layer distance", {0, 0, 52}, 8, false},
                                           CullCase{"layer distance past the far plane", {0, 0, 302}, 9, false},
                                           CullCase{"masked layer", {0, 0, 20}, 12, false}));

TEST_F(RenderSystemTest, BoundsFollowEditsToTheMesh) {
    MeshRenderer* r = AddBox({0, 0, 20});
    render.RenderFrame(nullptr);
    ASSERT_TRUE(r->isVisible);
    // Move every vertex behind the camera; the renderer must notice the new version.
    Mesh& m = *r->GetComponent<MeshFilter>()->mesh;
    // Edits the vertices in place, from around z 20 to around z -20, while the object's transform
    // stays where it was.
    for (Vector3& v : m.vertices) v.z -= 40;
    // Tells the renderer that the mesh changed. Code that edits vertices has to raise the version,
    // or bounds computed earlier may stay in use.
    ++m.version;
    render.RenderFrame(nullptr);
    EXPECT_FALSE(r->isVisible);
}

// Records visibility callbacks of its object.
class VisibilityLog : public Component {
public:
    // In call order: true for coming into view, false for leaving it.
    std::vector<bool> seen;
    void OnBecameVisible() override { seen.push_back(true); }
    void OnBecameInvisible() override { seen.push_back(false); }
};

TEST_F(RenderSystemTest, ObjectsHearWhenTheyComeIntoAndLeaveView) {
    MeshRenderer* r = AddBox({0, 0, 20});
    auto* log = r->gameObject()->AddComponent<VisibilityLog>();
    render.RenderFrame(nullptr);
    render.RenderFrame(nullptr);  // still visible: no repeat
    // Moves the box behind the camera; the callback comes with the next RenderFrame, not with the
    // move.
    r->transform()->setPosition({0, 0, -20});
    render.RenderFrame(nullptr);
    r->transform()->setPosition({0, 0, 20});
    render.RenderFrame(nullptr);
    // Four frames but three entries, because callbacks fire on a change of visibility and not once
    // a frame.
    EXPECT_EQ(log->seen, (std::vector<bool>{true, false, true}));
}

// Blending mixes with what is already drawn, so the opaque items have to be there first and the
// farther glass before the nearer.
TEST_F(RenderSystemTest, BlendedItemsDrawAfterOpaqueOnesFarthestFirst) {
    auto glass = [&](float z) {
        MeshRenderer* r = AddBox({0, 0, z});
        r->material.blendMode = BlendMode::AlphaBlend;
        return r;
    };
    // Added in mixed order, nearer glass first, so that creation order cannot pass for sorting.
    glass(10);
    AddBox({1, 0, 30});
    glass(25);
    AddBox({-1, 0, 5});
    render.RenderFrame(nullptr);
    const auto items = render.lastItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].blend, BlendMode::Opaque);
    EXPECT_EQ(items[1].blend, BlendMode::Opaque);
    EXPECT_EQ(items[2].blend, BlendMode::AlphaBlend);
    EXPECT_EQ(items[3].blend, BlendMode::AlphaBlend);
    // The glass at z 25 comes before the one at z 10.
    EXPECT_GT(items[2].distance, items[3].distance);
    // Blended items leave the depth buffer alone, so they do not hide what is drawn behind them
    // later.
    EXPECT_FALSE(items[2].depthWrite);
}

// One box distance and bias, with the triangle count that tells which level was drawn: 12 for the
// box, 8 for the first level, 2 for the second.
struct LodCase {
    const char* what;
    float z;         // the box's centre straight ahead; its near face is half a unit closer
    float lodBias;
    int64_t triangles;
};

class LodTest : public RenderSystemTest, public ::testing::WithParamInterface<LodCase> {
protected:
    // lodBias is static and would otherwise carry over into later tests.
    void TearDown() override { QualitySettings::lodBias = 1.0f; }
};

// A box drawn as itself up close, as a 4-cell grid from 50 units and a 1-cell grid from 100 (times the bias).
TEST_P(LodTest, PicksTheLevelByDistanceToTheBoundsTimesTheBias) {
    const LodCase& c = GetParam();
    QualitySettings::lodBias = c.lodBias;
    MeshRenderer* r = AddBox({0, 0, c.z});
    auto* filter = r->GetComponent<MeshFilter>();
    // A grid of 2 x 2 cells has 8 triangles, the 1 x 1 grid below has 2.
    filter->lods.push_back({50, Primitives::Grid(1, 2)});
    filter->lods.push_back({100, Primitives::Grid(1, 1)});
    render.RenderFrame(nullptr);
    EXPECT_EQ(render.stats().triangles, c.triangles) << c.what;
}

// Distance is measured to the near face. At 50.4 that is 49.9, still the full box; at 51 it is
// 50.5, the first level. A bias of 2 moves the first switch to 100, so 98.5 keeps the box. A bias
// of 0.5 moves the switches to 25 and 50, so 29.5 falls on the first level.
INSTANTIATE_TEST_SUITE_P(Cases, LodTest,
                         ::testing::Values(LodCase{"near", 20, 1, 12}, LodCase{"just short of the first level", 50.4f, 1, 12},
                                           LodCase{"first level", 51, 1, 8}, LodCase{"second level", 150, 1, 2},
                                           LodCase{"a bias of two keeps detail twice as far", 99, 2, 12},
                                           LodCase{"a bias of a half drops it sooner", 30, 0.5f, 8}));

// LastFrameStats is static and shared by all systems, so it has to follow which one drew last and
// cope with that one being destroyed.
TEST_F(RenderSystemTest, LastFrameStatsAreThoseOfTheSystemThatDrewLast) {
    AddBox({0, 0, 10});
    {
        // Lives in its own block so that it is destroyed while render lives on.
        RenderSystem other;
        render.RenderFrame(nullptr);
        EXPECT_EQ(RenderSystem::LastFrameStats().triangles, 12);
        AddBox({2, 0, 10});
        other.RenderFrame(nullptr);
        // Two boxes by now, drawn by the other system.
        EXPECT_EQ(RenderSystem::LastFrameStats().triangles, 24);
    }
    // The last one to draw is gone: nothing to report rather than a dangling system.
    EXPECT_EQ(RenderSystem::LastFrameStats().drawCalls, 0);
    render.RenderFrame(nullptr);
    EXPECT_EQ(RenderSystem::LastFrameStats().drawCalls, 2);
}

TEST_F(RenderSystemTest, EffectsBecomeQuadBatches) {
    auto* smoke = rt.CreateObject("Smoke")->AddComponent<ParticleEmitter>();
    smoke->transform()->setPosition({0, 0, 10});
    // Stops continuous emission, so the seven particles emitted by hand are the full count.
    smoke->emit = false;
    smoke->Emit(7);
    for (float x : {-2.0f, 2.0f}) {
        auto* f = rt.CreateObject("Beacon")->AddComponent<Flare>();
        f->transform()->setPosition({x, 1, 12});
    }
    auto* off = rt.CreateObject("Dark beacon")->AddComponent<Flare>();
    // A flare without brightness must add neither quads nor a batch.
    off->brightness = 0;
    auto* label = rt.CreateObject("Label")->AddComponent<TextMesh>();
    label->transform()->setPosition({0, 2, 15});
    label->text = "GO";
    // Without an outline the label comes to two quads, one for each letter.
    label->outlineWidth = 0;

    render.RenderFrame(nullptr);
    const RenderStats& s = render.stats();
    EXPECT_EQ(s.particles, 7);
    // One batch for the smoke, one for both lit flares, one for the label.
    EXPECT_EQ(s.drawCalls, 3);
    // Two triangles a quad: 7 particles, 2 lit flares and 2 letters make 11 quads and 22
    // triangles.
    EXPECT_EQ(s.triangles, 2 * (7 + 2 + 2));
    // Four vertices for each of the 11 quads, 44 in all.
    EXPECT_EQ(render.lastQuads().size(), 4u * (7 + 2 + 2));
}

}  // namespace
