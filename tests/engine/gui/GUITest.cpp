/*
 * Exercises the immediate-mode GUI without a window: text measuring, clicks, rotated hit tests,
 * draw order and named styles. A pass feeds one frame of input, makes the GUI calls and ends the
 * frame, after which the draw list can be read. A click spans two passes, so the GUI keeps press
 * state between them and a test must issue the same controls each time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "engine/gui/GUI.h"

namespace rc {
namespace {

// One GUI pass with the given input; `draw` makes the calls.
template <class F>
void Pass(const GUIInput& in, F&& draw) {
    GUI::BeginFrame(in, Vector2{800, 480});
    draw();
    GUI::EndFrame();
}

GUIInput Mouse(Vector2 p, bool pressed, bool released, bool held) {
    GUIInput in;
    in.position = p;
    in.pressed = pressed;
    in.released = released;
    in.held = held;
    return in;
}

TEST(GUIText, SizesComeFromTheFontMetrics) {
    ASSERT_TRUE(Font::Default()) << "DejaVu Sans must be installed (fonts-dejavu-core)";
    GUIStyle style("t");
    style.fontSize = 20;
    const Vector2 narrow = style.CalcSize("iiii");
    const Vector2 wide = style.CalcSize("WWWW");
    EXPECT_GT(wide.x, narrow.x * 2) << "proportional glyphs";
    EXPECT_GT(narrow.x, 0);
    EXPECT_NEAR(narrow.y, wide.y, 0.5f) << "one line is one line high";

    GUIStyle big = style;
    big.fontSize = 40;
    EXPECT_NEAR(big.CalcSize("WWWW").x, 2 * wide.x, 0.1f * wide.x);

    GUIStyle padded = style;
    padded.padding = RectOffset{5, 7, 2, 3};
    const Vector2 p = padded.CalcSize("WWWW");
    // Left and right padding add 5 + 7 = 12 to the width, top and bottom add 2 + 3 = 5 to the
    // height.
    EXPECT_NEAR(p.x, wide.x + 12, 0.01f);
    EXPECT_NEAR(p.y, wide.y + 5, 0.01f);

    GUIStyle wrapped = style;
    wrapped.wordWrap = true;
    // More than 2.5 line heights means at least three lines, as a line is never split in height.
    EXPECT_GT(wrapped.CalcHeight("one two three four five six", 60), 2.5f * wide.y) << "wraps onto several lines";
}

// Kerning pairs are looked up as text needs them: a pair reads the same whichever text met it
// first, and a pair with the box (a character the atlas lacks) has no kerning.
TEST(GUIText, KerningDoesNotDependOnWhatWasMeasuredFirst) {
    const auto face = Font::Default();
    ASSERT_TRUE(face) << "DejaVu Sans must be installed (fonts-dejavu-core)";
    // Two separate loads of the same face, so that one can measure the texts forwards and the
    // other backwards without sharing what they have looked up.
    const auto first = Font::LoadFile(face->name()), second = Font::LoadFile(face->name());
    ASSERT_TRUE(first && second);
    const char* texts[] = {"AV", "VA", "To", "oT", "A\u0416", "\u0416A"};
    std::vector<float> forward, backward(std::size(texts));
    for (const char* t : texts) forward.push_back(first->Measure(t, 40).x);
    // Walks down with an unsigned index: the test happens before the decrement, so the body sees 5
    // to 0 and the loop ends without wrapping. Results go to their own index, so both lists line
    // up.
    for (size_t i = std::size(texts); i-- > 0;) backward[i] = second->Measure(texts[i], 40).x;
    EXPECT_EQ(forward, backward);
    EXPECT_LT(forward[0], first->Measure("A", 40).x + first->Measure("V", 40).x) << "A and V kern together";
    EXPECT_EQ(forward[4], first->Measure("A", 40).x + first->Measure("\u0416", 40).x) << "the box kerns with nothing";
}

TEST(GUIButton, ClickNeedsPressAndReleaseInside) {
    const Rect button{100, 100, 200, 50};
    struct Case {
        const char* name;
        Vector2 down, up;
        bool clicked;
    };
    const Case cases[] = {
        {"press and release inside", {150, 120}, {160, 125}, true},
        {"release outside", {150, 120}, {50, 20}, false},
        {"press outside, release inside", {50, 20}, {150, 120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool clickedOnPress = false, clickedOnRelease = false;
        Pass(Mouse(c.down, true, false, true), [&] { clickedOnPress = GUI::Button(button, "Go"); });
        // The button reports the click in the pass with the release, and only if the press landed
        // in it one pass earlier. The rectangle must therefore be the same in both.
        Pass(Mouse(c.up, false, true, false), [&] { clickedOnRelease = GUI::Button(button, "Go"); });
        EXPECT_FALSE(clickedOnPress);
        EXPECT_EQ(clickedOnRelease, c.clicked);
        Pass(GUIInput{}, [] {});  // pointer up between cases
    }
}

TEST(GUIButton, TwoFingersPressTwoButtons) {
    const Rect left{0, 0, 100, 100}, right{700, 0, 100, 100};
    GUIInput down;
    down.AddTouch(3, {50, 50}, GUIInput::Phase::Began);
    down.AddTouch(7, {750, 50}, GUIInput::Phase::Began);
    GUIInput up;
    // The same ids, 3 and 7, tie each release to its own press. Both fingers have moved slightly
    // but are still inside their buttons, so both clicks count.
    up.AddTouch(3, {52, 50}, GUIInput::Phase::Ended);
    up.AddTouch(7, {748, 52}, GUIInput::Phase::Ended);
    bool a = false, b = false;
    Pass(down, [&] {
        a = GUI::Button(left, "L");
        b = GUI::Button(right, "R");
    });
    EXPECT_FALSE(a || b);
    Pass(up, [&] {
        a = GUI::Button(left, "L");
        b = GUI::Button(right, "R");
    });
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

TEST(GUIMatrix, RotatedButtonHitTestsInItsOwnSpace) {
    // A button rotated 90 degrees clockwise about its own centre (200, 125) covers a tall strip.
    const Rect button{100, 100, 200, 50};
    const Vector2 pivot{200, 125};
    auto draw = [&] {
        // Applied again in each pass. If the rotation carried over, the second pass would stand at
        // 180 degrees and the release would miss the button.
        GUIUtility::RotateAroundPivot(90, pivot);
        return GUI::Button(button, "R");
    };
    EXPECT_NEAR(GUIUtility::Transform(Matrix4x4::identity(), {3, 4}).x, 3, 1e-5f);
    bool clicked = false;
    // (200, 210) is outside the unrotated rectangle but inside the rotated one.
    Pass(Mouse({205, 210}, true, false, true), [&] { draw(); });
    Pass(Mouse({205, 210}, false, true, false), [&] { clicked = draw(); });
    EXPECT_TRUE(clicked);
    // (290, 125) is inside the unrotated rectangle only.
    Pass(Mouse({290, 125}, true, false, true), [&] { draw(); });
    Pass(Mouse({290, 125}, false, true, false), [&] { clicked = draw(); });
    EXPECT_FALSE(clicked);
}

TEST(GUIDrawList, DepthOrdersDrawingAndTheDumpListsTexts) {
    Pass(GUIInput{}, [] {
        GUI::depth = 0;
        GUI::Label(Rect{10, 10, 100, 20}, "on top");
        GUI::depth = 5;
        GUI::Label(Rect{10, 40, 100, 20}, "behind");
        // Back to the depth of the first label. The two share a depth, so they must keep their
        // call order, with "red" last.
        GUI::depth = 0;
        GUI::color = Color{1, 0, 0, 1};
        GUI::Label(Rect{10, 70, 100, 20}, "red");
    });
    const DrawList& list = GUI::LastFrame();
    ASSERT_EQ(list.size(), 3u);
    // The renderer's way in (the order is settled when the list is first read).
    std::vector<std::string_view> drawn;
    for (const GUICommand& c : list.commands()) drawn.push_back(c.text);
    EXPECT_EQ(drawn, (std::vector<std::string_view>{"behind", "on top", "red"}));
    EXPECT_EQ(list[0].text, "behind") << "higher depth draws first";
    EXPECT_EQ(list[1].text, "on top");
    EXPECT_EQ(list[2].text, "red");
    EXPECT_EQ(list[2].textColor.r, 1.0f);
    EXPECT_EQ(list[2].textColor.g, 0.0f);

    const nlohmann::json j = GUI::ToJson();
    ASSERT_EQ(j.size(), 3u);
    bool found = false;
    for (const auto& e : j)
        if (e["text"] == "red") {
            found = true;
            EXPECT_EQ(e["rect"]["y"], 70.0);
            EXPECT_EQ(e["style"], "label");
        }
    EXPECT_TRUE(found);
}

TEST(GUISkin, StylesByNameAndAMissingNameNeverFails) {
    GUISkin skin;
    GUIStyle title("title");
    title.fontSize = 33;
    skin.AddStyle(title);
    EXPECT_EQ(skin.GetStyle("title").fontSize, 33);
    EXPECT_EQ(skin.FindStyle("nope"), nullptr);
    // An unknown name falls back to the label style, whereas FindStyle reports the miss with null.
    EXPECT_EQ(skin.GetStyle("nope").fontSize, skin.label.fontSize);
    title.fontSize = 12;
    skin.AddStyle(title);
    EXPECT_EQ(skin.GetStyle("title").fontSize, 12) << "a style of the same name replaces the old one";
}

}  // namespace
}  // namespace rc
