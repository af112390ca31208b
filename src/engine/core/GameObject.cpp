/*
 * Builds scene objects and their components, switches them on and off, and finds them, destroys
 * them or keeps them across scene loads. Whether an object is active in its tree is not stored but
 * worked out by walking up the parents. When that result flips, the change is pushed down through
 * components and children to the runtime. Component calls such as Invoke and StartCoroutine are
 * forwarded to the owning object's runtime and do nothing while there is none. Lookups start from
 * the current runtime and pass over objects marked for destruction.
 */
#include "engine/core/GameObject.h"

#include <cassert>

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"

namespace rc {

namespace {
// Counting starts at 1, and the increment is not atomic, so objects must be constructed on one
// thread at a time.
uint64_t gNextId = 1;
}

Object::Object() : life_(std::make_shared<ObjectLife>()), id_(gNextId++) {}
// The life block is shared, so whoever still holds it can read alive == false after the object's
// own memory is gone.
Object::~Object() { life_->alive = false; }

// name_ comes from the base class, so it can only be set in the body, not in the initialiser list.
GameObject::GameObject(std::string name) : transform_(*this) { name_ = std::move(name); }

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    Runtime* rt = Runtime::Current();
    assert(rt && "no Runtime: create one before making objects");
    return rt->CreateObject(std::move(name), parent);
}

void GameObject::SetLayerRecursively(int l) {
    setLayer(l);
    for (Transform* c : transform_.children()) c->gameObject()->SetLayerRecursively(l);
}

// One inactive object anywhere on the way to the root makes the answer false. The cost grows with
// depth.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    // The effective state is taken before and after, because the flag alone may change nothing:
    // switching a child on under an inactive parent gives false both times, and no callbacks run.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was != now) PropagateActivation(now);
}

// Reparenting loses the old chain of parents, so the caller must read activeInHierarchy() before
// the move and pass it in.
void GameObject::HierarchyActivationMayHaveChanged(bool wasActiveInHierarchy) {
    bool now = activeInHierarchy();
    if (now != wasActiveInHierarchy) PropagateActivation(now);
}

void GameObject::PropagateActivation(bool nowActive) {
    if (!runtime_ || destroyPending_) return;
    // Index loops: callbacks may add components or children while we walk.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Components marked for destruction can still be in the list and must get no more
        // callbacks from here.
        if (c->destroyPending_) continue;
        if (nowActive) runtime_->ActivateComponent(c);
        else {
            // Switching the object off also ends its coroutines; setEnabled(false) makes no such
            // StopRoutines call.
            runtime_->DeactivateComponent(c);
            runtime_->StopRoutines(c);
        }
    }
    for (size_t i = 0; i < transform_.children().size(); ++i) {
        GameObject* child = transform_.children()[i]->gameObject();
        // A child that is itself off was inactive before and stays so, hence its whole subtree is
        // skipped.
        if (child->activeSelf_) child->PropagateActivation(nowActive);
    }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner and name are filled in before ComponentAttached runs, so the runtime meets a
    // component that already knows its object.
    raw->gameObject_ = this;
    raw->name_ = name_;
    components_.push_back(std::move(c));
    transform_.TreeChanged();
    if (runtime_) runtime_->ComponentAttached(raw);
}

// Lets the header's templates test the flag while Component is only forward-declared there.
bool GameObject::IsDestroyPending(const Component& c) { return c.destroyPending_; }

