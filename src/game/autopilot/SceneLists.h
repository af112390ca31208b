// Lists of scene objects the autopilot reads every frame, found again only when they can have changed.
#pragma once

#include <vector>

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
template <class T>
class ComponentsUnder {
public:
    const std::vector<T*>& Get(GameObject* root) {
        live_.clear();
        if (!root) {
            watch_.Forget();
            return live_;
        }
        bool lost = false;
        for (const Ref<T>& r : all_) lost = lost || !r;
        if (lost) watch_.Forget();
        if (watch_.Due(root)) {
            found_.clear();
            root->GetComponentsInChildren<T>(found_, true);
            all_.assign(found_.begin(), found_.end());
        }
        if (!root->activeInHierarchy()) return live_;
        for (const Ref<T>& r : all_)
            if (T* t = r.get(); t && t->gameObject()->activeInHierarchy()) live_.push_back(t);
        return live_;
    }

private:
    SceneWatch watch_;
    std::vector<Ref<T>> all_;
    std::vector<T*> found_;
    std::vector<T*> live_;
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
