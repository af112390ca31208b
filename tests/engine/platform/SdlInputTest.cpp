/*
 * Feeds hand-made SDL events through SdlInput and checks what the game-facing Input state then
 * reports. A test queues events with the fixture's helpers and calls Frame, which pumps the queue
 * into Input's sink and begins a new Input frame; the expectations hold only after that. The SDL
 * queue and Input are shared by the whole process, so they are cleared before each fixture test.
 * The last test stands apart and checks how loading a wrong SDL library is refused.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/SdlLibrary.h"

using namespace rc;

namespace {

// SDL with its dummy video driver: events pushed here come out of SdlInput::Pump as if a device sent them.
class SdlInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must come before SDL_Init, which picks the driver; the last argument replaces a value
        // already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        // The pixel positions expected below rest on a screen of 1280 by 720.
        Screen::Reset();
        Input::Reset();
        // Drops what SDL queued at startup or an earlier test left unpumped; the first Frame would
        // deliver it otherwise.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Delivers what was pushed, then starts a frame so that Input shows it.
    void Frame(float dt = 1.0f / 30) {
        t += dt;
        input.Pump(t, Input::sink());
        Input::BeginFrame(dt);
    }

    // Inside the fixture this name hides the engine's type, so the tests write rc::Key where they
    // need the type; Key::Up still resolves, because lookup before :: passes over functions.
    static void Key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    // Takes pixels from the top left, as SDL does. Motion and button events keep their coordinates
    // in different members of the union, so the type decides which one is filled.
    static void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = button;
        }
        SDL_PushEvent(&e);
    }
    // Takes positions as fractions of the window, 0 to 1 from the top left, as SDL reports
    // fingers.
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void Axis(Uint8 axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = axis;
        e.caxis.value = value;
        SDL_PushEvent(&e);
    }
    static void Button(Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = button;
        SDL_PushEvent(&e);
    }
    static void WindowEvent(Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        SDL_PushEvent(&e);
    }

    SdlInput input;
    double t = 0;
};

TEST_F(SdlInputTest, KeysMapToEngineKeysAndAxes) {
    const struct {
        SDL_Keycode sdl;
        rc::Key key;
    } table[] = {{SDLK_UP, Key::Up},         {SDLK_w, Key::W},     {SDLK_a, Key::A},     {SDLK_SPACE, Key::Space},
                 {SDLK_ESCAPE, Key::Escape}, {SDLK_F11, Key::F11}, {SDLK_F12, Key::F12}, {SDLK_m, Key::M},
                 {SDLK_7, Key::Alpha7}};
    for (const auto& c : table) {
        Key(c.sdl, true);
        Frame();
        EXPECT_TRUE(Input::GetKeyDown(c.key)) << KeyName(c.key);
        Key(c.sdl, false);
        Frame();
        EXPECT_TRUE(Input::GetKeyUp(c.key)) << KeyName(c.key);
    }
    Key(SDLK_d, true);
    Key(SDLK_SPACE, true);
    Frame();
    EXPECT_GT(Input::GetAxisRaw("Horizontal"), 0);
    EXPECT_TRUE(Input::GetButton("Brake"));
}

TEST_F(SdlInputTest, RepeatedKeyDownsAreIgnored) {
    std::vector<rc::Key> pressed;
    input.onKeyDown = [&](rc::Key k) { pressed.push_back(k); };
    Key(SDLK_m, true);
    // Built by hand, since Key leaves repeat at 0, which marks a fresh press.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.sym = SDLK_m;
    repeat.key.repeat = 1;
    SDL_PushEvent(&repeat);
    Frame();
    EXPECT_EQ(pressed, std::vector<rc::Key>{Key::M});
}

TEST_F(SdlInputTest, MousePositionHasItsOriginBottomLeft) {
    Mouse(SDL_MOUSEMOTION, 100, 20);
    Frame();
    EXPECT_EQ(Input::mousePosition(), (Vector2{100, 700}));
    // The press carries its own position, so the pointer moves without a motion event; y becomes
    // 720 - 700 = 20. SDL's right button is 3, the engine's is 1.
    Mouse(SDL_MOUSEBUTTONDOWN, 300, 700, SDL_BUTTON_RIGHT);
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::mousePosition(), (Vector2{300, 20}));
}

TEST_F(SdlInputTest, FingersGetSmallIdsAndPhases) {
    Finger(SDL_FINGERDOWN, 123456789, 0.25f, 0.5f);
    Finger(SDL_FINGERDOWN, 42, 0.75f, 0.25f);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // 0.25 * 1280 = 320 across, and (1 - 0.5) * 720 = 360 up from the bottom.
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{320, 360}));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{960, 540}));

    Finger(SDL_FINGERMOTION, 123456789, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 42, 0.75f, 0.25f);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{320, 0}));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);

    // A lifted finger's id is free for the next one.
    Finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f);
    Frame();
    // Finger 0 is still down, so the newcomer should get 1. It is looked up by phase, so the test
    // does not depend on its index in the list.
    bool found = false;
    for (const Touch& tch : Input::touches())
        if (tch.phase == TouchPhase::Began) found = tch.fingerId == 1;
    EXPECT_TRUE(found);
}

TEST_F(SdlInputTest, MouseAsTouchMakesTheLeftButtonFingerZero) {
    input.options.mouseAsTouch = true;
    Mouse(SDL_MOUSEBUTTONDOWN, 200, 120);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{200, 600}));
    // The press arrives as a touch alone, so code that reads both does not act on it twice.
    EXPECT_FALSE(Input::GetMouseButton(0));
    Mouse(SDL_MOUSEMOTION, 260, 120);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    Mouse(SDL_MOUSEBUTTONUP, 260, 120);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // Plain motion without the button is no touch.
    Mouse(SDL_MOUSEMOTION, 10, 10);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, ControllerSticksTriggersAndButtons) {
    // -32768 / 32767 lies just beyond -1, and the check below asks for -1, so full left must not
    // overshoot.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384);
    Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32767);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1);
    // Right trigger minus left: 1 - 16384 / 32767 is about 0.5.
    EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("LookX"), 1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("LookY"), 1);  // stick pushed away

    // Inside the dead zone the stick reads centred; only the left trigger: reverse.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);
    // The left trigger is not sent again and keeps its 16384, so the axis becomes about 0 - 0.5.
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
    EXPECT_LT(Input::GetAxisRaw("Vertical"), -0.4f);

    const struct {
        Uint8 button;
        rc::Key key;
    } table[] = {{SDL_CONTROLLER_BUTTON_A, Key::Space},
                 {SDL_CONTROLLER_BUTTON_B, Key::Escape},
                 {SDL_CONTROLLER_BUTTON_Y, Key::M},
                 {SDL_CONTROLLER_BUTTON_START, Key::Escape},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down}};
    for (const auto& c : table) {
        Button(c.button, true);
        Frame();
        EXPECT_TRUE(Input::GetKeyDown(c.key)) << KeyName(c.key);
        Button(c.button, false);
        Frame();
        EXPECT_FALSE(Input::GetKey(c.key)) << KeyName(c.key);
    }
}

TEST_F(SdlInputTest, TwoButtonsHoldingOneKeyReleaseItTogether) {
    Button(SDL_CONTROLLER_BUTTON_B, true);
    Button(SDL_CONTROLLER_BUTTON_START, true);
    // All three events fall in one pump; B's release must not lift Escape while Start still holds
    // it.
    Button(SDL_CONTROLLER_BUTTON_B, false);
    Frame();
    EXPECT_TRUE(Input::GetKey(Key::Escape));
    Button(SDL_CONTROLLER_BUTTON_START, false);
    Frame();
    EXPECT_FALSE(Input::GetKey(Key::Escape));
}

TEST_F(SdlInputTest, UnpluggedControllerLeavesNoSteering) {
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Frame();
    ASSERT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    // No controller with this id was ever added; the stick must centre all the same.
    e.cdevice.which = 99;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
}

TEST_F(SdlInputTest, EmulatedAccelerometerTiltsWithQAndE) {
    input.options.emulateAccelerometer = true;
    Frame();
    EXPECT_EQ(Input::acceleration(), (Vector3{0, 0, -1}));
    Key(SDLK_q, true);
    // Thirty frames of 1/30 s give the tilt a second to reach its full angle.
    for (int i = 0; i < 30; ++i) Frame();
    const float x = std::sin(input.options.tiltDegrees * Mathf::Deg2Rad);
    EXPECT_NEAR(Input::acceleration().x, -x, 1e-4f);
    EXPECT_NEAR(Input::acceleration().magnitude(), 1, 1e-4f);
    Key(SDLK_q, false);
    Key(SDLK_e, true);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(Input::acceleration().x, x, 1e-4f);
    // The stick overrides the keys.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
    Frame();
    // One frame is enough for the stick, though E is still held; full left is 60 degrees, so x is
    // about -0.866.
    EXPECT_NEAR(Input::acceleration().x, -std::sin(60 * Mathf::Deg2Rad), 1e-3f);
}

TEST_F(SdlInputTest, WindowEventsReachTheCallbacks) {
    std::vector<std::string> seen;
    input.onPause = [&](bool p) { seen.push_back(p ? "pause" : "resume"); };
    input.onFocus = [&](bool f) { seen.push_back(f ? "focus" : "blur"); };
    input.onQuit = [&] { seen.push_back("quit"); };
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    Frame();
    // One pump delivers all five, so this also checks that the callbacks run in queue order.
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "blur", "resume", "focus", "quit"}));

    // With no callback set, quitting falls back to the flag, which is cleared first so that an
    // earlier value cannot pass the check.
    input.onQuit = nullptr;
    Application::quitRequested = false;
    SDL_PushEvent(&q);
    Frame();
    EXPECT_TRUE(Application::quitRequested);
    Application::Reset();
}

TEST(SdlLibrary, AMissingLibraryOrOneThatIsNotSdlIsRefusedWithTheReason) {
    struct Case {
        const char* file;
        const char* reason;
    };
    // The first file cannot be opened at all; the second loads but lacks the symbol looked for.
    for (const Case& c : {Case{"libSDL2-missing.so.0", "libSDL2-missing.so.0"},
                          Case{"libc.so.6", "libc.so.6 has no SDL_InitSubSystem"}}) {
        SdlApi api;
        std::string why;
        EXPECT_FALSE(LoadSdlFrom(c.file, api, why)) << c.file;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(api.InitSubSystem, nullptr) << c.file;
    }
}

}  // namespace
