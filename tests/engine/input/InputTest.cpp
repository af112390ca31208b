/*
 * Drives the static Input state from outside: events go into the sink, BeginFrame turns what is
 * pending into the state of one frame, and the getters are read after that. Nothing sent to the
 * sink shows before the next BeginFrame, so the order of send, Frame and check matters throughout.
 * Because the state is shared, the fixture resets it around each of its tests. The tests go from
 * key names, eased and virtual axes, key and mouse edges and acceleration to touches, first in
 * tidy sequences and then in malformed and random streams.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace rc {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class InputTest : public ::testing::Test {
protected:
    // Input is static, so keys or touches left over from one test would otherwise still be there
    // in the next.
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
    static InputSink& sink() { return Input::sink(); }
    static void Frame(float dt = 1.0f / 30.0f) { Input::BeginFrame(dt); }
    static const Touch* Find(int id) {
        for (const Touch& t : Input::touches())
            if (t.fingerId == id) return &t;
        return nullptr;
    }
};

TEST(InputKeyNames, ParseAndNameRoundTrip) {
    struct Case {
        const char* name;
        Key key;
    };
    for (const Case& c : {Case{"up", Key::Up}, Case{"down", Key::Down}, Case{"left", Key::Left},
                          Case{"right", Key::Right}, Case{"space", Key::Space}, Case{"escape", Key::Escape},
                          Case{"return", Key::Return}, Case{"backspace", Key::Backspace}, Case{"f11", Key::F11},
                          Case{"f12", Key::F12}, Case{"a", Key::A}, Case{"w", Key::W}, Case{"z", Key::Z},
                          Case{"0", Key::Alpha0}, Case{"9", Key::Alpha9}, Case{"shift", Key::LeftShift}}) {
        // Starts at a value that no row expects, so a parser that returns true without writing its
        // result is caught.
        Key k = Key::Count;
        EXPECT_TRUE(ParseKeyName(c.name, k)) << c.name;
        EXPECT_EQ(k, c.key) << c.name;
        EXPECT_EQ(KeyName(c.key), c.name);
    }
    Key k = Key::A;
    // Matching is exact: capitals, a leading space and the empty string fail, and 10 is not read
    // as the digit 1.
    for (const char* bad : {"", "upp", "Up", "SPACE", "10", "f1", " a"}) EXPECT_FALSE(ParseKeyName(bad, k)) << bad;
    // Every key has a distinct name, so a script can reach each of them.
    std::set<std::string_view> names;
    // Walks the enum values from 0 to Count - 1. Two keys with the same name would collapse into
    // one set entry and leave the set smaller than Count.
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) names.insert(KeyName(static_cast<Key>(i)));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(Key::Count));
}

// Each step sends key events, runs one 0.1 s frame and checks the axis (3 units/s => 0.3 a frame).
TEST_F(InputTest, HorizontalAxisSmoothing) {
    struct Step {
        const char* what;
        std::vector<std::pair<Key, bool>> events;
        float axis, raw;
    };
    // The rows form one sequence, each starting from the axis value the row before left. Releasing
    // eases 1 to 0.7, 0.4 and 0.1, then stops at 0 instead of going to -0.2. Going from D to A
    // drops the 0.6 first, so the frame ends at -0.3 and not at 0.3. With Left and Right both down
    // the raw value is 0, so -0.9 eases back to -0.6.
    const std::vector<Step> steps = {
        {"rest", {}, 0.0f, 0.0f},
        {"press right", {{Key::Right, true}}, 0.3f, 1.0f},
        {"hold", {}, 0.6f, 1.0f},
        {"hold", {}, 0.9f, 1.0f},
        {"hold reaches 1", {}, 1.0f, 1.0f},
        {"hold stays at 1", {}, 1.0f, 1.0f},
        {"release", {{Key::Right, false}}, 0.7f, 0.0f},
        {"released", {}, 0.4f, 0.0f},
        {"released", {}, 0.1f, 0.0f},
        {"released reaches 0", {}, 0.0f, 0.0f},
        {"press D", {{Key::D, true}}, 0.3f, 1.0f},
        {"held", {}, 0.6f, 1.0f},
        {"reverse to A snaps through 0", {{Key::D, false}, {Key::A, true}}, -0.3f, -1.0f},
        {"left arrow as well", {{Key::Left, true}}, -0.6f, -1.0f},
        {"A up, arrow still held", {{Key::A, false}}, -0.9f, -1.0f},
        {"both sides held cancel", {{Key::Right, true}}, -0.6f, 0.0f},
        {"all up", {{Key::Right, false}, {Key::Left, false}}, -0.3f, 0.0f},
        {"back to 0", {}, 0.0f, 0.0f},
    };
    for (const Step& s : steps) {
        for (auto [key, down] : s.events) sink().KeyEvent(key, down);
        Frame(0.1f);
        // The eased value is a sum of float steps and needs a tolerance; the raw value is exactly
        // -1, 0 or 1.
        EXPECT_NEAR(Input::GetAxis("Horizontal"), s.axis, 1e-5f) << s.what;
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), s.raw) << s.what;
        EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f) << s.what;
    }
}

TEST_F(InputTest, VerticalAxisUsesUpDownAndWS) {
    sink().KeyEvent(Key::W, true);
    Frame(0.1f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.3f, 1e-5f);
    sink().KeyEvent(Key::W, false);
    sink().KeyEvent(Key::Down, true);
    Frame(0.1f);
    // W had eased the axis to 0.3; the opposite key drops that to 0 and takes one step down, which
    // gives -0.3.
    EXPECT_NEAR(Input::GetAxis("Vertical"), -0.3f, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), -1.0f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // A long hitch does not overshoot, and a bad frame time does not poison the axis.
    Frame(5.0f);
    // Five seconds at 3 units per second would be 15 units, yet the axis stops at -1.
    EXPECT_EQ(Input::GetAxis("Vertical"), -1.0f);
    // A NaN or negative time must leave the axis where it was; a NaN added to it once would keep
    // it NaN from then on.
    Frame(kNaN);
    Frame(-1.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), -1.0f);
}

TEST_F(InputTest, VirtualAxisCombinesByMagnitude) {
    sink().KeyEvent(Key::Right, true);
    sink().SetVirtualAxis("Horizontal", -0.8f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f) << "nothing is visible before BeginFrame";
    Frame(0.1f);
    // The key has eased to 0.3 in this frame, less than the stick's 0.8, so the stick decides
    // value and sign. The raw key value is already 1 and beats 0.8.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.8f, 1e-6f) << "stick stronger than the easing key";
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f) << "raw key value is stronger than the stick";
    sink().SetVirtualAxis("Horizontal", 0.1f);
    Frame(0.1f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-5f) << "key stronger than the stick";

    sink().SetVirtualAxis("Throttle", 2.0f);
    sink().SetVirtualAxis("Steer", kNaN);
    Frame(0.1f);
    EXPECT_EQ(Input::GetAxis("Throttle"), 1.0f) << "clamped";
    EXPECT_EQ(Input::GetAxis("Steer"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Nonexistent"), 0.0f);
    EXPECT_EQ(Input::GetAxis(""), 0.0f);

    // The table of named axes is bounded; names too long for it are refused rather than cut.
    for (int i = 0; i < 20; ++i) sink().SetVirtualAxis("Extra" + std::to_string(i), 0.5f);
    sink().SetVirtualAxis(std::string(Input::kMaxAxisNameLength + 1, 'x'), 0.5f);
    Frame(0.1f);
    int visible = 0;
    for (int i = 0; i < 20; ++i) visible += Input::GetAxis("Extra" + std::to_string(i)) == 0.5f;
    // Holds for a table of up to 23 places; with more, all 20 names would fit and the count would
    // stay at 20.
    EXPECT_EQ(visible, Input::kMaxVirtualAxes - 3);  // Horizontal, Throttle and Steer hold three
    EXPECT_EQ(Input::GetAxis(std::string(Input::kMaxAxisNameLength + 1, 'x')), 0.0f);
}

struct EdgeFrame {
    bool held, down, up;
};

void ExpectKey(Key k, EdgeFrame e, const char* what) {
    EXPECT_EQ(Input::GetKey(k), e.held) << what;
    EXPECT_EQ(Input::GetKeyDown(k), e.down) << what;
    EXPECT_EQ(Input::GetKeyUp(k), e.up) << what;
}

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
    Frame();
    ExpectKey(Key::Escape, {false, false, false}, "idle");
    EXPECT_FALSE(Input::anyKey());
    sink().KeyEvent(Key::Escape, true);
    ExpectKey(Key::Escape, {false, false, false}, "pending until the frame starts");
    Frame();
    ExpectKey(Key::Escape, {true, true, false}, "press frame");
    EXPECT_TRUE(Input::anyKey());
    sink().KeyEvent(Key::Escape, true);  // auto-repeat while held
    Frame();
    // The repeated press adds no second down edge, because the key already counts as held.
    ExpectKey(Key::Escape, {true, false, false}, "held");
    Frame();
    ExpectKey(Key::Escape, {true, false, false}, "still held");
    sink().KeyEvent(Key::Escape, false);
    Frame();
    ExpectKey(Key::Escape, {false, false, true}, "release frame");
    Frame();
    ExpectKey(Key::Escape, {false, false, false}, "idle again");
    sink().KeyEvent(Key::Escape, false);
    Frame();
    ExpectKey(Key::Escape, {false, false, false}, "a stray release is no edge");
}

TEST_F(InputTest, KeyTapBetweenTwoFramesIsSeenForOneFrame) {
    sink().KeyEvent(Key::Space, true);
    sink().KeyEvent(Key::Space, false);
    // Both events arrive before a frame starts. Applied at once they would cancel out and the tap
    // would be lost, so the release is held over: the press shows in the first frame, the release
    // in the second.
    Frame();
    ExpectKey(Key::Space, {true, true, false}, "tap: down frame");
    EXPECT_TRUE(Input::GetButtonDown("Brake"));
    EXPECT_TRUE(Input::GetButton("Brake"));
    Frame();
    ExpectKey(Key::Space, {false, false, true}, "tap: up frame");
    EXPECT_TRUE(Input::GetButtonUp("Brake"));
    Frame();
    ExpectKey(Key::Space, {false, false, false}, "tap: over");

    // The mirror case: a held key released and pressed again between frames.
    sink().KeyEvent(Key::Space, true);
    Frame();
    sink().KeyEvent(Key::Space, false);
    sink().KeyEvent(Key::Space, true);
    Frame();
    // The release comes first and the key is not held in this frame; the new press waits for the
    // next one.
    ExpectKey(Key::Space, {false, false, true}, "re-press: up frame");
    Frame();
    ExpectKey(Key::Space, {true, true, false}, "re-press: down frame");
    EXPECT_FALSE(Input::GetButton("Fire1"));
}

TEST_F(InputTest, MouseButtonsAndPosition) {
    sink().MouseMove({10, 20});
    Frame();
    EXPECT_EQ(Input::mousePosition(), Vector2(10, 20));
    sink().MouseButton(0, true, {30, 40});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_EQ(Input::mousePosition(), Vector2(30, 40));
    // The NaN move is dropped whole. The release at infinity still lets go of button 0 and only
    // its position is dropped.
    sink().MouseMove({kNaN, 1});
    sink().MouseButton(0, false, {kInf, 0});
    // Buttons 7 and -1 do not exist for the getters, but the positions in their events still
    // count, so the pointer goes to (1, 1) and ends at (2, 2).
    sink().MouseButton(7, true, {1, 1});
    sink().MouseButton(-1, true, {2, 2});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButton(-1));
    EXPECT_EQ(Input::mousePosition(), Vector2(2, 2)) << "non-finite positions are skipped";
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, AccelerationKeepsLastFiniteSample) {
    EXPECT_EQ(Input::acceleration(), Vector3(0, 0, 0));
    sink().Acceleration({0.1f, 0, -1});
    Frame();
    EXPECT_EQ(Input::acceleration(), Vector3(0.1f, 0, -1));
    // One NaN component is enough to refuse the sample; y and z are not taken from it, so the z of
    // -1 stays.
    sink().Acceleration({kNaN, 0, 0});
    Frame();
    EXPECT_EQ(Input::acceleration(), Vector3(0.1f, 0, -1));
}

TEST_F(InputTest, TouchLifecycle) {
    const float dt = 1.0f / 30.0f;
    sink().TouchEvent(3, TouchPhase::Began, {100, 60});
    EXPECT_EQ(Input::touchCount(), 0);
    Frame(dt);
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 3);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, Vector2(100, 60));
    EXPECT_EQ(t.deltaPosition, Vector2(0, 0));
    // There is no earlier frame to measure from, so a new touch reports zero movement and zero
    // time.
    EXPECT_EQ(t.deltaTime, 0.0f);

    for (int i = 0; i < 3; ++i) {
        Frame(dt);
        ASSERT_EQ(Input::touchCount(), 1) << "a resting finger is reported every frame";
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
        EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
        EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaTime, dt);
    }

    sink().TouchEvent(3, TouchPhase::Moved, {105, 62});
    sink().TouchEvent(3, TouchPhase::Moved, {110, 65});
    Frame(dt);
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.position, Vector2(110, 65));
    // Measured from the last frame's (100, 60) to the final (110, 65); the stop at (105, 62) does
    // not show.
    EXPECT_EQ(t.deltaPosition, Vector2(10, 5)) << "moves within a frame add up";

    sink().TouchEvent(3, TouchPhase::Stationary, {999, 999});
    Frame(dt);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(110, 65));

    sink().TouchEvent(3, TouchPhase::Moved, {120, 65});
    sink().TouchEvent(3, TouchPhase::Moved, {110, 65});
    Frame(dt);
    // The phase follows the net movement of the frame, which is 0 after 110 to 120 to 110.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary) << "moved away and back within the frame";

    sink().TouchEvent(3, TouchPhase::Ended, {112, 61});
    Frame(dt);
    ASSERT_EQ(Input::touchCount(), 1);
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    EXPECT_EQ(t.position, Vector2(112, 61));
    // The end event brings a last move: (112, 61) less (110, 65) is (2, -4). The touch is listed
    // in this one frame and gone in the next.
    EXPECT_EQ(t.deltaPosition, Vector2(2, -4));
    Frame(dt);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::touches().empty());
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1) << "out of range";
}

TEST_F(InputTest, TouchesKeepTheOrderTheyBeganIn) {
    sink().TouchEvent(7, TouchPhase::Began, {1, 1});
    sink().TouchEvent(2, TouchPhase::Began, {2, 2});
    Frame();
    sink().TouchEvent(5, TouchPhase::Began, {3, 3});
    sink().TouchEvent(7, TouchPhase::Canceled, {1, 1});
    Frame();
    ASSERT_EQ(Input::touchCount(), 3);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    // The canceled touch keeps its place at the front for its last frame, and the new finger is
    // added behind the ones already down.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(2).fingerId, 5);
    EXPECT_EQ(Input::GetTouch(2).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // With 7 gone the others move up by one, so an index does not identify a finger across frames;
    // fingerId does.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 5);
}

TEST_F(InputTest, TapWithinOneFrameIsBeganThenEnded) {
    sink().TouchEvent(0, TouchPhase::Began, {50, 50});
    sink().TouchEvent(0, TouchPhase::Moved, {52, 50});
    sink().TouchEvent(0, TouchPhase::Ended, {53, 50});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The touch is reported as Began already at the last position sent, 53, while the end waits
    // for the following frame.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(53, 50));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // The same finger lifted and put down again between frames: the old touch ends first, and the
    // new one begins in the next frame, so no frame lists one finger twice.
    sink().TouchEvent(0, TouchPhase::Began, {50, 50});
    Frame();
    // The first tap ended at (53, 50), so this one is 3 units away and only a few frames later,
    // and it counts as tap 2.
    EXPECT_EQ(Input::GetTouch(0).tapCount, 2) << "second tap near the first, soon after";
    sink().TouchEvent(0, TouchPhase::Ended, {50, 50});
    sink().TouchEvent(0, TouchPhase::Began, {300, 300});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(50, 50));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(300, 300));
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1) << "far from the last tap";
}

// Hostile streams: each case sends its events (one inner list per frame) and checks the last frame.
TEST_F(InputTest, HostileTouchStreams) {
    struct Ev {
        int id;
        TouchPhase phase;
        Vector2 pos;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Ev>> frames;
        std::vector<std::pair<int, TouchPhase>> expect;  // fingerId, phase in the last frame
        Vector2 firstPosition{};                           // checked when expect is not empty
    };
    const std::vector<Case> cases = {
        {"ended for an unknown id", {{{4, TouchPhase::Ended, {1, 1}}, {5, TouchPhase::Canceled, {1, 1}}}}, {}},
        {"moved before began is ignored",
         {{{1, TouchPhase::Moved, {9, 9}}}, {{1, TouchPhase::Began, {5, 5}}}},
         {{1, TouchPhase::Began}},
         {5, 5}},
        {"second began for a live id is a move",
         {{{1, TouchPhase::Began, {5, 5}}}, {{1, TouchPhase::Began, {8, 5}}}},
         {{1, TouchPhase::Moved}},
         {8, 5}},
        {"events after the end are ignored",
         {{{1, TouchPhase::Began, {5, 5}}}, {{1, TouchPhase::Ended, {6, 6}}, {1, TouchPhase::Moved, {9, 9}}}},
         {{1, TouchPhase::Ended}},
         {6, 6}},
        {"largest id works", {{{INT_MAX, TouchPhase::Began, {5, 5}}}}, {{INT_MAX, TouchPhase::Began}}, {5, 5}},
        {"negative ids are refused (-1 means no finger)",
         {{{-1, TouchPhase::Began, {5, 5}}, {INT_MIN, TouchPhase::Began, {5, 5}}}},
         {}},
        {"non-finite began is refused",
         {{{1, TouchPhase::Began, {kNaN, 5}}, {2, TouchPhase::Began, {5, kInf}}, {3, TouchPhase::Began, {-kInf, 0}}}},
         {}},
        {"non-finite move keeps the last position",
         {{{1, TouchPhase::Began, {5, 5}}}, {{1, TouchPhase::Moved, {kNaN, kNaN}}}},
         {{1, TouchPhase::Stationary}},
         {5, 5}},
        {"non-finite end ends where the finger was",
         {{{1, TouchPhase::Began, {5, 5}}}, {{1, TouchPhase::Canceled, {kInf, 0}}}},
         {{1, TouchPhase::Canceled}},
         {5, 5}},
        {"huge coordinates are clamped",
         {{{1, TouchPhase::Began, {-3e38f, 3e38f}}}, {{1, TouchPhase::Moved, {3e38f, -3e38f}}}},
         {{1, TouchPhase::Moved}},
         {Input::kMaxCoordinate, -Input::kMaxCoordinate}},
    };
    for (const Case& c : cases) {
        Input::Reset();
        for (const auto& frame : c.frames) {
            for (const Ev& e : frame) sink().TouchEvent(e.id, e.phase, e.pos);
            Frame();
        }
        // Ends the test on a wrong count, because the loop below indexes by the expected length.
        // An empty list means that no touch may be left.
        ASSERT_EQ(Input::touchCount(), static_cast<int>(c.expect.size())) << c.what;
        for (std::size_t i = 0; i < c.expect.size(); ++i) {
            EXPECT_EQ(Input::GetTouch(static_cast<int>(i)).fingerId, c.expect[i].first) << c.what;
            EXPECT_EQ(Input::GetTouch(static_cast<int>(i)).phase, c.expect[i].second) << c.what;
        }
        if (!c.expect.empty()) {
            EXPECT_EQ(Input::GetTouch(0).position, c.firstPosition) << c.what;
            const Vector2 d = Input::GetTouch(0).deltaPosition;
            // Matters most for the last case: unclamped, 3e38 less -3e38 is 6e38, above the
            // largest float of about 3.4e38, and the delta would be infinite.
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y)) << c.what;
        }
    }
}

TEST_F(InputTest, ThousandsOfFingersAreCapped) {
    for (int id = 0; id < 5000; ++id) sink().TouchEvent(id, TouchPhase::Began, {1.0f * id, 0});
    Frame();
    ASSERT_EQ(Input::touchCount(), Input::kMaxTouches);
    // Ids were sent in rising order from 0, so the kept ones are 0 to kMaxTouches - 1 and the last
    // index equals the last id.
    EXPECT_EQ(Input::GetTouch(Input::kMaxTouches - 1).fingerId, Input::kMaxTouches - 1) << "the first ones win";
    sink().TouchEvent(4000, TouchPhase::Ended, {0, 0});  // was dropped, so unknown
    // Only this end frees a place. The first Frame below lists finger 0 as Ended and the second
    // drops it, which is why there are two.
    sink().TouchEvent(0, TouchPhase::Ended, {0, 0});
    Frame();
    Frame();
    EXPECT_EQ(Input::touchCount(), Input::kMaxTouches - 1);
    sink().TouchEvent(6000, TouchPhase::Began, {0, 0});
    Frame();
    EXPECT_EQ(Input::touchCount(), Input::kMaxTouches) << "a freed place takes a new finger";
    EXPECT_NE(Find(6000), nullptr);
}

// Random streams, NaN and repeated ids included, must always give a well-formed touch list: each
// finger once a frame, Began only for a finger that was not down, other phases only for one
// that was, nothing after an end, and never more than the cap.
TEST_F(InputTest, RandomTouchStreamsStayWellFormed) {
    // A fixed seed gives the same engine output in each run. Ids from -2 to 14 mix refused
    // negatives with 15 usable fingers, few enough that ids repeat often.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> idDist(-2, 14), phaseDist(0, 4), countDist(0, 12), coordDist(-5, 2000);
    const float specials[] = {kNaN, kInf, -kInf, 3e38f};
    std::map<int, TouchPhase> live;  // finger -> phase last frame, only while down
    int beganSeen = 0, endSeen = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        for (int n = countDist(rng); n > 0; --n) {
            Vector2 p(static_cast<float>(coordDist(rng)), static_cast<float>(coordDist(rng)));
            // About one event in 50 gets a bad or huge x. 3e38 is finite, so it is clamped rather
            // than refused.
            if (rng() % 50 == 0) p.x = specials[rng() % 4];
            sink().TouchEvent(idDist(rng), static_cast<TouchPhase>(phaseDist(rng)), p);
        }
        Frame();
        ASSERT_LE(Input::touchCount(), Input::kMaxTouches);
        std::set<int> ids;
        std::map<int, TouchPhase> next;
        for (const Touch& t : Input::touches()) {
            ASSERT_GE(t.fingerId, 0);
            ASSERT_TRUE(ids.insert(t.fingerId).second) << "finger listed twice in frame " << frame;
            ASSERT_TRUE(std::isfinite(t.position.x) && std::isfinite(t.position.y));
            ASSERT_TRUE(std::isfinite(t.deltaPosition.x) && std::isfinite(t.deltaPosition.y));
            const bool wasDown = live.count(t.fingerId) > 0;
            if (t.phase == TouchPhase::Began) {
                ASSERT_FALSE(wasDown) << "Began twice, frame " << frame;
                ++beganSeen;
            } else {
                ASSERT_TRUE(wasDown) << "phase without Began, frame " << frame;
            }
            // An ended finger is left out of next, so if it shows up again it has to do so as
            // Began.
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
                ++endSeen;
            else
                next[t.fingerId] = t.phase;
        }
        // A finger that was down may only leave through a frame that lists it as Ended or
        // Canceled; silently missing ones fail here.
        for (const auto& [id, phase] : live)
            ASSERT_TRUE(ids.count(id)) << "finger " << id << " vanished without an end, frame " << frame;
        live = std::move(next);
    }
    // Without these floors a sink that dropped everything would pass, since an empty list breaks
    // none of the checks above.
    EXPECT_GT(beganSeen, 100);
    EXPECT_GT(endSeen, 100);
}

TEST_F(InputTest, ResetClearsPendingAndCurrentState) {
    sink().KeyEvent(Key::Up, true);
    sink().TouchEvent(1, TouchPhase::Began, {1, 1});
    sink().SetVirtualAxis("Horizontal", 1.0f);
    Frame();
    // Left pending with no Frame, while Up, the touch and the axis are already current, so Reset
    // has both kinds to clear.
    sink().KeyEvent(Key::Space, true);
    Input::Reset();
    EXPECT_FALSE(Input::GetKey(Key::Up));
    EXPECT_EQ(Input::touchCount(), 0);
    // A press that survived Reset in the pending events would only show up now.
    Frame();
    EXPECT_FALSE(Input::anyKey());
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

}  // namespace
}  // namespace rc
