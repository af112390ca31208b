// The engine's main loop: owns the scene objects and runs one frame at a time on the main thread.
//
// A frame: systems' BeginFrame (input) -> Start for new components -> fixed steps (FixedUpdate,
// then the systems' FixedStep: physics and its callbacks) -> Update -> timed calls and routines ->
// LateUpdate -> systems' Render -> GUI pass (OnGUI between the systems' BeginGUI/EndGUI) ->
// removals due -> scene load requested during the frame.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"

namespace rc {

class Component;
class GameObject;

// An engine module that takes part in the frame (physics, input, renderer, audio, GUI).
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    virtual void BeginFrame(float /*unscaledDeltaTime*/) {}
    virtual void FixedStep(float /*fixedDeltaTime*/) {}
    virtual void Render() {}
    virtual void BeginGUI() {}
    // Before each component's OnGUI, so one component's GUI state cannot leak into the next. The
    // default only tells the runtime that the system has no use for it, so that it is not called
    // again (a dozen components draw each frame, times every system): an override never calls it.
    virtual void BeforeComponentGUI() { noComponentGUI_ = true; }
    virtual void EndGUI() {}
    virtual void EndFrame() {}
    // Just before an object's components get OnDestroy.
    virtual void OnObjectDestroyed(GameObject& /*obj*/) {}

private:
    friend class Runtime;
    bool noComponentGUI_ = false;  // the default BeforeComponentGUI ran
};

// Seconds one frame spent in each of its parts, for profiling tools (benchmarks, frame-time reports).
struct FramePhases {
    double input = 0;    // systems' BeginFrame
    double physics = 0;  // systems' FixedStep: the physics world and its contact callbacks
    double logic = 0;    // Start, FixedUpdate, Update, timed calls, routines, LateUpdate
    double render = 0;   // systems' Render
    double gui = 0;      // the GUI pass: OnGUI between the systems' BeginGUI and EndGUI
    double end = 0;      // removals, scene changes, systems' EndFrame, deferred work
    double total() const { return input + physics + logic + render + gui + end; }
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime that static entry points (GameObject::Find, SceneManager, Destroy) act on:
    // the most recently created one still alive.
    static Runtime* Current();

    // Runs one frame that took `unscaledDeltaTime` seconds of real time.
    void Frame(float unscaledDeltaTime);
    int frameCount() const { return frameCount_; }
    // While set, each frame overwrites *out with its own phases. Unset (the default), a frame
    // reads no clock at all, so the game pays nothing for it.
    void SetPhaseTimes(FramePhases* out) { phases_ = out; }

    // Systems are called in the order added; the runtime does not own them, and they must outlive
    // it (its destructor reports every object it removes to them).
    void AddSystem(RuntimeSystem* s);
    void RemoveSystem(RuntimeSystem* s);

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);

    // While a batch is open, Awake/OnEnable of new components wait until it closes, so that a
    // whole scene or template exists before any of its components looks for another.
    void BeginBatch();
    void EndBatch();

    // Immediately removes an object and its children (OnDisable, OnDestroy, then gone).
    void DestroyImmediate(GameObject* obj);
    void DestroyDelayed(GameObject* obj, float delay);
    void RequestDestroy(GameObject* obj);
    void RequestDestroy(Component* c);

    // Application events, delivered to every component of every active object.
    void ApplicationPause(bool paused);
    void ApplicationFocus(bool focused);
    void ApplicationQuit();

    // Scenes. `activeScene` is the handle new objects get; 0 is the persistent scene.
    int activeScene() const { return activeScene_; }
    // Destroys every object not kept across loads and opens a new, empty active scene.
    int UnloadActiveScene();
    // Run at the end of the frame (after removals).
    void Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

    // Every live object, children included, in creation order.
    const std::vector<GameObject*>& objects() const { return objects_; }
    // The live objects named `name`, in creation order (GameObject::Find's candidates). Valid
    // until the next object is made, removed or renamed.
    const std::vector<GameObject*>& ObjectsNamed(std::string_view name);
    size_t componentCount() const { return behaviours_.size(); }
    template <class F>
    void ForEachComponent(F&& f) const {
        for (Component* c : behaviours_) f(*c);
    }

    // Scheduling for components (used by Component::Invoke / StartCoroutine).
    void AddInvoke(Component* owner, std::function<void()> fn, float delay, float repeat);
    void CancelInvokes(Component* owner);
    bool HasInvokes(const Component* owner) const;
    // Pending timed calls and running routines, for soak checks.
    size_t invokeCount() const { return invokes_.size(); }
    size_t routineCount() const { return routines_.size(); }
    void AddRoutine(Component* owner, Routine r);
    void StopRoutines(Component* owner);

    // Internal hooks for GameObject/Component.
    void Register(GameObject* obj, GameObject* parent);
    void ComponentAttached(Component* c);
    void ActivateComponent(Component* c);    // Awake (once) and OnEnable if enabled
    void DeactivateComponent(Component* c);  // OnDisable if OnEnable ran
    bool inBatch() const { return batchDepth_ > 0; }
    void NoteUnusedCallback() { unusedNoted_ = true; }

