/*
 * Checks where the touch widgets lie, how large they get on different screen classes and how the
 * pause button and the tinted pads are drawn, then probes the pictures PadArt makes in code. The
 * layout tests build a scene through PlayerScene and read either the widgets' touch zones or the
 * GUI commands recorded for the last frame. Touch zones count y upward from the bottom of the 480
 * high screen while GUI rectangles count it downward from the top, so comparing the two needs a
 * flip. The picture tests need no scene and sample single pixels, with row 0 at the top.
 */
#include <gtest/gtest.h>

#include "game/controls/PadArt.h"
#include "game/vehicle/player/PlayerScene.h"

namespace rc::test {
namespace {

struct HandCase;

class Layout : public PlayerScene {
protected:
    void Check(const HandCase& c);
    // The tolerance absorbs float rounding in sizes such as 1.4 * 198 / 2.7. The text in what
    // tells the zones apart when one of the shared checks fails.
    static void ExpectRect(const Rect& got, const Rect& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 0.01f) << what;
        EXPECT_NEAR(got.y, want.y, 0.01f) << what;
        EXPECT_NEAR(got.width, want.width, 0.01f) << what;
        EXPECT_NEAR(got.height, want.height, 0.01f) << what;
    }
};

// 800 x 480 at ratio 1: P 198, B 96, M 32, L 277.2, T 102.67, q 8.
constexpr float W = 800, P = 198, B = 96, M = 32, L = 1.4f * P, T = L / 2.7f, q = M / 4;
struct HandCase {
    bool left;
    Rect throttle, steer, wheel, brake;
};
// The throttle spans x 40 to 142.67, and the brake follows after another 8 + 32, at 174.67. The
// steering pad starts at 800 - 277.2 - 32 = 490.8. The wheel's zone overlaps the steering pad's,
// as the two belong to different control variants.
constexpr HandCase kRightHanded{false,
                                {q + M, M, T, 1.2f * P},
                                {W - L - M, q + M, L, T},
                                {W - 1.1f * P - M, M, 1.1f * P, 1.1f * P},
                                {M + T + q + M, M, B, B}};
// Each zone is reflected about x = 400, so its new x is 800 - x - width. The brake goes from
// 174.67 to 800 - 174.67 - 96 = 529.33.
constexpr HandCase kLeftHanded{true,
                               {W - T - q - M, M, T, 1.2f * P},
                               {M, q + M, L, T},
                               {M, M, 1.1f * P, 1.1f * P},
                               {W - T - M - q - M - B, M, B, B}};

void Layout::Check(const HandCase& c) {
    Build(true, 1, c.left);
    ExpectRect(throttle->touchZone, c.throttle, "throttle");
    ExpectRect(steerPad->touchZone, c.steer, "steering pad");
    ExpectRect(wheel->touchZone, c.wheel, "wheel");
    ExpectRect(brake->touchZone, c.brake, "brake");
    ExpectRect(mapRect->touchZone, {W - 0.7f * P, 480 - 0.7f * P, 0.7f * P, 0.7f * P}, "map: top-right corner");
    // The band leaves 217.8 + 48 = 265.8 free on both sides and is 268.4 wide. Being symmetric, it
    // is the same for either hand, as are the map corner and the pause button.
    const float side = 1.1f * P + 1.5f * M;
    ExpectRect(center->touchZone, {side, 0.35f * 480, W - 2 * side, 0.5f * 480}, "look-around band");
    // The line between forward and reverse lies 35 % up the pad: 32 + 0.35 * 237.6 = 115.16.
    EXPECT_NEAR(throttle->PositionY0, M + 0.35f * 1.2f * P, 0.01f);
    EXPECT_EQ(manageGui->rectPause, Rect(0, 0, 0.72f * B, 0.72f * B));
}

TEST_F(Layout, RightHanded) { Check(kRightHanded); }

TEST_F(Layout, LeftHandedMirrorsIt) {
    Check(kLeftHanded);
    EXPECT_NEAR(W - throttle->touchZone.xMax(), M + q, 0.01f) << "throttle's right edge";
    EXPECT_NEAR(steerPad->touchZone.x, M, 0.01f) << "steering pad's left edge";
}

// The ratio scales the base sizes, and the tablet flags add a ceiling that depends on the dpi. On
// the 320 dpi tablet a ratio of 4 would give a pad of 792, which is cut to 468.3; at ratio 1 the
// pad stays at 198, below the ceiling. The small classes use other base numbers but follow the
// same scheme.
TEST_F(Layout, ScreenClassesCapTheSizes) {
    struct Case {
        const char* name;
        bool tablet, miniTablet, mini;
        float ratio, dpi;
        float P, B, M;
    } cases[] = {
        {"phone", false, false, false, 2, 400, 396, 192, 64},
        // k = 320 x 1.6 / 164 = 3.12: P at most 468, B at most 265 whatever the ratio.
        {"tablet 320 dpi", true, false, false, 4, 320, 150 * 320 * 1.6f / 164, 85 * 320 * 1.6f / 164,
         32 * 320 * 1.6f / 164},
        {"tablet, small ratio", true, false, false, 1, 320, 198, 96, 32},
        {"small tablet", false, true, false, 3, 320, 192 * 320 * 1.6f / 306, 96 * 320 * 1.6f / 306,
         32 * 320 * 1.6f / 306},
        {"small phone", false, false, true, 1.5f, 240, 204 * 1.5f, 96 * 1.5f, 20 * 1.5f},
        {"small phone, tablet class", true, false, true, 4, 320, 204 * 320 * 1.6f / 164, 96 * 320 * 1.6f / 164,
         20 * 320 * 1.6f / 164},
    };
    for (const Case& c : cases) {
        // These inputs are static, so every case writes all five; one left out would keep the
        // value of the case before.
        Config::Tablette = c.tablet;
        Config::MiniTablette = c.miniTablet;
        Config::Mini = c.mini;
        Config::WidthRatio = c.ratio;
        Config::screenDPI = c.dpi;
        const ManageGUI::Sizes s = ManageGUI::ComputeSizes();
        EXPECT_NEAR(s.pad, c.P, 0.01f) << c.name;
        EXPECT_NEAR(s.button, c.B, 0.01f) << c.name;
        EXPECT_NEAR(s.margin, c.M, 0.01f) << c.name;
    }
}

TEST_F(Layout, PauseButtonShowsOnlyWhileThePlayerMayPause) {
    Ready(true);
    struct Case {
        int step;
        bool drawn;
    } cases[] = {{0, true},  {1, true},  {3, true},  {5, true},  {6, false},
                 {7, false}, {8, false}, {9, false}, {10, false}};
    for (const Case& c : cases) {
        Config::Step = c.step;
        Frames(1);
        // The button is recognised by its kind and its exact rectangle among the commands of the
        // frame just run, so the step has to be set before that frame.
        bool drawn = false;
        for (const GUICommand& cmd : GUI::LastFrame().commands())
            drawn |= cmd.kind == GUICommandKind::Button && cmd.rect == manageGui->rectPause;
        EXPECT_EQ(drawn, c.drawn) << "step " << c.step;
    }
}

TEST_F(Layout, PauseButtonClickOpensThePauseDialog) {
    Ready(true);
    Config::Step = Config::stepInGame;
    const Vector2 p{20, 480 - 20};  // GUI top-left corner in touch space
    // In GUI space the point is (20, 20), inside the button's square of 69.12. The dialog is
    // checked only after the lift, because a click needs both press and release.
    Tap(1, p);
    Lift(1, p);
    EXPECT_EQ(Config::Step, Config::stepPause);
    EXPECT_TRUE(pause->isShown);
}

TEST_F(Layout, DrivingWidgetsAreTintedAndDrawnUnderTheGui) {
    Ready(true, 1);
    const GUITexture* g = throttle->myGui.get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->color, ManageGUI::kPadTint);
    // The texture identifies the pad's command. If the picture were drawn more than once, the last
    // command would be the one checked.
    const GUICommand* drawn = nullptr;
    for (const GUICommand& cmd : GUI::LastFrame().commands())
        if (cmd.texture == g->texture) drawn = &cmd;
    ASSERT_NE(drawn, nullptr);
    // The pad's upper edge is at 32 + 237.6 = 269.6 in touch space, so its GUI rectangle starts at
    // y 480 - 269.6 = 210.4.
    EXPECT_EQ(drawn->rect, Rect(throttle->touchZone.x, 480 - throttle->touchZone.yMax(), throttle->touchZone.width,
                                throttle->touchZone.height))
        << "touch space is flipped into GUI space";
    EXPECT_NEAR(drawn->color.a, 100.0f / 255, 1e-5f);
    EXPECT_EQ(drawn->color.r, 1) << "a grey tint shows the picture's own colours";
    EXPECT_FALSE(wheel->gameObject()->activeSelf()) << "buttons variant: the wheel is hidden";
}

}  // namespace
}  // namespace rc::test

