/*
 * Checks canvas layout and how mouse and touch input become button clicks. Events go into
 * Input::sink(), and a Runtime::Frame then lets the input and pointer systems act on them; the
 * tests look at the click counter and at held. Some tests call UISystem directly, without an event
 * or a frame. GUI positions start at the top left but Input expects bottom left, so y is flipped
 * on the way in.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UIInput.h"

namespace rc::ui {
namespace {

// A 1600 x 960 screen: the 800 x 480 canvas is scaled by two.
class UIScene : public ::testing::Test {
protected:
    // Time, Input and Screen are global, so they are set afresh before the scene is built.
    void SetUp() override {
        Time::Reset();
        Input::Reset();
        Screen::width = 1600;
        Screen::height = 960;
        runtime.AddSystem(&input);
        runtime.AddSystem(&pointer);
        GameObject* canvasObj = GameObject::Create("Canvas");
        canvasObj->AddComponent<Canvas>();
        panel = GameObject::Create("Panel", canvasObj);
        panel->AddComponent<Element>()->rect = Rect{100, 100, 400, 200};
        GameObject* go = GameObject::Create("BtGo", panel);
        button = go->AddComponent<Button>();
        button->rect = Rect{10, 10, 100, 40};  // screen pixels 220..420 x 220..300
        // Captures this, so the count ends up in the fixture.
        button->onClick.AddListener([this] { ++clicks; });
        GameObject* label = GameObject::Create("Title", panel);
        label->AddComponent<Text>()->text = "Mission 1";
        runtime.Frame(1.0f / 30);
    }
    void TearDown() override { Screen::Reset(); }

    // Mouse positions here are GUI pixels (top-left origin); Input wants bottom-left.
    void Mouse(bool down, Vector2 guiPos) {
        // Flips y: GUI position 250 becomes 960 - 250 = 710.
        Input::sink().MouseButton(0, down, Vector2{guiPos.x, static_cast<float>(Screen::height) - guiPos.y});
        // One frame for each event, so a press and its release fall into different frames.
        runtime.Frame(1.0f / 30);
    }

    // Systems outlive the runtime, which tells them about every object it destroys.
    InputSystem input;
    UIInputSystem pointer;
    // Members are destroyed in reverse order of declaration, so the runtime has to stay declared
    // after both systems.
    Runtime runtime;
    GameObject* panel = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(UIScene, ScreenRectsFollowParentsAndTheCanvasScale) {
    const Rect r = button->ScreenRect();
    // Parent offsets add up before scaling: (100 + 10) * 2 = 220, and the size 100 x 40 doubles to
    // 200 x 80.
    EXPECT_FLOAT_EQ(r.x, 220);
    EXPECT_FLOAT_EQ(r.y, 220);
    EXPECT_FLOAT_EQ(r.width, 200);
    EXPECT_FLOAT_EQ(r.height, 80);
}

TEST_F(UIScene, ClickIsAPressAndReleaseOnTheSameButton) {
    Mouse(true, {300, 250});
    EXPECT_EQ(clicks, 0) << "nothing happens on the press";
    // The pointer may move between press and release, as long as it is still over the same button.
    Mouse(false, {310, 260});
    EXPECT_EQ(clicks, 1);

    Mouse(true, {300, 250});
    Mouse(false, {700, 700});
    EXPECT_EQ(clicks, 1) << "sliding off before lifting cancels";

    // (700, 700) lies outside the button, which ends at (420, 300).
    Mouse(true, {700, 700});
    Mouse(false, {300, 250});
    EXPECT_EQ(clicks, 1) << "a press elsewhere does not click on release";
}

// A button shows as held while any pointer that went down on it stays down.
TEST_F(UIScene, HeldWhileAPointerIsDownOnIt) {
    Mouse(true, {300, 250});
    EXPECT_TRUE(button->held);
    // A second pointer, finger 2, goes down at GUI position (320, 260), on the same button as the
    // mouse.
    Input::sink().TouchEvent(2, TouchPhase::Began, Vector2{320, 960 - 260});
    runtime.Frame(1.0f / 30);
    Mouse(false, {700, 700});
    EXPECT_TRUE(button->held) << "the finger still holds it";
    // A cancelled touch ends the hold without counting as a click.
    Input::sink().TouchEvent(2, TouchPhase::Canceled, Vector2{320, 960 - 260});
    runtime.Frame(1.0f / 30);
    EXPECT_FALSE(button->held);
    // The mouse was released off the button and the touch was cancelled, so neither clicked.
    EXPECT_EQ(clicks, 0);
}

TEST_F(UIScene, FingersClickToo) {
    // Calls the sink directly, so y is flipped by hand here.
    Input::sink().TouchEvent(4, TouchPhase::Began, Vector2{300, 960 - 250});
    runtime.Frame(1.0f / 30);
    Input::sink().TouchEvent(4, TouchPhase::Ended, Vector2{300, 960 - 250});
    runtime.Frame(1.0f / 30);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIScene, HiddenOrDisabledButtonsTakeNoClicks) {
    // A button that is not interactable refuses the click, which PointerClick reports by returning
    // false.
    button->interactable = false;
    EXPECT_FALSE(UISystem::PointerClick({300, 250}));
    button->interactable = true;
    // Deactivating the parent hides the button and the title with it, though neither is changed
    // itself.
    panel->SetActive(false);
    EXPECT_FALSE(UISystem::PointerClick({300, 250}));
    EXPECT_EQ(UISystem::FindButton("BtGo"), nullptr) << "scripts can only press what a player could see";
    EXPECT_EQ(UISystem::VisibleTexts().size(), 0u);
    panel->SetActive(true);
    EXPECT_TRUE(UISystem::PointerClick({300, 250}));
    // The two refused calls above did not reach the listener; this one did, without needing a
    // frame.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(UISystem::FindButton("BtGo"), button);
    EXPECT_NE(UISystem::VisibleTexts().dump().find("Mission 1"), std::string::npos);
}

}  // namespace
}  // namespace rc::ui
