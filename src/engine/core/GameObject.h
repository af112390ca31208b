// A scene object: name, tag, layer, activation, a transform and a list of components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace rc {

class Component;
class Runtime;

class GameObject : public Object {
public:
    // New objects belong to the runtime's active scene; use GameObject::Create.
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    // Creates an object in the current runtime's active scene.
    static GameObject* Create(std::string name = "GameObject", GameObject* parent = nullptr);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) {
        layer_ = l;
        ++layerEpoch_;
    }
    // Bumped whenever any object's layer is set: while it stays the same, every layer() does too.
    static uint64_t layerEpoch() { return layerEpoch_; }
    // Sets the layer of this object and all its descendants.
    void SetLayerRecursively(int l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // Scene bookkeeping: 0 is the scene that survives loads.
    int sceneHandle() const { return scene_; }
    bool destroyPending() const { return destroyPending_; }
    // The runtime the object is registered with (null for a bare object outside any runtime).
    Runtime* runtime() const { return runtime_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroyPending(*c)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroyPending(*c)) out.push_back(t);
        for (Transform* ch : transform_.children())
            ch->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Finds an active object by name (the first created wins); "a/b" looks for b under a root a.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);

    // Internal: called by Transform::SetParent.
    void HierarchyActivationMayHaveChanged(bool wasActiveInHierarchy);

private:
    friend class Runtime;
    friend class Component;
    friend void DontDestroyOnLoad(GameObject*);
    void Attach(std::unique_ptr<Component> c);
    static bool IsDestroyPending(const Component& c);
    void PropagateActivation(bool nowActive);

    // The layer sits next to the transform's head: the physics step reads both for every collider.
    int layer_ = 0;
    static inline uint64_t layerEpoch_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int scene_ = -1;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    Runtime* runtime_ = nullptr;
};

// Removes an object (with its children) or a component at the end of the frame, or after `delay`
// seconds of scaled time.
void Destroy(GameObject* obj, float delay = 0.0f);
void Destroy(Component* c);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* obj);

}  // namespace rc