private:
    struct InvokeEntry {
        Component* owner;
        Ref<Component> alive;
        std::function<void()> fn;
        double due;
        float repeat;
        uint64_t seq;
        bool cancelled = false;
    };
    struct RoutineEntry {
        Component* owner;
        Ref<Component> alive;
        Routine::Handle handle;
        bool dead = false;
    };

    void RunStarts();
    void RunFixedSteps();
    void DropUnused();
    void ForgetComponent(Component* c);
    template <class Pred>
    void ForgetComponentsIf(Pred pred);
    void RunInvokes();
    void RunRoutines();
    void Arm(RoutineEntry& e);
    void Sweep();
    void DestroyTree(GameObject* obj);
    void Unlink(GameObject* obj);
    // Brackets the removal of many objects: Unlink leaves the lists to EndRemoval.
    void BeginRemoval();
    void EndRemoval();
    int removalDepth_ = 0;
    bool unlinkedPending_ = false;
    // Adds the time since the previous lap to `field` of the frame's sink (only called while there is one).
    void Lap(double FramePhases::*field);
    // The systems' BeforeComponentGUI, skipping those that have none.
    void BeforeComponentGUI();

    std::vector<std::unique_ptr<GameObject>> owned_;
    std::vector<GameObject*> objects_;  // creation order
    // objects_ by name, each list in creation order; rebuilt from objects_ after any rename.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> byName_;
    uint64_t byNameEpoch_ = ~uint64_t{0};  // Object::nameEpoch() it was built at; other: not built
    void IndexName(GameObject* obj);
    void UnindexName(GameObject* obj);
    std::vector<Component*> behaviours_;
    // Subsequences of behaviours_, in its order, for the per-frame passes, so that a frame does not
    // visit the thousands of components that never start or have nothing to do each frame:
    // components leave `starting_` once started and the others once their default callback ran.
    // A component a pass finds unable to run (hidden scenery, mostly) leaves that pass too, and
    // comes back in its place before the next pass once it is started and enabled again.
    std::vector<Component*> starting_, fixedUpdaters_, updaters_, lateUpdaters_, guiDrawers_;
    bool unusedNoted_ = false;
    uint64_t nextOrder_ = 0;
    std::vector<Component*> runnableAgain_;  // parked components that can run again
    std::vector<Component*> relistScratch_;
    void NoteRunnable(Component* c);
    void Relist();
    // A component that cannot start yet (disabled, or on an inactive object) leaves `starting_`
    // too, so that each frame does not look at the hundreds that wait hidden all game long; it
    // comes back in its place once enabled: at once when the starts underway have yet to reach
    // its place, else before the next frame's starts.
    std::vector<Component*> startableAgain_;
    static constexpr uint64_t kNotStarting = ~uint64_t{0};
    uint64_t startingOrder_ = kNotStarting;  // attach order of the component whose Start runs now
    void NoteStartable(Component* c);
    void RelistStarters();
    static bool ByOrder(const Component* a, const Component* b);  // attach order
    // Merges `more` (in attach order) into `list` (in attach order).
    static void MergeInOrder(std::vector<Component*>& list, const std::vector<Component*>& more);
    // Runs `call` on each runnable component of `list` (one of the passes, `bit` its kNo* bit);
    // parks the others.
    template <class Call>
    void Pass(std::vector<Component*>& list, uint8_t bit, Call call);
    std::vector<Component*> pendingAwake_;
    std::vector<RuntimeSystem*> systems_;
    std::vector<InvokeEntry> invokes_;
    std::vector<RoutineEntry> routines_;
    struct DelayedDestroy {
        Ref<GameObject> obj;
        double due;
    };
    std::vector<DelayedDestroy> delayed_;
    std::vector<std::function<void()>> deferred_;
    bool sweepNeeded_ = false;
    int batchDepth_ = 0;
    int frameCount_ = 0;
    int activeScene_ = 1;
    int nextScene_ = 2;
    uint64_t invokeSeq_ = 0;
    double fixedAccumulator_ = 0;
    Runtime* previous_ = nullptr;
    FramePhases* phases_ = nullptr;
    FramePhases* framePhases_ = nullptr;  // phases_ as the current frame started
    std::chrono::steady_clock::time_point lapStart_{};
};

}  // namespace rc