namespace rc {
namespace {

// The HUD arrow is drawn in code: a real arrow shape pointing up, not a filled square.
TEST(PadArtPictures, TheObjectiveArrowPointsUpWithARim) {
    const TexturePtr arrow = PadArt::ObjectiveArrow();
    ASSERT_TRUE(arrow);
    const int s = arrow->width();
    EXPECT_EQ(arrow->height(), s);
    EXPECT_LT(arrow->GetPixel(2, 2).a, 0.05f) << "corners stay clear";
    EXPECT_LT(arrow->GetPixel(s - 3, s - 3).a, 0.05f);
    // Near the top only the point is drawn; lower down the head is wide and the shaft narrow.
    auto width = [&](int row) {
        // Only pixels more than half opaque count, so faint edge pixels do not widen a row.
        int n = 0;
        for (int x = 0; x < s; ++x) n += arrow->GetPixel(x, row).a > 0.5f;
        return n;
    };
    EXPECT_LT(width(8), s / 6);
    EXPECT_GT(width(30), s * 2 / 3);
    EXPECT_LT(width(50), s / 2);
    // The rim is darker than the inside.
    EXPECT_GT(arrow->GetPixel(s / 2, 45).r, 0.9f);
    EXPECT_LT(arrow->GetPixel(s / 2 - 9, 45).r, 0.5f);
}

}  // namespace
}  // namespace rc

