/*
 * Drives the engine's runtime frame by frame and checks what its objects, components, coroutines,
 * scenes and systems do in which frame. Recording components append "<object>.<callback>" strings
 * to one global list, and most checks compare that list, or a counter, after a known number of
 * frames. The fixture resets the static engine state and the list before each test, then its
 * Runtime is stepped with a chosen frame time, so results depend on simulated seconds and not on
 * the speed of the machine. The phase-time test is the exception: it burns real time in one hook
 * and looks at where the runtime booked it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace rc;

namespace {

// Shared by the recording components and by the tests themselves. Tests clear it in mid-run to cut
// off setup events, so that the next comparison covers just the frames that follow.
std::vector<std::string> gEvents;

// Records every callback as "<object>.<callback>".
class Recorder : public Component {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { ++fixedSteps; }
    void Update() override {
        ++updates;
        if (logFrames) Note("Update");
    }
    void LateUpdate() override {
        if (logFrames) Note("LateUpdate");
    }
    void OnGUI() override {
        if (logFrames) Note("OnGUI");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const char* what) { gEvents.push_back(gameObject()->name() + "." + what); }
    // Off by default, so that a test about lifecycle order is not swamped by per-frame entries.
    // The counters below run whether or not this is set.
    bool logFrames = false;
    int fixedSteps = 0;
    int updates = 0;
};

// Components that use one per-frame callback each, and one that uses none.
class OnlyLate : public Component {
public:
    void LateUpdate() override { gEvents.push_back(gameObject()->name() + ".LateUpdate"); }
};
class OnlyGUI : public Component {
public:
    void OnGUI() override { gEvents.push_back(gameObject()->name() + ".OnGUI"); }
};
class Silent : public Component {};

// The Runtime is a member, so it is built before SetUp runs and is already there when the static
// state is reset. It outlives the locals of a test body, which is why tests that register a local
// system remove it before they return.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        SceneManager::Reset();
        SceneManager::ClearRegistry();
        Resources::Clear();
        gEvents.clear();
    }
    // Each call simulates n * dt seconds before time scaling: with the default step, 15 frames
    // make 0.5 s. Timing tests stay a frame or so clear of the deadline on both sides, since sums
    // of 1/30 are not exact.
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) rt.Frame(dt);
    }
    Runtime rt;
};

TEST_F(RuntimeTest, LifecycleRunsInOrder) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    r->logFrames = true;
    Frames(1);
    Destroy(go);
    // Checked after Destroy but before the next frame: the list still ends at OnGUI, so Destroy
    // itself sends no callback. OnDisable and OnDestroy, in that order, come with the frame below.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate",
                                                 "A.OnGUI"}));
    Frames(1);
    EXPECT_EQ(gEvents.back(), "A.OnDestroy");
    EXPECT_EQ(gEvents[gEvents.size() - 2], "A.OnDisable");
}

// The Finder is attached before "Later" is created, so its Awake can find that object only if it
// is held back until the builder has made the whole tree. An Awake run straight from AddComponent
// would leave found false.
TEST_F(RuntimeTest, BatchDefersAwakeUntilTheWholeTreeExists) {
    struct Finder : Component {
        bool found = false;
        void Awake() override { found = GameObject::Find("Later") != nullptr; }
    };
    Finder* f = nullptr;
    Resources::RegisterTemplate("t", [&] {
        GameObject* root = GameObject::Create("Root");
        f = root->AddComponent<Finder>();
        GameObject::Create("Later", root);
        return root;
    });
    GameObject* root = Instantiate(*Resources::Load("t"), {1, 2, 3});
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(f->found);
    EXPECT_EQ(root->transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(Resources::Load("missing"), nullptr);
}

TEST_F(RuntimeTest, ObjectsMadeDuringUpdateStartNextFrame) {
    struct Spawner : Component {
        Recorder* child = nullptr;
        void Update() override {
            // The null check limits this to one child, so the second frame updates the same
            // Recorder. Its count goes 0, then 1: a component added in the middle of an update
            // pass does not join that pass.
            if (!child) child = GameObject::Create("Child")->AddComponent<Recorder>();
        }
    };
    auto* s = GameObject::Create("S")->AddComponent<Spawner>();
    Frames(1);
    ASSERT_NE(s->child, nullptr);
    EXPECT_EQ(s->child->updates, 0);
    Frames(1);
    EXPECT_EQ(s->child->updates, 1);
}

TEST_F(RuntimeTest, RefReadsNullOnlyAfterTheEndOfFrameSweep) {
    GameObject* go = GameObject::Create("Doomed");
    GameObject* child = GameObject::Create("Kid", go);
    Ref<GameObject> ref(go), kid(child);
    Destroy(go);
    // Between Destroy and the sweep the two ways to reach the object differ: the Ref still reads
    // as set, while Find already hides the object. After the frame the child's Ref is null too,
    // though only the parent was passed to Destroy.
    EXPECT_TRUE(ref);
    EXPECT_EQ(GameObject::Find("Doomed"), nullptr);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(kid);
    EXPECT_EQ(ref.get(), nullptr);
}

// Find keeps an index by name: renames, removals and inactive objects must show through it, and
// of two objects of one name the earlier made still wins.
TEST_F(RuntimeTest, FindSeesRenamesRemovalsAndTheFirstMadeOfOneName) {
    GameObject* first = GameObject::Create("Twin");
    GameObject* second = GameObject::Create("Twin");
    EXPECT_EQ(GameObject::Find("Twin"), first);
    first->SetActive(false);
    EXPECT_EQ(GameObject::Find("Twin"), second) << "inactive objects are not found";
    first->SetActive(true);
    first->setName("Renamed");
    EXPECT_EQ(GameObject::Find("Twin"), second);
    EXPECT_EQ(GameObject::Find("Renamed"), first);
    // Made while second still holds the name, so it becomes the earliest "Twin" only once second
    // has been swept at the end of the frame.
    GameObject* third = GameObject::Create("Twin");
    Destroy(second);
    Frames(1);
    EXPECT_EQ(GameObject::Find("Twin"), third);
    // The object was freed by the frame above, so the stale pointer is dropped to keep it from
    // being used below.
    second = nullptr;
    // Takes the name after third had it and was also created after third, so third keeps winning.
    // The old name must leave the index as well, which the last check covers.
    GameObject::Create("Later")->setName("Twin");
    EXPECT_EQ(GameObject::Find("Twin"), third) << "made before the renamed one";
    EXPECT_EQ(GameObject::Find("Later"), nullptr);
}

TEST_F(RuntimeTest, DelayedDestroyWaitsScaledTime) {
    Ref<GameObject> ref(GameObject::Create("X"));
    // Due at 0.5 s: 14 frames reach 14/30 = 0.467 s and the object lives, 16 frames reach 0.533 s
    // and it is gone.
    Destroy(ref.get(), 0.5f);
    Frames(14);  // 0.467 s
    EXPECT_TRUE(ref);
    Frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(RuntimeTest, FixedStepsFollowScaledTimeWithACap) {
    auto* r = GameObject::Create("P")->AddComponent<Recorder>();
    Frames(30);  // one second at 30 fps: fifty 0.02 s steps
    // 1.0 / 0.02 gives 50 steps. One step of slack is allowed because rounding in the summed frame
    // times can push the last step into the neighbouring frame.
    EXPECT_NEAR(r->fixedSteps, 50, 1);
    Time::timeScale = 0.0f;
    int before = r->fixedSteps;
    Frames(10);
    EXPECT_EQ(r->fixedSteps, before);
    Time::timeScale = 1.0f;
    before = r->fixedSteps;
    // Without the cap, 5 s would need 5 / 0.02 = 250 fixed steps in a single frame. The bound of
    // 17 steps stands for at most 0.34 s of simulated time.
    Frames(1, 5.0f);  // a stall: no more than maximumDeltaTime of catch-up
    EXPECT_LE(r->fixedSteps - before, 17);
}

TEST_F(RuntimeTest, DeactivationDisablesChildrenAndStopsRoutines) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent);
    child->AddComponent<Recorder>();
    struct Looper : Component {
        int ticks = 0;
        // An endless routine with one tick per resume, so ticks tells whether the runtime still
        // resumes it. It hangs on the child, while the test switches off the parent.
        Routine Loop() {
            for (;;) {
                ++ticks;
                co_await NextFrame{};
            }
        }
        void Start() override { StartCoroutine(Loop()); }
    };
    auto* l = child->AddComponent<Looper>();
    Frames(3);
    int ticks = l->ticks;
    EXPECT_GE(ticks, 3);
    gEvents.clear();
    parent->SetActive(false);
    // Checked without a frame in between: SetActive on the parent reaches the child's components
    // inside the call. The parent has no Recorder, so one entry is expected.
    EXPECT_EQ(gEvents, std::vector<std::string>{"C.OnDisable"});
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(GameObject::Find("C"), nullptr);
    Frames(3);
    // Three more frames leave the count alone, so the routine is not resumed while an ancestor is
    // inactive, even though the child itself was never switched off.
    EXPECT_EQ(l->ticks, ticks);
    parent->SetActive(true);
    EXPECT_EQ(gEvents.back(), "C.OnEnable");
}

TEST_F(RuntimeTest, InactiveObjectAwakesOnFirstActivation) {
    GameObject* go = GameObject::Create("Sleeper");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    EXPECT_TRUE(gEvents.empty());
    go->SetActive(true);
    // Awake and OnEnable arrive inside SetActive, in that order. Start is absent from the list
    // because no frame has run yet.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Sleeper.Awake", "Sleeper.OnEnable"}));
}

TEST_F(RuntimeTest, InvokeRunsOnceAfterDelayAndCancelStopsAll) {
    struct Caller : Component {};
    auto* c = GameObject::Create("I")->AddComponent<Caller>();
    int a = 0, b = 0, rep = 0;
    c->Invoke([&] { ++a; }, 1.5f);
    c->InvokeRepeating([&] { ++rep; }, 0.0f, 0.5f);
    EXPECT_TRUE(c->IsInvoking());
    Frames(44);  // 1.467 s
    EXPECT_EQ(a, 0);
    // Moves from 44/30 = 1.467 s to 46/30 = 1.533 s, past the 1.5 s deadline of the single call
    // and of the fourth repeat.
    Frames(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(rep, 4);  // t = 0, 0.5, 1.0, 1.5 by t = 1.533
    c->Invoke([&] { ++b; }, 1.0f);
    // Two calls are pending here, the new one and the repeating one, and both must go. The 60
    // frames below last 2 s, well past the 1.0 s delay and several 0.5 s periods.
    c->CancelInvoke();
    EXPECT_FALSE(c->IsInvoking());
    Frames(60);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(rep, 4);
}

// A repeating call keeps its own captures across runs even when each run adds calls (the list of
// calls grows and moves meanwhile).
TEST_F(RuntimeTest, RepeatingCallThatAddsCallsKeepsRunning) {
    struct Caller : Component {};
    auto* c = GameObject::Create("I")->AddComponent<Caller>();
    int added = 0;
    std::vector<int> seen;
    const std::string tag(40, 'x');  // captures too big for the call's own buffer
    c->InvokeRepeating([&, tag] {
        seen.push_back(static_cast<int>(tag.size()));
        // Eight additions per run make the list of calls grow while this closure is still
        // executing from it. The inner closure refers to the test's own added, so it stays valid
        // when the outer one moves.
        for (int i = 0; i < 8; ++i) c->Invoke([&] { ++added; }, 0.0f);
    }, 0.0f, 0.1f);
    // The eleventh run falls around frame 30 or 31, and its eight calls need one more frame, which
    // gives 11 * 8 = 88. A twelfth run would be due at 1.1 s, after the last frame.
    Frames(32);  // to t = 1.067 s: runs at 0, 0.1 .. 1.0 s
    EXPECT_EQ(seen, std::vector<int>(11, 40));
    EXPECT_EQ(added, 88) << "each run's calls ran in the next frame";
}

TEST_F(RuntimeTest, InvokesDieWithTheirComponent) {
    struct Caller : Component {};
    GameObject* go = GameObject::Create("I");
    auto* c = go->AddComponent<Caller>();
    int n = 0;
    c->Invoke([&] { ++n; }, 0.1f);
    Destroy(go);
    // The object is swept at the end of the first frame, at 0.033 s, before the call is due at 0.1
    // s. The remaining frames go past the deadline to 0.333 s, and the count must still be 0.
    Frames(10);
    EXPECT_EQ(n, 0);
}

TEST_F(RuntimeTest, RoutineWaitKinds) {
    struct Waiter : Component {
        std::vector<std::string> log;
        bool flag = false;
        // Each log entry marks the end of one wait, so the last entry names the wait that finished
        // most recently. The waits run one after another: the real-time wait starts counting when
        // the scaled one is over.
        Routine Run() {
            log.push_back("begin");
            co_await Seconds{1.0};
            log.push_back("scaled");
            co_await RealSeconds{1.0};
            log.push_back("real");
            co_await Until{[this] { return flag; }};
            log.push_back("until");
        }
    };
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    w->StartCoroutine(w->Run());
    EXPECT_EQ(w->log, std::vector<std::string>{"begin"});  // runs up to the first wait at once
    Time::timeScale = 0.0f;
    // 60 frames carry 2 s of unscaled frame time, twice the wait, so a wait that ignored timeScale
    // would have finished here.
    Frames(60);
    EXPECT_EQ(w->log.size(), 1u);  // scaled wait frozen while paused
    Time::timeScale = 1.0f;
    Frames(31);
    EXPECT_EQ(w->log.back(), "scaled");
    Time::timeScale = 0.0f;
    // With timeScale at 0 the wait still ends after 31/30 = 1.033 s of frame time. The test takes
    // far less than that on the wall, so it is the unscaled step given to Frame that counts.
    Frames(31);  // real-time wait goes on while paused
    EXPECT_EQ(w->log.back(), "real");
    // The flag is still false, so the Until wait has to hold over several frames. Once it is set,
    // a single frame is enough to resume the routine.
    Frames(5);
    EXPECT_EQ(w->log.back(), "real");
    w->flag = true;
    Frames(1);
    EXPECT_EQ(w->log.back(), "until");
}

TEST_F(RuntimeTest, SceneLoadKeepsPersistentObjectsOnly) {
    SceneManager::Register("One", [] { GameObject::Create("InOne")->AddComponent<Recorder>(); });
    SceneManager::Register("Two", [] { GameObject::Create("InTwo"); });
    // Registered as "One" but loaded as "one": scene names match without regard to case.
    ASSERT_TRUE(SceneManager::LoadSceneNow("one"));
    GameObject* keep = GameObject::Create("Keeper");
    GameObject::Create("KeeperChild", keep);
    // Marks just the root, yet its child survives the load with it, as the path lookup further
    // down checks.
    DontDestroyOnLoad(keep);
    Ref<GameObject> inOne(GameObject::Find("InOne"));
    SceneManager::LoadScene("Two");
    EXPECT_TRUE(inOne);  // loads happen at the end of the frame
    Frames(1);
    EXPECT_FALSE(inOne);
    EXPECT_NE(GameObject::Find("InTwo"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper/KeeperChild"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Two");
    EXPECT_EQ(gEvents.back(), "InOne.OnDestroy");
}

TEST_F(RuntimeTest, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    SceneManager::Register("Menu", [] { GameObject::Create("M"); });
    SceneManager::Register("World", [] { GameObject::Create("Terrain"); });
    SceneManager::LoadSceneNow("Menu");
    auto op = SceneManager::LoadSceneAsync("World");
    // Set before the first frame, so the load cannot complete on its own. For 50 frames progress
    // rests at 0.9 and the old scene stays alive; after permission is given, one frame does the
    // swap.
    op->allowSceneActivation = false;
    Frames(50);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(GameObject::Find("M"), nullptr);
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(GameObject::Find("M"), nullptr);
    EXPECT_NE(GameObject::Find("Terrain"), nullptr);
}

TEST_F(RuntimeTest, UnknownSceneIsIgnored) {
    SceneManager::Register("Menu", [] { GameObject::Create("M"); });
    SceneManager::LoadSceneNow("Menu");
    SceneManager::LoadScene("Nowhere");
    Frames(1);
    EXPECT_NE(GameObject::Find("M"), nullptr);
    // An unknown name still yields an operation object, already done, so code that polls isDone
    // does not wait forever.
    EXPECT_TRUE(SceneManager::LoadSceneAsync("Nowhere")->isDone);
}

TEST_F(RuntimeTest, ParentingKeepsWorldPoseAndFindWalksPaths) {
    GameObject* a = GameObject::Create("A");
    a->transform().setPosition({10, 0, 0});
    a->transform().setRotation(Quaternion::Euler(0, 90, 0));
    GameObject* b = GameObject::Create("B");
    b->transform().setPosition({10, 0, 5});
    b->transform().SetParent(&a->transform());
    EXPECT_NEAR(b->transform().position().z, 5, 1e-4);
    // B lies 5 units along world +z from A. After a yaw of 90 degrees A's own right axis points
    // along world -z, so the same offset reads as -5 on its local x, while the world position is
    // unchanged.
    EXPECT_NEAR(b->transform().localPosition().x, -5, 1e-4);  // a faces +x, so +z world is its left
    EXPECT_EQ(a->transform().Find("B"), &b->transform());
    EXPECT_EQ(GameObject::Find("A/B"), b);
    EXPECT_EQ(b->GetComponentInParent<Recorder>(), nullptr);
}

// Busy-waits for a while in one chosen hook, so that the frame's phase times show where it was.
enum class Hook { BeginFrame, FixedUpdate, FixedStep, Update, LateUpdate, Render, OnGUI, EndFrame };
// Choose where the next frame is slowed. The test sets the hook first and then raises gSpin around
// a single Frame call, so the frames that settle things before and after run at full speed.
Hook gSlowHook = Hook::Update;
bool gSpin = false;
// Serves both as the time burnt and as the threshold. It has to be far above the normal cost of a
// nearly empty frame, or the other phases could come near the slowed one.
constexpr double kSpinSeconds = 0.005;

void SpinIf(Hook h) {
    if (!gSpin || h != gSlowHook) return;
    // Uses the steady clock, so a change of the system time cannot shorten or stretch the wait. It
    // spins instead of sleeping, which could overshoot by a scheduler tick or more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSpinSeconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

class SlowComponent : public Component {
public:
    void FixedUpdate() override { SpinIf(Hook::FixedUpdate); }
    void Update() override { SpinIf(Hook::Update); }
    void LateUpdate() override { SpinIf(Hook::LateUpdate); }
    void OnGUI() override { SpinIf(Hook::OnGUI); }
};

class SlowSystem : public RuntimeSystem {
public:
    void BeginFrame(float) override { SpinIf(Hook::BeginFrame); }
    void FixedStep(float) override { SpinIf(Hook::FixedStep); }
    void Render() override { SpinIf(Hook::Render); }
    void EndFrame() override { SpinIf(Hook::EndFrame); }
};

// The phase is a pointer to member, so one loop can read a different field of the same FramePhases
// for each case.
struct PhaseCase {
    Hook hook;
    double FramePhases::*phase;
    const char* name;
};

TEST_F(RuntimeTest, PhaseTimesPutEachHookInItsPhase) {
    SlowSystem system;
    rt.AddSystem(&system);
    GameObject::Create("Slow")->AddComponent<SlowComponent>();
    Frames(2);  // Start has run
    const PhaseCase cases[] = {
        {Hook::BeginFrame, &FramePhases::input, "input"},   {Hook::FixedUpdate, &FramePhases::logic, "logic"},
        {Hook::FixedStep, &FramePhases::physics, "physics"}, {Hook::Update, &FramePhases::logic, "logic"},
        {Hook::LateUpdate, &FramePhases::logic, "logic"},    {Hook::Render, &FramePhases::render, "render"},
        {Hook::OnGUI, &FramePhases::gui, "gui"},             {Hook::EndFrame, &FramePhases::end, "end"},
    };
    double FramePhases::*const all[] = {&FramePhases::input,  &FramePhases::physics, &FramePhases::logic,
                                        &FramePhases::render, &FramePhases::gui,     &FramePhases::end};
    FramePhases phases;
    // The runtime keeps writing through this pointer on every frame, so it must be set back to
    // null before the local phases goes out of scope.
    rt.SetPhaseTimes(&phases);
    for (const PhaseCase& c : cases) {
        gSlowHook = c.hook;
        gSpin = true;
        // Without a fixed step in this frame, the FixedUpdate and FixedStep cases would not spin
        // at all and their checks would fail.
        rt.Frame(0.02f);  // exactly one fixed step
        gSpin = false;
        EXPECT_GE(phases.*c.phase, kSpinSeconds) << c.name << " for hook " << static_cast<int>(c.hook);
        // Every other phase must come out strictly smaller, so time booked to two phases at once
        // is caught as well as time booked to the wrong one.
        for (auto other : all) {
            if (other != c.phase) {
                EXPECT_LT(phases.*other, phases.*c.phase) << "hook " << static_cast<int>(c.hook);
            }
        }
        EXPECT_GE(phases.total(), phases.*c.phase);
    }
    // Each frame starts from zero rather than adding to the last one.
    rt.Frame(0.02f);
    // The last case slowed EndFrame, so this field held at least 5 ms. After a frame without
    // spinning it must be below that, which a running sum could not be.
    EXPECT_LT(phases.end, kSpinSeconds);
    // Without a sink nothing is written.
    rt.SetPhaseTimes(nullptr);
    phases = FramePhases{};
    // A value no measurement can produce, so even a write of zero would show. The hook is slowed
    // again to make sure there is time that could have been booked.
    phases.logic = -1;
    gSlowHook = Hook::Update;
    gSpin = true;
    rt.Frame(0.02f);
    gSpin = false;
    EXPECT_EQ(phases.logic, -1);
    // The system is a local of this test, while the runtime lives on until the fixture is torn
    // down, so it must not keep the pointer.
    rt.RemoveSystem(&system);
}

}  // namespace

// The runtime stops visiting a component for the callbacks it does not use; the ones it does use
// keep coming every frame, in creation order, also after the object was switched off and on.
TEST_F(RuntimeTest, SkippedCallbacksLeaveTheUsedOnesInOrder) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Silent>();
    a->AddComponent<OnlyLate>();
    GameObject* b = GameObject::Create("B");
    b->AddComponent<Recorder>()->logFrames = true;
    GameObject* c = GameObject::Create("C");
    c->AddComponent<OnlyGUI>();
    // One callback runs over all components before the next callback begins, which is why B.Update
    // comes before A.LateUpdate although A was made first.
    const std::vector<std::string> all{"B.Update", "A.LateUpdate", "B.LateUpdate", "B.OnGUI", "C.OnGUI"};
    // Uses up B's Start and the entries from its creation, so the frames compared below contain
    // nothing but per-frame callbacks.
    Frames(1);
    for (int frame = 0; frame < 3; ++frame) {
        gEvents.clear();
        Frames(1);
        EXPECT_EQ(gEvents, all) << "frame " << frame;
    }
    a->SetActive(false);
    c->SetActive(false);
    gEvents.clear();
    Frames(2);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"B.Update", "B.LateUpdate", "B.OnGUI", "B.Update", "B.LateUpdate",
                                                 "B.OnGUI"}));
    a->SetActive(true);
    c->SetActive(true);
    gEvents.clear();
    Frames(1);
    EXPECT_EQ(gEvents, all);
}

TEST_F(RuntimeTest, ComponentsThatCouldNotRunJoinThePassesInTheirPlace) {
    // A hidden from the start (never started), B running, C's component disabled: once shown and
    // enabled again, A and C run in attach order around B, once each, in every pass.
    GameObject* a = GameObject::Create("A");
    a->SetActive(false);
    a->AddComponent<Recorder>()->logFrames = true;
    GameObject* b = GameObject::Create("B");
    b->AddComponent<Recorder>()->logFrames = true;
    GameObject* c = GameObject::Create("C");
    Recorder* cr = c->AddComponent<Recorder>();
    cr->logFrames = true;
    // B and C start in this frame, while A stays hidden and has not even had its Awake. That
    // difference decides which callbacks each of them gets when it comes back.
    Frames(1);
    gEvents.clear();
    cr->setEnabled(false);
    Frames(2);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"C.OnDisable", "B.Update", "B.LateUpdate", "B.OnGUI", "B.Update",
                                                 "B.LateUpdate", "B.OnGUI"}));
    gEvents.clear();
    a->SetActive(true);
    cr->setEnabled(true);
    Frames(2);
    const std::vector<std::string> frame{"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate",
                                         "C.LateUpdate", "A.OnGUI", "B.OnGUI", "C.OnGUI"};
    // The first three entries come straight from the two calls above, before a frame runs. A.Start
    // follows in the first frame; C gets no second Start, because it had started before it was
    // disabled.
    std::vector<std::string> want{"A.Awake", "A.OnEnable", "C.OnEnable", "A.Start"};
    want.insert(want.end(), frame.begin(), frame.end());
    want.insert(want.end(), frame.begin(), frame.end());
    EXPECT_EQ(gEvents, want);
    // Hidden and shown again within one frame's gap: still once per pass.
    gEvents.clear();
    // A has already started, so the round trip adds one OnDisable and one OnEnable but no further
    // Awake or Start. A second listing in the passes would show up as a doubled A.Update.
    a->SetActive(false);
    a->SetActive(true);
    Frames(1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"A.OnDisable", "A.OnEnable", "A.Update", "B.Update", "C.Update",
                                                 "A.LateUpdate", "B.LateUpdate", "C.LateUpdate", "A.OnGUI", "B.OnGUI",
                                                 "C.OnGUI"}));
}

// Components that wait hidden or disabled are not looked at by each frame's starts, but once
// enabled they start as if they had waited in the list: before their first Update, in attach order
// with the others that start in that frame, and in the same frame when an earlier component's
// Start shows them.
TEST_F(RuntimeTest, ComponentsEnabledLateStartInAttachOrder) {
    struct Shower : Component {
        GameObject* target = nullptr;
        void Start() override {
            gEvents.push_back(gameObject()->name() + ".Start");
            // Activates the target while the runtime is in the middle of its starts. Whether the
            // target still starts in this frame depends on its place in attach order relative to
            // this component.
            target->SetActive(true);
        }
    };
    struct Case {
        const char* name;
        bool showerFirst;  // the Shower attached before the hidden component
        std::vector<std::string> frameOfShowing;
        std::vector<std::string> nextFrame;
    };
    // If the Shower was attached first, the hidden component's turn is still to come, and it
    // starts and updates in the same frame. If it was attached second, that turn has passed, so
    // both Start and Update wait for the next frame.
    const std::vector<Case> cases{
        {"shown by an earlier Start",
         true,
         {"Shower.Start", "Hidden.Awake", "Hidden.OnEnable", "Hidden.Start", "Hidden.Update"},
         {"Hidden.Update"}},
        {"shown by a later Start",
         false,
         {"Shower.Start", "Hidden.Awake", "Hidden.OnEnable"},
         {"Hidden.Start", "Hidden.Update"}},
    };
    for (const Case& k : cases) {
        // Each case runs on its own Runtime. The lists are compared exactly, so a leftover Hidden
        // object still updating from an earlier case would make the next one fail.
        Runtime own;
        gEvents.clear();
        GameObject* hidden = nullptr;
        const auto makeHidden = [&] {
            hidden = GameObject::Create("Hidden");
            hidden->SetActive(false);
            hidden->AddComponent<Recorder>()->logFrames = true;
        };
        if (!k.showerFirst) makeHidden();
        GameObject* shower = GameObject::Create("Shower");
        shower->SetActive(false);
        Shower* s = shower->AddComponent<Shower>();
        if (k.showerFirst) makeHidden();
        s->target = hidden;
        for (int i = 0; i < 3; ++i) own.Frame(1.0f / 30.0f);  // the starts drop both
        shower->SetActive(true);
        own.Frame(1.0f / 30.0f);
        // Drops the later passes, so that the expected lists hold just what this test is about:
        // activation, Start and the first Update.
        std::erase(gEvents, "Hidden.LateUpdate");
        std::erase(gEvents, "Hidden.OnGUI");
        EXPECT_EQ(gEvents, k.frameOfShowing) << k.name;
        gEvents.clear();
        own.Frame(1.0f / 30.0f);
        std::erase(gEvents, "Hidden.LateUpdate");
        std::erase(gEvents, "Hidden.OnGUI");
        EXPECT_EQ(gEvents, k.nextFrame) << k.name;
    }
    // Shown between frames, together with a component made later and one disabled first: all
    // three start in attach order in the next frame, each before its first Update.
    gEvents.clear();
    GameObject* a = GameObject::Create("A");
    a->SetActive(false);
    a->AddComponent<Recorder>()->logFrames = true;
    GameObject* b = GameObject::Create("B");
    Recorder* br = b->AddComponent<Recorder>();
    br->logFrames = true;
    // Disabled before any frame, so it has had Awake and OnEnable but no Start. The two frames
    // below must not start it.
    br->setEnabled(false);
    Frames(2);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"B.Awake", "B.OnEnable", "B.OnDisable"}));
    // B is enabled before A is shown, yet A must start first: attach order decides, not the order
    // of enabling.
    br->setEnabled(true);
    a->SetActive(true);
    GameObject::Create("C")->AddComponent<Recorder>()->logFrames = true;
    gEvents.clear();
    Frames(1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"A.Start", "B.Start", "C.Start", "A.Update", "B.Update", "C.Update",
                                                 "A.LateUpdate", "B.LateUpdate", "C.LateUpdate", "A.OnGUI", "B.OnGUI",
                                                 "C.OnGUI"}));
}

// A system's BeforeComponentGUI comes before each component's OnGUI, and once more after the last
// when other components draw nothing; a system without one beside it changes none of that.
TEST_F(RuntimeTest, SystemsResetTheGUIStateBeforeEachComponentsGUI) {
    struct Plain : RuntimeSystem {};
    struct Resetter : RuntimeSystem {
        void BeforeComponentGUI() override { gEvents.push_back("reset"); }
    };
    Plain plain;
    Resetter resetter;
    rt.AddSystem(&plain);
    rt.AddSystem(&resetter);
    GameObject::Create("A")->AddComponent<OnlyGUI>();
    GameObject::Create("B")->AddComponent<OnlyGUI>();
    GameObject::Create("C")->AddComponent<Silent>();
    for (int frame = 0; frame < 3; ++frame) {
        gEvents.clear();
        Frames(1);
        // One reset per drawing component, then a closing one for the Silent component, which
        // draws nothing. Had its turn gone unmarked, the list would end at B.OnGUI.
        EXPECT_EQ(gEvents, (std::vector<std::string>{"reset", "A.OnGUI", "reset", "B.OnGUI", "reset"})) << frame;
    }
    rt.RemoveSystem(&resetter);
    rt.RemoveSystem(&plain);
}

// A root's tree version moves with every change a walk of its subtree would meet (objects and
// components joining or leaving it, at any depth) and with nothing else.
TEST_F(RuntimeTest, TreeVersionMovesWithTheObjectsAndComponentsUnderIt) {
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid", root);
    GameObject* leaf = GameObject::Create("Leaf", mid);
    leaf->AddComponent<Silent>();
    GameObject* elsewhere = GameObject::Create("Elsewhere");
    struct Case {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    // The cases build on each other and must stay in this order: the third removes the component
    // added by the second, the fifth undoes the fourth, and the sixth destroys the object made by
    // the first.
    const std::vector<Case> cases{
        {"a grandchild made", [&] { GameObject::Create("New", mid); }, true},
        {"a component added deep down", [&] { leaf->AddComponent<OnlyGUI>(); }, true},
        {"a component removed deep down", [&] { Destroy(leaf->GetComponent<OnlyGUI>()); }, true},
        {"a child moved out", [&] { leaf->transform().SetParent(&elsewhere->transform()); }, true},
        {"and back", [&] { leaf->transform().SetParent(&mid->transform()); }, true},
        {"a grandchild destroyed", [&] { Destroy(GameObject::Find("Root/Mid/New")); }, true},
        {"moved, hidden, renamed",
         [&] {
             leaf->transform().setPosition({1, 2, 3});
             mid->SetActive(false);
             mid->SetActive(true);
             leaf->setName("Renamed");
         },
         false},
        {"a change under another root", [&] { GameObject::Create("Other", elsewhere)->AddComponent<Silent>(); }, false},
    };
    for (const Case& k : cases) {
        // Lets what the previous case left pending settle before the version is read, so that its
        // late effects are not blamed on this one.
        Frames(1);
        const uint64_t before = root->transform().treeVersion();
        k.change();
        // Destroy takes effect at the end of a frame, so the removal cases would see no change
        // without this. The check asks only whether the version differs, not by how much.
        Frames(1);
        EXPECT_EQ(root->transform().treeVersion() != before, k.moves) << k.what;
    }
}