GameObject* GameObject::Find(std::string_view name) {
    Runtime* rt = Runtime::Current();
    if (!rt) return nullptr;
    size_t slash = name.find('/');
    // Only the first slash splits the name: "a/b/c" looks for a root "a" and hands "b/c" to its
    // Transform::Find.
    if (slash != std::string_view::npos) {
        std::string_view head = name.substr(0, slash);
        for (GameObject* o : rt->ObjectsNamed(head)) {
            // Objects with a parent are passed over, since the head must name a root. If one root
            // lacks the path, the next root of that name is tried.
            if (o->destroyPending_ || o->transform_.parent() || o->name() != head || !o->activeInHierarchy()) continue;
            if (Transform* t = o->transform_.Find(name.substr(slash + 1)); t && t->gameObject()->activeInHierarchy())
                return t->gameObject();
        }
        return nullptr;
    }
    for (GameObject* o : rt->ObjectsNamed(name))
        if (!o->destroyPending_ && o->name() == name && o->activeInHierarchy()) return o;
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    Runtime* rt = Runtime::Current();
    if (!rt) return nullptr;
    // A linear scan over the runtime's objects, unlike Find, which starts from a lookup by name.
    for (GameObject* o : rt->objects())
        if (!o->destroyPending_ && o->tag_ == tag && o->activeInHierarchy()) return o;
    return nullptr;
}

void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    // Matches are appended; whatever out already holds stays.
    for (GameObject* o : rt->objects())
        if (!o->destroyPending_ && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o);
}

void Destroy(GameObject* obj, float delay) {
    if (!obj) return;
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    if (delay > 0.0f) rt->DestroyDelayed(obj, delay);
    else rt->RequestDestroy(obj);
}

void Destroy(Component* c) {
    if (!c) return;
    if (Runtime* rt = Runtime::Current()) rt->RequestDestroy(c);
}

void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    // Any object of the tree may be passed in, as the walk starts from its root.
    Transform* root = obj->transform().root();
    // Only whole trees move to the persistent scene.
    std::vector<Transform*> stack{root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->scene_ = 0;
        for (Transform* c : t->children()) stack.push_back(c);
    }
}

// ---------------------------------------------------------------------------------------------

Component::~Component() = default;

// Needs an attached component: gameObject_ is followed without a check, as in tag() and
// CompareTag().
Transform* Component::transform() const { return &gameObject_->transform(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

void Component::NoteUnused(uint8_t callback) {
    // The callback values are bits that pile up in the mask; a second call keeps the earlier ones.
    unused_ |= callback;
    if (gameObject_ && gameObject_->runtime_) gameObject_->runtime_->NoteUnusedCallback();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyPending_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    Runtime* rt = gameObject_ ? gameObject_->runtime_ : nullptr;
    // Before the component has awoken, or under an inactive object, only the flag is stored and
    // the runtime is not told.
    if (!rt || !awoken_ || !gameObject_->activeInHierarchy()) return;
    if (e) rt->ActivateComponent(this);
    else rt->DeactivateComponent(this);
}

void Component::Invoke(std::function<void()> fn, float seconds) {
    // The interval of -1 sets a single call apart from InvokeRepeating, which passes at least
    // 0.001.
    if (Runtime* rt = gameObject_ ? gameObject_->runtime_ : nullptr) rt->AddInvoke(this, std::move(fn), seconds, -1.0f);
}

void Component::InvokeRepeating(std::function<void()> fn, float seconds, float repeatRate) {
    if (Runtime* rt = gameObject_ ? gameObject_->runtime_ : nullptr)
        rt->AddInvoke(this, std::move(fn), seconds, std::max(0.001f, repeatRate));
}

void Component::CancelInvoke() {
    if (Runtime* rt = gameObject_ ? gameObject_->runtime_ : nullptr) rt->CancelInvokes(this);
}

bool Component::IsInvoking() const {
    // An unattached component has no runtime and so reports false.
    Runtime* rt = gameObject_ ? gameObject_->runtime_ : nullptr;
    return rt && rt->HasInvokes(this);
}

void Component::StartCoroutine(Routine r) {
    Runtime* rt = gameObject_ ? gameObject_->runtime_ : nullptr;
    // A routine that has already finished is dropped here and not registered.
    if (!rt || r.done()) return;
    rt->AddRoutine(this, std::move(r));
}

void Component::StopAllCoroutines() {
    if (Runtime* rt = gameObject_ ? gameObject_->runtime_ : nullptr) rt->StopRoutines(this);
}

}  // namespace rc
