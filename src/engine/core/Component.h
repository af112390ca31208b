// A behaviour attached to a scene object, with the engine's lifecycle callbacks.
//
// Order within a frame: Start (once, before the first Update) -> FixedUpdate and physics callbacks
// per fixed step -> Update -> timed calls and routines -> LateUpdate -> OnGUI. Awake and OnEnable
// run when the component becomes part of an active object; OnDisable and OnDestroy when it leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"

namespace rc {

class Collider;
class Collision;
class GameObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Enabled, on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle; every one is optional. The default per-frame callbacks do nothing but tell the
    // runtime the component has no use for them, so it stops calling them: an override never
    // calls the default one.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { NoteUnused(kNoFixedUpdate); }
    virtual void Update() { NoteUnused(kNoUpdate); }
    virtual void LateUpdate() { NoteUnused(kNoLateUpdate); }
    virtual void OnGUI() { NoteUnused(kNoOnGUI); }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*c*/) {}
    virtual void OnCollisionStay(const Collision& /*c*/) {}
    virtual void OnCollisionExit(const Collision& /*c*/) {}
    // Called by the renderer-facing components when they become visible/invisible to a camera.
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

    // Timed calls in scaled time. They survive disabling, die with the component.
    void Invoke(std::function<void()> fn, float seconds);
    void InvokeRepeating(std::function<void()> fn, float seconds, float repeatRate);
    void CancelInvoke();
    bool IsInvoking() const;

    // Starts a routine owned by this component (see Coroutine.h).
    void StartCoroutine(Routine r);
    void StopAllCoroutines();

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

private:
    friend class GameObject;
    friend class Runtime;
    enum : uint8_t { kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4, kNoOnGUI = 8 };
    void NoteUnused(uint8_t callback);
    GameObject* gameObject_ = nullptr;
    uint8_t unused_ = 0;  // kNo* bits of the default callbacks that have run
    // kNo* bits of the passes that dropped the component while it could not run (not started,
    // disabled, on an inactive object); kQueued while the runtime holds it to be listed again;
    // kNoStart when the starts dropped it, not enabled; kStartQueued while it waits to rejoin them.
    uint8_t parked_ = 0;
    static constexpr uint8_t kQueued = 16;
    static constexpr uint8_t kNoStart = 32;
    static constexpr uint8_t kStartQueued = 64;
    uint64_t order_ = 0;  // attach order: the passes keep their components in it
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyPending_ = false;
};

}  // namespace rc

#include "engine/core/GameObject.h"

namespace rc {
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
void Component::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    gameObject_->GetComponentsInChildren<T>(out, includeInactive);
}
}  // namespace rc
