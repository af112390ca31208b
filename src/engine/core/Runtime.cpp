/*
 * Owns the objects it creates and drives their components through each frame: starts, fixed steps,
 * updates, timed calls, routines, late updates, drawing and GUI, then removal and scene work.
 * Components sit in one list per callback, sorted by order_; one that cannot run is parked out of
 * a list with a bit in parked_ and merged back in order once it can. Destroy requests normally
 * only set marks, and the sweep near the end of the frame does the removal. Callbacks may add or
 * destroy things, which is why many loops use indices and many changes are marked first and
 * compacted later.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace rc {

namespace {
Runtime* gCurrent = nullptr;
}

// Runtimes nest: the new one becomes current and remembers the one before it, which the destructor
// puts back if this one is still current.
Runtime::Runtime() : previous_(gCurrent) { gCurrent = this; }

Runtime::~Runtime() {
    // Tear down like a quit: every object gets OnDisable/OnDestroy while the others still exist.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    invokes_.clear();
    // Handles rather than raw pointers, because one root's OnDestroy may destroy another root; a
    // handle to it then tests false and is skipped.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* o : objects_)
        if (!o->transform().parent()) roots.emplace_back(o);
    BeginRemoval();
    for (auto& o : roots)
        if (o) DestroyTree(o.get());
    EndRemoval();
    // The callbacks above may have started new routines. Their coroutine frames must go before
    // owned_ frees the components they belong to.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    owned_.clear();
    if (gCurrent == this) gCurrent = previous_;
}

Runtime* Runtime::Current() { return gCurrent; }

// Systems are held by raw pointer and not owned. They are called in the order added, except for
// EndGUI, which runs backwards; null and repeated pointers are ignored.
void Runtime::AddSystem(RuntimeSystem* s) {
    if (s && std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Runtime::RemoveSystem(RuntimeSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

GameObject* Runtime::CreateObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = obj.get();
    owned_.push_back(std::move(obj));
    Register(raw, parent);
    return raw;
}

void Runtime::Register(GameObject* obj, GameObject* parent) {
    obj->runtime_ = this;
    // A child joins its parent's scene even when another scene is active, so it is grouped with
    // that tree.
    obj->scene_ = parent ? parent->scene_ : activeScene_;
    objects_.push_back(obj);
    IndexName(obj);
    if (parent) obj->transform().SetParent(&parent->transform(), false);
}

// The index is kept up to date only while byNameEpoch_ matches the global rename counter. After a
// rename, an object may sit under its old name, so nothing is patched until ObjectsNamed rebuilds
// the whole index.
void Runtime::IndexName(GameObject* obj) {
    if (byNameEpoch_ != Object::nameEpoch()) return;  // rebuilt when next asked
    auto it = byName_.find(std::string_view(obj->name()));
    if (it == byName_.end()) it = byName_.emplace(obj->name(), std::vector<GameObject*>{}).first;
    it->second.push_back(obj);
}

void Runtime::UnindexName(GameObject* obj) {
    if (byNameEpoch_ != Object::nameEpoch()) return;
    auto it = byName_.find(std::string_view(obj->name()));
    if (it == byName_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), obj), v.end());
}

// Returns a reference to the live list, which changes as objects come and go; copy it before
// running anything that may create, rename or destroy objects.
const std::vector<GameObject*>& Runtime::ObjectsNamed(std::string_view name) {
    if (byNameEpoch_ != Object::nameEpoch()) {
        for (auto& [n, list] : byName_) list.clear();  // keeps the lists' buffers
        // Must be set before the loop, since IndexName returns at once while the epochs differ and
        // the index would stay empty.
        byNameEpoch_ = Object::nameEpoch();
        for (GameObject* o : objects_) IndexName(o);
    }
    static const std::vector<GameObject*> kNone;
    const auto it = byName_.find(name);
    return it == byName_.end() ? kNone : it->second;
}

void Runtime::BeginBatch() { ++batchDepth_; }

// Batches nest, and only the outermost end wakes components, in the order they were attached. One
// on an inactive object is skipped with awoken_ still false, so a later ActivateComponent call
// runs its Awake.
void Runtime::EndBatch() {
    assert(batchDepth_ > 0);
    if (--batchDepth_ > 0) return;
    // Awake may create more objects (outside the batch now): take the list as it stands.
    std::vector<Component*> pending;
    pending.swap(pendingAwake_);
    for (Component* c : pending)
        if (!c->destroyPending_ && c->gameObject_->activeInHierarchy()) ActivateComponent(c);
}

void Runtime::ComponentAttached(Component* c) {
    // The order number is unique and rising, so appending keeps the lists sorted; the merges and
    // the early stop in RunStarts rely on that.
    c->order_ = nextOrder_++;
    behaviours_.push_back(c);
    // Room for every component to rejoin the passes at once, taken while loading rather than
    // in the frame where much of the scene comes back into view.
    if (runnableAgain_.capacity() < behaviours_.capacity()) {
        runnableAgain_.reserve(behaviours_.capacity());
        relistScratch_.reserve(behaviours_.capacity());
        startableAgain_.reserve(behaviours_.capacity());
    }
    // Joins all the callback lists at first. Pass parks it in those where it cannot run yet, and
    // DropUnused takes it out of those whose bit is set in unused_.
    for (auto* list : {&starting_, &fixedUpdaters_, &updaters_, &lateUpdaters_, &guiDrawers_}) list->push_back(c);
    if (batchDepth_ > 0) pendingAwake_.push_back(c);
    else if (c->gameObject_->activeInHierarchy()) ActivateComponent(c);
}

// Runs Awake once in a component's life, then OnEnable once per activation. Each flag is set
// before its callback, so a call back into this method does not repeat it.
void Runtime::ActivateComponent(Component* c) {
    if (batchDepth_ > 0 && !c->awoken_) return;  // EndBatch will get to it
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        // Awake may have destroyed the component or switched its object off, in which case
        // OnEnable must not follow.
        if (c->destroyPending_ || !c->gameObject_->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
        if (c->started_) NoteRunnable(c);
        else NoteStartable(c);
    }
}

bool Runtime::ByOrder(const Component* a, const Component* b) { return a->order_ < b->order_; }

// Brings back a component that RunStarts dropped because it was not enabled. With the component of
// order 7 in its Start, enabling order 9 inserts it further along the list and it starts this
// frame; enabling order 4 comes too late and queues it for the next frame.
void Runtime::NoteStartable(Component* c) {
    if (!(c->parked_ & Component::kNoStart)) return;
    c->parked_ = static_cast<uint8_t>(c->parked_ & ~Component::kNoStart);
    if (startingOrder_ != kNotStarting && startingOrder_ < c->order_) {
        // Its place is still ahead of the starts underway: they get to it in this frame, as they
        // would had it never left.
        starting_.insert(std::upper_bound(starting_.begin(), starting_.end(), c, ByOrder), c);
        return;
    }
    // If the component was parked earlier in the same RunStarts it is still in starting_. This bit
    // makes the erase there remove it, so that the later merge does not list it twice.
    c->parked_ |= Component::kStartQueued;
    startableAgain_.push_back(c);
}

void Runtime::RelistStarters() {
    if (startableAgain_.empty()) return;
    // The queue is in the order of enabling, while the merge needs both inputs sorted by order_.
    std::sort(startableAgain_.begin(), startableAgain_.end(), ByOrder);
    for (Component* c : startableAgain_) c->parked_ = static_cast<uint8_t>(c->parked_ & ~Component::kStartQueued);
    MergeInOrder(starting_, startableAgain_);
    startableAgain_.clear();
}

// Both inputs must be sorted. Merging {2, 5} into {1, 4, 6} grows the list to five and writes 6,
// 5, 4, 2 from the back; 1 is already in place, so the loop stops when more runs out. The write
// position stays ahead of the unread entries because it equals i + j.
void Runtime::MergeInOrder(std::vector<Component*>& list, const std::vector<Component*>& more) {
    // From the back into the grown list: no scratch buffer (std::inplace_merge would take one
    // from the heap).
    size_t i = list.size(), j = more.size();
    list.resize(i + j);
    for (size_t w = list.size(); j > 0;) {
        if (i > 0 && list[i - 1]->order_ > more[j - 1]->order_) list[--w] = list[--i];
        else list[--w] = more[--j];
    }
}

// Queues the component only if it is parked out of a list it still uses; kQueued keeps it from
// being queued twice. The parked bits stay set until Relist puts it back.
void Runtime::NoteRunnable(Component* c) {
    if ((c->parked_ & ~c->unused_ & 0x0f) == 0 || (c->parked_ & Component::kQueued)) return;
    c->parked_ |= Component::kQueued;
    runnableAgain_.push_back(c);
}

// Returns queued components to the four lists at their order_ positions, so a spell of being
// disabled does not change the running order. One disabled again in the meantime is relisted all
// the same, and Pass simply parks it again.
void Runtime::Relist() {
    if (runnableAgain_.empty()) return;
    std::sort(runnableAgain_.begin(), runnableAgain_.end(), ByOrder);
    auto relist = [this](std::vector<Component*>& list, uint8_t bit) {
        relistScratch_.clear();
        // Only lists whose bit is set lost the component; adding it to another would run its
        // callback twice per pass.
        for (Component* c : runnableAgain_)
            if ((c->parked_ & bit) && !(c->unused_ & bit)) {
                c->parked_ = static_cast<uint8_t>(c->parked_ & ~bit);
                relistScratch_.push_back(c);
            }
        MergeInOrder(list, relistScratch_);
    };
    relist(fixedUpdaters_, Component::kNoFixedUpdate);
    relist(updaters_, Component::kNoUpdate);
    relist(lateUpdaters_, Component::kNoLateUpdate);
    relist(guiDrawers_, Component::kNoOnGUI);
    for (Component* c : runnableAgain_) c->parked_ = static_cast<uint8_t>(c->parked_ & ~Component::kQueued);
    runnableAgain_.clear();
}

// Calls back the components that are started, enabled and not marked for destruction, and parks
// the others so that later passes do not visit them. Relisting first lets a component enabled
// earlier in the frame take part in this pass.
template <class Call>
void Runtime::Pass(std::vector<Component*>& list, uint8_t bit, Call call) {
    Relist();
    bool parked = false;
    // Components added during the pass wait for the next one.
    for (size_t i = 0, n = list.size(); i < n && i < list.size(); ++i) {
        Component* c = list[i];
        if (c->started_ && c->enabledCalled_ && !c->destroyPending_) {
            call(c);
        } else if (!(c->parked_ & bit)) {
            c->parked_ |= bit;
            parked = true;
        }
    }
    // A component parked above and enabled again later in the same pass still has its bit set, so
    // it leaves here and returns through Relist without being listed twice.
    if (parked)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [bit](const Component* c) { return (c->parked_ & bit) != 0; }),
                   list.end());
}

void Runtime::DeactivateComponent(Component* c) {
    // OnDisable runs only to match an earlier OnEnable. Clearing the flag first keeps a nested
    // call from running it again.
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
}

// --- the frame -------------------------------------------------------------------------------

void Runtime::Frame(float unscaledDeltaTime) {
    unscaledDeltaTime = std::max(0.0f, unscaledDeltaTime);
    ++frameCount_;
    Time::frameCount = frameCount_;
    Time::unscaledDeltaTime = unscaledDeltaTime;
    Time::unscaledTimeD += unscaledDeltaTime;
    Time::unscaledTime = static_cast<float>(Time::unscaledTimeD);
    Time::realtimeSinceStartup = Time::unscaledTime;
    // The cap applies before the scale: with a 0.5 s frame, a maximum of 0.1 and a time scale of
    // 2, dt is 0.2 while unscaled time moves on by the full 0.5. A negative scale counts as zero,
    // so scaled time never runs backwards.
    float dt = std::min(unscaledDeltaTime, Time::maximumDeltaTime) * std::max(0.0f, Time::timeScale);
    Time::deltaTime = dt;
    // Time adds up in a double and is published as a float, so small steps are not lost in long
    // runs.
    Time::timeD += dt;
    Time::time = static_cast<float>(Time::timeD);
    Time::timeSinceLevelLoad += dt;
    fixedAccumulator_ += dt;

    // Taken once, so that a sink set or cleared during the frame takes effect from the next one.
    FramePhases* const phases = framePhases_ = phases_;
    if (phases) {
        *phases = {};
        lapStart_ = std::chrono::steady_clock::now();
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->BeginFrame(unscaledDeltaTime);
    if (phases) Lap(&FramePhases::input);
    RunStarts();
    RunFixedSteps();
    // The fixed steps leave the fixed step length in deltaTime; Update needs the frame's own value
    // back.
    Time::deltaTime = dt;

    Pass(updaters_, Component::kNoUpdate, [](Component* c) { c->Update(); });
    DropUnused();
    RunInvokes();
    RunRoutines();
    Pass(lateUpdaters_, Component::kNoLateUpdate, [](Component* c) { c->LateUpdate(); });
    DropUnused();
    if (phases) Lap(&FramePhases::logic);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
    if (phases) Lap(&FramePhases::render);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->BeginGUI();
    Pass(guiDrawers_, Component::kNoOnGUI, [this](Component* c) {
        BeforeComponentGUI();
        c->OnGUI();
    });
    // Components without a GUI of their own still left the GUI state reset behind them.
    if (guiDrawers_.size() < behaviours_.size()) BeforeComponentGUI();
    DropUnused();
    // Reverse of the BeginGUI order, so that the systems' GUI sections nest.
    for (size_t i = systems_.size(); i-- > 0;) systems_[i]->EndGUI();
    if (phases) Lap(&FramePhases::gui);

    // Runs before the sweep, so an object that falls due now is removed in this same frame. After
    // an erase the index stays put, because the next entry has moved into its place.
    for (size_t i = 0; i < delayed_.size();) {
        if (!delayed_[i].obj) {
            delayed_.erase(delayed_.begin() + static_cast<long>(i));
        } else if (delayed_[i].due <= Time::timeD) {
            RequestDestroy(delayed_[i].obj.get());
            delayed_.erase(delayed_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    Sweep();
    SceneManager::Tick();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndFrame();
    // Deferred work (scene loads) may queue more deferred work for the next frame.
    std::vector<std::function<void()>> deferred;
    deferred.swap(deferred_);
    for (auto& fn : deferred) fn();
    if (phases) Lap(&FramePhases::end);
}

void Runtime::BeforeComponentGUI() {
    for (size_t k = 0; k < systems_.size(); ++k)
        if (!systems_[k]->noComponentGUI_) systems_[k]->BeforeComponentGUI();
}

// Adds the time since the last lap to one phase and restarts the clock, so a phase met several
// times in a frame, such as logic between physics steps, sums up. Callers check first that
// framePhases_ is set.
void Runtime::Lap(double FramePhases::*field) {
    const auto now = std::chrono::steady_clock::now();
    framePhases_->*field += std::chrono::duration<double>(now - lapStart_).count();
    lapStart_ = now;
}

void Runtime::RunStarts() {
    RelistStarters();
    bool done = false;
    // Components added during the starts wait for the next frame's.
    const uint64_t orderEnd = nextOrder_;
    for (size_t i = 0; i < starting_.size() && starting_[i]->order_ < orderEnd; ++i) {
        Component* c = starting_[i];
        // A component that is not enabled leaves the list instead of being checked each frame;
        // NoteStartable brings it back when it is enabled.
        if (!c->enabledCalled_) {
            c->parked_ |= Component::kNoStart;
            done = true;
        } else if (!c->started_ && !c->destroyPending_) {
            c->started_ = true;
            done = true;
            // Tells NoteStartable how far the starts have got, so it can choose between this frame
            // and the next.
            startingOrder_ = c->order_;
            c->Start();
            startingOrder_ = kNotStarting;
            // Passes that ran before Start may have parked the component, so it has to be queued
            // to rejoin them. If Start disabled it, ActivateComponent does this when it is enabled
            // again.
            if (c->enabledCalled_) NoteRunnable(c);
        }
    }
    if (!done) return;
    // Out go the started ones and the ones that wait elsewhere (dropped, or queued to come back).
    constexpr uint8_t kAway = Component::kNoStart | Component::kStartQueued;
    starting_.erase(std::remove_if(starting_.begin(), starting_.end(),
                                   [](const Component* c) { return c->started_ || (c->parked_ & kAway); }),
                    starting_.end());
}

// Called after a pass rather than within it, since erasing would shift the entries the pass is
// indexing. The flag makes the usual case a single test.
void Runtime::DropUnused() {
    if (!unusedNoted_) return;
    unusedNoted_ = false;
    auto drop = [](std::vector<Component*>& list, uint8_t bit) {
        list.erase(std::remove_if(list.begin(), list.end(), [bit](const Component* c) { return (c->unused_ & bit) != 0; }),
                   list.end());
    };
    drop(fixedUpdaters_, Component::kNoFixedUpdate);
    drop(updaters_, Component::kNoUpdate);
    drop(lateUpdaters_, Component::kNoLateUpdate);
    drop(guiDrawers_, Component::kNoOnGUI);
}

void Runtime::ForgetComponent(Component* c) {
    ForgetComponentsIf([c](const Component* x) { return x == c; });
}

// These lists hold raw pointers, so a component must leave them before it is freed. The predicate
// may read the component, which therefore still has to exist at this point.
template <class Pred>
void Runtime::ForgetComponentsIf(Pred pred) {
    for (auto* list : {&behaviours_, &pendingAwake_, &starting_, &fixedUpdaters_, &updaters_, &lateUpdaters_,
                       &guiDrawers_, &runnableAgain_, &startableAgain_})
        list->erase(std::remove_if(list->begin(), list->end(), pred), list->end());
}

// Uses up the accumulated time in whole steps: with a step of 0.02 and 0.05 accumulated, two steps
// run and 0.01 stays for the next frame. The 1e-9 tolerance lets a sum that rounding left just
// short of a step still count as one.
void Runtime::RunFixedSteps() {
    const double step = Time::fixedDeltaTime;
    // A zero step would never drain the accumulator, and the loop below would not end.
    if (step <= 0) return;
    Time::inFixedTimeStep = true;
    Time::deltaTime = Time::fixedDeltaTime;
    // The accumulator only holds clamped, scaled time, so catch-up is bounded by maximumDeltaTime.
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        Time::fixedTime += Time::fixedDeltaTime;
        // Components go before the systems' FixedStep, so each system step sees what FixedUpdate
        // has just set.
        Pass(fixedUpdaters_, Component::kNoFixedUpdate, [](Component* c) { c->FixedUpdate(); });
        DropUnused();
        if (framePhases_) Lap(&FramePhases::logic);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(Time::fixedDeltaTime);
        if (framePhases_) Lap(&FramePhases::physics);
    }
    Time::inFixedTimeStep = false;
}

// --- timed calls and routines ----------------------------------------------------------------

void Runtime::AddInvoke(Component* owner, std::function<void()> fn, float delay, float repeat) {
    // Due times are in scaled time, so a time scale of zero holds the calls back. The raw owner
    // pointer serves for matching, the Ref for telling whether the owner still exists.
    invokes_.push_back({owner, Ref<Component>(owner), std::move(fn), Time::timeD + std::max(0.0f, delay), repeat, invokeSeq_++});
}

// Only marks the entries: this may be called from inside a timed call, while RunInvokes still
// relies on their indices. RunInvokes erases them at its end.
void Runtime::CancelInvokes(Component* owner) {
    for (auto& e : invokes_)
        if (e.owner == owner) e.cancelled = true;
}

bool Runtime::HasInvokes(const Component* owner) const {
    for (auto& e : invokes_)
        if (e.owner == owner && !e.cancelled) return true;
    return false;
}

void Runtime::RunInvokes() {
    // Due calls run in due order (then in the order they were made). A call made by a call runs
    // no earlier than the next frame, even with a zero delay.
    const uint64_t seqLimit = invokeSeq_;
    // Searches for the earliest due entry afresh each round, because the call just made may have
    // added or cancelled others.
    for (;;) {
        InvokeEntry* next = nullptr;
        for (auto& e : invokes_) {
            if (e.cancelled || e.seq >= seqLimit || e.due > Time::timeD) continue;
            if (!next || e.due < next->due || (e.due == next->due && e.seq < next->seq)) next = &e;
        }
        if (!next) break;
        // The handle is tested first, since the raw owner pointer may be read only while the owner
        // exists.
        if (!next->alive || next->owner->destroyPending_) {
            next->cancelled = true;
            continue;
        }
        // Moved out, not copied (a copy of a call with captures allocates): the entry may move
        // while fn runs, as fn may add calls, but it keeps its index until the erase below.
        const size_t at = static_cast<size_t>(next - invokes_.data());
        std::function<void()> fn = std::move(next->fn);
        const bool repeats = next->repeat > 0;
        if (repeats) {
            // The new sequence number is past seqLimit, so a repeating call runs at most once a
            // frame. One due at 1.0 and repeating every 0.5 that first runs at 2.2 is next due at
            // 1.5, and catches up by one call in each following frame.
            next->due += next->repeat;
            next->seq = invokeSeq_++;
        } else {
            next->cancelled = true;
        }
        fn();
        if (repeats) invokes_[at].fn = std::move(fn);
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return e.cancelled; }),
                   invokes_.end());
}

void Runtime::AddRoutine(Component* owner, Routine r) {
    // The entry takes over the coroutine handle, which from here on has to be destroyed
    // explicitly.
    RoutineEntry e{owner, Ref<Component>(owner), r.release()};
    Arm(e);
    routines_.push_back(std::move(e));
}

// Turns a wait's duration into a deadline once, when the wait begins. Seconds follows scaled time
// and RealSeconds unscaled time; the other kinds need no deadline.
void Runtime::Arm(RoutineEntry& e) {
    WaitState& w = e.handle.promise().wait;
    if (w.kind == WaitKind::Seconds) w.deadline = Time::timeD + w.duration;
    else if (w.kind == WaitKind::RealSeconds) w.deadline = Time::unscaledTimeD + w.duration;
}

void Runtime::StopRoutines(Component* owner) {
    // Marked, not destroyed: a routine may stop its own owner's routines, and destroying a
    // coroutine while it is running is undefined behaviour.
    for (auto& e : routines_)
        if (e.owner == owner) e.dead = true;
}

void Runtime::RunRoutines() {
    // The count is taken up front, so routines started by a resumed one wait for the next frame.
    for (size_t i = 0, n = routines_.size(); i < n; ++i) {
        RoutineEntry* e = &routines_[i];
        if (e->dead || !e->alive || e->owner->destroyPending_) {
            e->dead = true;
            continue;
        }
        WaitState& w = e->handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case WaitKind::None:
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::Seconds: ready = Time::timeD + 1e-9 >= w.deadline; break;
            case WaitKind::RealSeconds: ready = Time::unscaledTimeD + 1e-9 >= w.deadline; break;
            case WaitKind::Until: ready = !w.until || w.until(); break;
        }
        if (!ready) continue;
        // The finished wait is cleared before resuming, because the body sets its next wait in
        // this same state, and clearing afterwards would wipe that out.
        w.kind = WaitKind::None;
        w.until = nullptr;
        Routine::Handle h = e->handle;
        h.resume();  // may start routines: routines_ can reallocate
        // The old pointer may refer to freed storage after a reallocation, so the entry is looked
        // up again by index.
        e = &routines_[i];
        if (h.done()) e->dead = true;
        else Arm(*e);
    }
    // Coroutine frames are destroyed only here, after the loop has finished resuming them.
    for (auto& e : routines_)
        if (e.dead && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                    routines_.end());
}

// --- removal ---------------------------------------------------------------------------------

void Runtime::RequestDestroy(GameObject* obj) {
    // Marks the whole subtree, but only the objects and not their components, so those still get
    // their callbacks until the sweep. An object already marked is skipped.
    if (!obj || obj->destroyPending_) return;
    std::vector<Transform*> stack{&obj->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->destroyPending_ = true;
        for (Transform* c : t->children()) stack.push_back(c);
    }
    sweepNeeded_ = true;
}

void Runtime::RequestDestroy(Component* c) {
    if (!c || c->destroyPending_) return;
    // Passes, starts, timed calls and routines test this mark, so the component gets no more of
    // them even before the sweep removes it.
    c->destroyPending_ = true;
    sweepNeeded_ = true;
}

void Runtime::DestroyDelayed(GameObject* obj, float delay) { delayed_.push_back({Ref<GameObject>(obj), Time::timeD + delay}); }

void Runtime::DestroyImmediate(GameObject* obj) {
    if (!obj || !obj->alive()) return;
    // Marks the subtree first, so that callbacks see all of it as going. The sweep requested here
    // later finds these objects already gone.
    RequestDestroy(obj);
    DestroyTree(obj);
}

void Runtime::DestroyTree(GameObject* obj) {
    // Children first go down with their parent; callbacks see the tree still linked.
    for (Transform* c : std::vector<Transform*>(obj->transform().children())) DestroyTree(c->gameObject());
    obj->destroyPending_ = true;
    for (RuntimeSystem* s : systems_) s->OnObjectDestroyed(*obj);
    for (size_t i = 0; i < obj->components_.size(); ++i) {
        Component* c = obj->components_[i].get();
        c->destroyPending_ = true;
        DeactivateComponent(c);
        // A component that never had Awake gets no OnDestroy.
        if (c->awoken_) c->OnDestroy();
    }
    // A second loop, so that handles between components of this object still work during all the
    // OnDestroy calls above and read as null only afterwards.
    for (auto& c : obj->components_) {
        StopRoutines(c.get());
        CancelInvokes(c.get());
        c->life()->alive = false;
    }
    Unlink(obj);
}

void Runtime::Unlink(GameObject* obj) {
    if (Transform* p = obj->transform().parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &obj->transform()), sib.end());
        p->TreeChanged();
        obj->transform().parent_ = nullptr;
        ++Transform::scaleEpoch_;
    }
    // From here on handles to the object read as null, though its memory stays until owned_ lets
    // go of it.
    obj->life()->alive = false;
    UnindexName(obj);
    // Within a removal of many objects the lists are compacted once at its end: one pass over
    // each instead of one per object.
    if (removalDepth_ > 0) {
        unlinkedPending_ = true;
        return;
    }
    // The predicate reads each component's gameObject_, so this has to come before owned_ frees
    // the object and its components.
    ForgetComponentsIf([obj](const Component* c) { return c->gameObject_ == obj; });
    objects_.erase(std::remove(objects_.begin(), objects_.end(), obj), objects_.end());
    // Routines of the object's components may still sit in routines_ (marked dead); their frames
    // are destroyed in RunRoutines or the destructor, before owned_ frees the object.
    for (auto& r : routines_)
        if (r.dead && r.handle && r.owner->gameObject_ == obj) {
            r.handle.destroy();
            r.handle = {};
        }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                    routines_.end());
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [obj](const auto& p) { return p.get() == obj; }),
                 owned_.end());
}

void Runtime::BeginRemoval() { ++removalDepth_; }

// Only the outermost call compacts. The order matters as in Unlink: the lists and routines are
// filtered by reading the dead objects, and freeing those through owned_ comes last.
void Runtime::EndRemoval() {
    assert(removalDepth_ > 0);
    if (--removalDepth_ > 0 || !unlinkedPending_) return;
    unlinkedPending_ = false;
    // Unlinked objects are the ones no longer alive that are still owned here.
    ForgetComponentsIf([](const Component* c) { return !c->gameObject_->alive(); });
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const GameObject* o) { return !o->alive(); }),
                   objects_.end());
    for (auto& r : routines_)
        if (r.dead && r.handle && !r.owner->gameObject_->alive()) {
            r.handle.destroy();
            r.handle = {};
        }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                    routines_.end());
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](const auto& p) { return !p->alive(); }), owned_.end());
}

void Runtime::Sweep() {
    if (!sweepNeeded_) return;
    // Cleared before any callback runs, so a destroy request made by OnDisable or OnDestroy sets
    // it again and leads to another sweep at the end.
    sweepNeeded_ = false;
    // Whole objects first (roots of the marked subtrees), then lone components.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* o : objects_) {
        Transform* p = o->transform().parent();
        // Takes only the topmost marked objects: when a parent and its child are both marked, the
        // parent alone is listed, and DestroyTree reaches the child through it.
        if (o->destroyPending_ && (!p || !p->gameObject()->destroyPending_)) roots.emplace_back(o);
    }
    BeginRemoval();
    for (auto& o : roots)
        if (o) DestroyTree(o.get());
    EndRemoval();
    for (size_t oi = 0; oi < objects_.size(); ++oi) {
        GameObject* o = objects_[oi];
        auto& comps = o->components_;
        for (size_t i = 0; i < comps.size();) {
            Component* c = comps[i].get();
            if (!c->destroyPending_) {
                ++i;
                continue;
            }
            DeactivateComponent(c);
            if (c->awoken_) c->OnDestroy();
            StopRoutines(c);
            CancelInvokes(c);
            ForgetComponent(c);
            // Coroutine frames are destroyed before the erase below frees the component they may
            // refer to.
            for (auto& r : routines_)
                if (r.owner == c && r.handle) {
                    r.handle.destroy();
                    r.handle = {};
                }
            routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                            routines_.end());
            comps.erase(comps.begin() + static_cast<long>(i));
            o->transform().TreeChanged();
        }
    }
    if (sweepNeeded_) Sweep();  // OnDestroy destroyed more
}

// --- application events and scenes -----------------------------------------------------------

void Runtime::ApplicationPause(bool paused) {
    // Indexed, because a callback may add components and reallocate the list. Components that are
    // not currently enabled are not told.
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->enabledCalled_ && !behaviours_[i]->destroyPending_) behaviours_[i]->OnApplicationPause(paused);
}

void Runtime::ApplicationFocus(bool focused) {
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->enabledCalled_ && !behaviours_[i]->destroyPending_) behaviours_[i]->OnApplicationFocus(focused);
}

void Runtime::ApplicationQuit() {
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (behaviours_[i]->enabledCalled_ && !behaviours_[i]->destroyPending_) behaviours_[i]->OnApplicationQuit();
}

int Runtime::UnloadActiveScene() {
    std::vector<Ref<GameObject>> roots;
    // Objects of scene 0 outlive the unload. Only roots are tested, so a child goes or stays with
    // its root whatever its own scene number.
    for (GameObject* o : objects_)
        if (!o->transform().parent() && o->scene_ != 0) roots.emplace_back(o);
    BeginRemoval();
    for (auto& o : roots)
        if (o) DestroyTree(o.get());
    EndRemoval();
    // Delayed destroys whose object has just gone are dropped; those for surviving objects keep
    // their due times.
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedDestroy& d) { return !d.obj; }),
                   delayed_.end());
    activeScene_ = nextScene_++;
    Time::timeSinceLevelLoad = 0.0f;
    return activeScene_;
}

}  // namespace rc
