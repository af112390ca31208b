// Lists of scene objects the autopilot reads every frame, found again only when they can have changed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace rc::autopilot {

// When a list found under a root object is due to be found again: another root, a different
// number of objects in the scene, or a while on (an object moved under the root, or a component
// added to one, changes no count). Walking a mission's whole tree with a cast per component every
// frame costs more than the rest of the planning together.
class SceneWatch {
public:
    // Frames a list is kept at most.
    static constexpr int kKeepFrames = 30;

    // True when the list for `root` must be found again now; the watch then counts from here.
    bool Due(GameObject* root) {
        Runtime* rt = Runtime::Current();
        const int frame = rt ? rt->frameCount() : 0;
        const size_t objects = rt ? rt->objects().size() : 0;
        const bool due = !valid_ || root != root_.get() || objects != objects_ || frame < frame_ ||
                         frame - frame_ >= kKeepFrames;
        if (due) {
            valid_ = true;
            root_ = root;
            objects_ = objects;
            frame_ = frame;
        }
        return due;
    }
    void Forget() { valid_ = false; }

private:
    bool valid_ = false;
    Ref<GameObject> root_;
    size_t objects_ = 0;
    int frame_ = 0;
};

// What root->GetComponentsInChildren<T>(out) finds, in the same order: the components of T on
// objects active in the hierarchy under (and on) the root. Inactive ones are kept in the list, so
// one that comes to life between two walks is seen at once.
//
// When the watch calls for a new walk, the tree under the root is first held against the one the
// last walk went through: the same objects in the same order, each with the same components (by
// instance ID, which no other object ever takes) and the same number of children. Then a walk
// would find the same components, less any whose removal is pending since (it skips those), so
// the kept list stands when none is. Comparing IDs costs a small part of the walk's cast per
// component, and is skipped too while the root's tree version (Transform::treeVersion) is the
// one the tree was last found to match at: nothing joined or left the tree since, so no kept
// component can be gone either.
template <class T>
class ComponentsUnder {
public:
    const std::vector<T*>& Get(GameObject* root) {
        live_.clear();
        if (!root) {
            watch_.Forget();
            return live_;
        }
        const bool asSeen = TreeAsSeen(*root);
        bool lost = false;
        if (!asSeen)
            for (const Ref<T>& r : all_) lost = lost || !r;
        if (lost) watch_.Forget();
        if (watch_.Due(root) && !Unchanged(*root, asSeen)) {
            found_.clear();
            root->GetComponentsInChildren<T>(found_, true);
            all_.assign(found_.begin(), found_.end());
            tree_.clear();
            Record(*root);
            Seen(*root);
        }
        if (!root->activeInHierarchy()) return live_;
        for (const Ref<T>& r : all_)
            if (T* t = r.get(); t && t->gameObject()->activeInHierarchy()) live_.push_back(t);
        return live_;
    }

private:
    // tree_: for each object in the walk's order, its ID, its number of components, their IDs and
    // its number of children.
    void Record(const GameObject& go) {
        tree_.push_back(go.GetInstanceID());
        tree_.push_back(go.components().size());
        for (const auto& c : go.components()) tree_.push_back(c->GetInstanceID());
        tree_.push_back(go.transform().children().size());
        for (const Transform* ch : go.transform().children()) Record(*ch->gameObject());
    }
    bool Matches(const GameObject& go, size_t& i) const {
        const auto& components = go.components();
        if (i + 2 + components.size() >= tree_.size() || tree_[i] != go.GetInstanceID() || tree_[i + 1] != components.size())
            return false;
        i += 2;
        for (const auto& c : components)
            if (tree_[i++] != c->GetInstanceID()) return false;
        const auto& children = go.transform().children();
        if (tree_[i++] != children.size()) return false;
        for (const Transform* ch : children)
            if (!Matches(*ch->gameObject(), i)) return false;
        return true;
    }
    // Whether the tree under root is the one tree_ holds, by its version alone.
    bool TreeAsSeen(const GameObject& root) const {
        return !tree_.empty() && root.GetInstanceID() == seenRoot_ && root.transform().treeVersion() == seenVersion_;
    }
    void Seen(const GameObject& root) {
        seenRoot_ = root.GetInstanceID();
        seenVersion_ = root.transform().treeVersion();
    }
    // Whether a walk now would find just what the last one kept. `asSeen`: TreeAsSeen(root).
    bool Unchanged(const GameObject& root, bool asSeen) {
        size_t i = 0;
        if (tree_.empty() || !(asSeen || (Matches(root, i) && i == tree_.size()))) return false;
        // A component whose removal is pending is no longer found, and GetComponent passes over
        // it too: each kept one must still be what GetComponent gives for its object (with two or
        // more of T on one object only the first is, and the list is walked again).
        for (const Ref<T>& r : all_) {
            T* t = r.get();
            if (!t) return false;
            const GameObject* go = t->gameObject();
            if (go->GetComponent<T>() != t) return false;
        }
        Seen(root);
        return true;
    }

    SceneWatch watch_;
    std::vector<Ref<T>> all_;
    std::vector<T*> found_;
    std::vector<T*> live_;
    std::vector<uint64_t> tree_;
    uint64_t seenRoot_ = 0;     // instance ID of the root tree_ was last found to match under
    uint64_t seenVersion_ = 0;  // its tree version then
};

// The direct children of a root active in the hierarchy, each with its own component of T (null
// when it has none), in the root's order: what a loop over root's children with GetComponent<T>
// finds.
template <class T>
class ChildrenWith {
public:
    struct Child {
        GameObject* object;
        T* component;
    };

    const std::vector<Child>& Get(GameObject* root) {
        live_.clear();
        if (!root) {
            watch_.Forget();
            return live_;
        }
        bool lost = false;
        for (const Entry& e : all_) lost = lost || !e.object || (e.had && !e.component);
        if (lost) watch_.Forget();
        if (watch_.Due(root)) {
            all_.clear();
            for (Transform* t : root->transform().children()) {
                GameObject* go = t->gameObject();
                T* c = go->GetComponent<T>();
                all_.push_back({go, c, c != nullptr});
            }
        }
        for (const Entry& e : all_)
            if (GameObject* go = e.object.get(); go && go->activeInHierarchy()) live_.push_back({go, e.component.get()});
        return live_;
    }

private:
    struct Entry {
        Ref<GameObject> object;
        Ref<T> component;
        bool had;
    };
    SceneWatch watch_;
    std::vector<Entry> all_;
    std::vector<Child> live_;
};

}  // namespace rc::autopilot
