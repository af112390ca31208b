// Base of everything in a scene, and Ref<T>: the handle that reads as null once its target is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace rc {

// Shared between an object and every handle to it; cleared when the object is destroyed.
struct ObjectLife {
    bool alive = true;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) {
        name_ = std::move(n);
        ++nameEpoch_;
    }
    // Bumped by every rename of any object: lookups by name keep their index while it stands.
    static uint64_t nameEpoch() { return nameEpoch_; }
    uint64_t GetInstanceID() const { return id_; }
    // False from the end-of-frame sweep that removes the object onwards.
    bool alive() const { return life_->alive; }

    const std::shared_ptr<ObjectLife>& life() const { return life_; }

protected:
    std::string name_;

private:
    friend class Runtime;
    static inline uint64_t nameEpoch_ = 0;
    std::shared_ptr<ObjectLife> life_;
    uint64_t id_;
};

// A reference kept across frames. It never dangles: once the target is destroyed it compares
// equal to nullptr and get() returns nullptr.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace rc
