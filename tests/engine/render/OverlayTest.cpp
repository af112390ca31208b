/*
 * Checks how GUI draw commands and canvas elements turn into the quads and batches of an
 * OverlayBuilder. A test draws between the GUI::BeginFrame of SetUp and a GUI::EndFrame, then
 * feeds GUI::LastFrame() to the builder and compares bounds, counts and colours. GUI keeps static
 * state such as its matrix and depth, so tests that change it put it back. Draw order shows in
 * quad order: what comes later is drawn on top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/gui/GUI.h"
#include "engine/render/Overlay.h"
#include "engine/ui/UI.h"

using namespace rc;

namespace {

// Bounds of the quads of batch i.
Rect QuadBounds(const OverlayBuilder& o, size_t firstQuad, size_t count) {
    // Starts inside out so that the first vertex replaces all four values. With a count of 0 they
    // stay that way and the width and height come out negative.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // quads() is a flat list of vertices, four to a quad: firstQuad 1 with count 2 covers vertices
    // 4 to 11.
    for (size_t v = firstQuad * 4; v < (firstQuad + count) * 4; ++v) {
        const Vector2 p = o.quads()[v].position;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Reset();
        // Skips the test body as well, since text cannot be laid out without a font.
        if (!Font::Default()) GTEST_SKIP() << "no DejaVu font on this machine";
        GUI::BeginFrame({}, {1280, 720});
    }
    // Call once, after all GUI drawing of the test. It clears the overlay, so canvases have to be
    // added afterwards.
    const DrawList& Finish() {
        GUI::EndFrame();
        overlay.Clear({1280, 720});
        overlay.AddDrawList(GUI::LastFrame());
        return GUI::LastFrame();
    }
    OverlayBuilder overlay;
};

TEST_F(OverlayTest, LabelGlyphsLandInsideTheLabelRectInOneBatch) {
    const Rect r{100, 50, 300, 40};
    GUI::Label(r, "Mission complete");
    Finish();
    ASSERT_EQ(overlay.batches().size(), 1u);
    const OverlayBatch& b = overlay.batches()[0];
    // "Mission complete" has 16 characters, one of them the space.
    EXPECT_EQ(b.quadCount, 15u);  // one quad a visible glyph, none for the space
    const Rect q = QuadBounds(overlay, b.firstQuad, b.quadCount);
    EXPECT_GE(q.x, r.x);
    EXPECT_GE(q.y, r.y);
    EXPECT_LE(q.xMax(), r.xMax());
    EXPECT_LE(q.yMax(), r.yMax());
    // Glyphs collapsed onto one spot would pass the four checks above; this one makes sure the
    // text is spread out.
    EXPECT_GT(q.width, 80);
}

TEST_F(OverlayTest, ButtonDrawsItsNineSlicedBackgroundThenItsText) {
    const Rect r{10, 10, 200, 60};
    GUI::Button(r, "Play");
    Finish();
    ASSERT_EQ(overlay.batches().size(), 2u);
    // A nine-sliced image is a 3 x 3 grid of quads, whose outer edges must match the button's rect
    // exactly.
    EXPECT_EQ(overlay.batches()[0].quadCount, 9u);
    EXPECT_EQ(QuadBounds(overlay, 0, 9), r);
    // The text is centred in the button.
    const Rect t = QuadBounds(overlay, overlay.batches()[1].firstQuad, overlay.batches()[1].quadCount);
    // The bounds are those of the glyph quads, so a small offset from the exact centre is allowed.
    EXPECT_NEAR(t.center().x, r.center().x, 2.0f);
    EXPECT_NEAR(t.center().y, r.center().y, 4.0f);
}

TEST_F(OverlayTest, MatrixRotatesAboutThePivotAndClipCutsText) {
    auto tex = std::make_shared<Texture2D>(4, 4);
    GUIUtility::RotateAroundPivot(90, {100, 100});
    GUI::DrawTexture({100, 100, 40, 10}, tex);
    // The matrix applies to later draws too; without the reset the label would be rotated as well.
    GUI::matrix = Matrix4x4::identity();
    // A copy, so the skin's own label style stays unchanged for other tests.
    GUIStyle clipped = GUI::CurrentSkin().label;
    clipped.clipping = TextClipping::Clip;
    // Keeps the text on one line, so that it overflows to the right, where the clip has to cut it.
    clipped.wordWrap = false;
    GUI::Label({300, 300, 30, 20}, "A long line that overflows", clipped);
    Finish();
    ASSERT_GE(overlay.batches().size(), 2u);
    // Clockwise on screen by 90 degrees: the strip now hangs down-left of the pivot.
    const Rect q = QuadBounds(overlay, 0, 1);
    // With y pointing down, an offset (dx, dy) from the pivot becomes (-dy, dx). The far corner
    // (40, 10) goes to (-10, 40), so the strip spans x 90 to 100 and y 100 to 140.
    EXPECT_NEAR(q.x, 90, 1e-3f);
    EXPECT_NEAR(q.y, 100, 1e-3f);
    EXPECT_NEAR(q.width, 10, 1e-3f);
    EXPECT_NEAR(q.height, 40, 1e-3f);
    const OverlayBatch& text = overlay.batches()[1];
    const Rect t = QuadBounds(overlay, text.firstQuad, text.quadCount);
    EXPECT_GE(t.x, 300);
    // The label's right edge is 300 + 30.
    EXPECT_LE(t.xMax(), 330 + 1e-3f);
}

TEST_F(OverlayTest, CanvasElementsScaleFromReferenceUnits) {
    Runtime rt;
    GameObject* root = rt.CreateObject("Canvas");
    root->AddComponent<ui::Canvas>();
    GameObject* panel = rt.CreateObject("Panel", root);
    auto* img = panel->AddComponent<ui::Image>();
    img->rect = {400, 240, 100, 50};
    img->type = ui::Image::Type::Filled;
    img->fillAmount = 0.5f;
    GameObject* hidden = rt.CreateObject("Hidden", root);
    hidden->AddComponent<ui::Image>();
    hidden->SetActive(false);
    // Has to run before AddCanvases because it clears the overlay.
    Finish();
    overlay.AddCanvases();
    // Four vertices are one quad: the inactive image adds nothing.
    ASSERT_EQ(overlay.quads().size(), 4u);
    // 1280 x 720 against 800 x 480: 1.5 pixels a unit; half filled.
    EXPECT_EQ(QuadBounds(overlay, 0, 1), (Rect{600, 360, 75, 75}));
}

// A button's face draws darker while a pointer holds it down; full-screen adverts (the lowest GUI
// depths) draw after the canvases, everything else of the GUI pass before them.
TEST_F(OverlayTest, HeldButtonsDarkenAndAdvertDepthsDrawOverCanvases) {
    Runtime rt;
    GameObject* root = rt.CreateObject("Canvas");
    root->AddComponent<ui::Canvas>();
    GameObject* bt = rt.CreateObject("BtGo", root);
    auto* button = bt->AddComponent<ui::Button>();
    auto* face = bt->AddComponent<ui::Image>();
    face->rect = button->rect = {0, 0, 100, 50};
    face->color = {0.5f, 0.5f, 0.5f, 1};
    const Rect hud{0, 400, 10, 10}, advert{0, 600, 10, 10};
    const auto white = std::make_shared<Texture2D>(2, 2, "white");
    white->Fill(Color::white());
    // GUI::depth is static; it is restored below so that later draws keep their usual depth.
    const int saved = GUI::depth;
    GUI::DrawTexture(hud, white);
    GUI::depth = GUI::kOverCanvasesDepth;
    GUI::DrawTexture(advert, white);
    GUI::depth = saved;
    // Ends the frame directly instead of through Finish(), because the lambda below adds the draw
    // list in two parts.
    GUI::EndFrame();

    // Rebuilds the overlay from the same GUI frame for both button states, so that nothing but
    // held differs.
    const auto faceColour = [&](bool held) {
        button->held = held;
        overlay.Clear({1280, 720});
        // Splits the depths in two without overlap: those above kOverCanvasesDepth go in before
        // the canvases, the rest after them.
        overlay.AddDrawList(GUI::LastFrame(), GUI::kOverCanvasesDepth + 1);
        overlay.AddCanvases();
        overlay.AddDrawList(GUI::LastFrame(), INT_MIN, GUI::kOverCanvasesDepth);
        // Three quads of four vertices: the HUD is quad 0, the button's face quad 1 and the advert
        // quad 2.
        EXPECT_EQ(overlay.quads().size(), 12u);
        EXPECT_EQ(QuadBounds(overlay, 0, 1).y, hud.y) << "the HUD under the canvases";
        EXPECT_EQ(QuadBounds(overlay, 2, 1).y, advert.y) << "the advert over them";
        // Vertex 4 is the first one of quad 1, the face.
        return overlay.quads()[4].color;
    };
    const uint32_t up = faceColour(false), down = faceColour(true);
    // The face is grey, so comparing the one colour channel in the low byte is enough. The top
    // byte is alpha, which must not change.
    EXPECT_LT(down & 0xffu, up & 0xffu) << "darker while held";
    EXPECT_EQ(down >> 24, up >> 24) << "as opaque";
}

}  // namespace