namespace rc {
namespace {

TEST(PadArtPictures, StarsHaveFivePointsAndTheirColour) {
    const TexturePtr star = PadArt::Star(Color{1, 0.85f, 0.1f, 1}, "StarOn");
    const int s = star->width();
    const Color centre = star->GetPixel(s / 2, s / 2 + 2);
    EXPECT_GT(centre.a, 0.95f);
    EXPECT_NEAR(centre.r, 1.0f, 0.02f);
    EXPECT_NEAR(centre.b, 0.1f, 0.02f);
    EXPECT_GT(star->GetPixel(s / 2, 5).a, 0.5f) << "the top point";
    EXPECT_LT(star->GetPixel(2, 2).a, 0.05f) << "a clear corner";
    // Between two points (straight down from the centre lies a notch) the picture is clear.
    EXPECT_LT(star->GetPixel(s / 2, s - 6).a, 0.05f);
}

}  // namespace
}  // namespace rc

namespace rc {
namespace {

// The gauge's frame is drawn over its fill, so its inside must be clear or the fill never shows.
TEST(PadArtPictures, TheGaugeFrameIsARimWithAClearInside) {
    const TexturePtr frame = PadArt::GaugeFrame(Color{1, 1, 1, 1}, "JaugeDamage");
    const int w = frame->width(), h = frame->height();
    EXPECT_LT(frame->GetPixel(w / 2, h / 2).a, 0.05f);
    // A second probe at a quarter of the width shows that the clear part is not just a hole in the
    // middle.
    EXPECT_LT(frame->GetPixel(w / 4, h / 2).a, 0.05f);
    EXPECT_GT(frame->GetPixel(w / 2, 1).a, 0.8f) << "the top rim";
    EXPECT_GT(frame->GetPixel(1, h / 2).a, 0.8f) << "the left rim";
}

}  // namespace
}  // namespace rc
