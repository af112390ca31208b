// Position, rotation and scale of a scene object, and its place in the object tree.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace rc {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : gameObject_(&owner) {}

    GameObject* gameObject() const { return gameObject_; }

    // Local values are relative to the parent (to the world for a root).
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void setLocalPosition(const Vector3& p) { localPosition_ = p; Changed(); }
    void setLocalRotation(const Quaternion& q) { localRotation_ = q.normalized(); Changed(); }
    void setLocalScale(const Vector3& s) {
        localScale_ = s;
        ++scaleEpoch_;
        Changed();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void setPosition(const Vector3& p);
    void setRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q) { setPosition(p); setRotation(q); }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(const Vector3& e) { setRotation(Quaternion::Euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return Quaternion::Inverse(rotation()) * world; }
    // Cached: recomputed only when this transform or one above it has changed since the last call.
    const Matrix4x4& localToWorldMatrix() const;

    // Rotates by Euler angles in degrees, in local space unless `world`.
    void Rotate(const Vector3& eulers, bool world = false);
    void Rotate(const Vector3& axis, float angle, bool world = false);
    void Translate(const Vector3& delta, bool world = false);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);

    Transform* parent() const { return parent_; }
    Transform* root();
    // Keeps the world pose unless worldPositionStays is false.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
    const std::vector<Transform*>& children() const { return children_; }
    // Finds a direct child by name, or a descendant by a path "a/b/c".
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;

    // Bumped whenever the local pose changes; physics uses it to notice teleports.
    uint32_t version() const { return version_; }
    // Bumped whenever any transform's scale or any parent link changes: while it stays the same,
    // every lossyScale() does too (physics keeps its colliders' scales on that promise).
    static uint64_t scaleEpoch() { return scaleEpoch_; }
    // Bumped whenever a watched transform (see Watch) changes its local pose. Physics watches
    // every transform a static collider hangs from: while this and scaleEpoch() stay the same, no
    // static collider has moved.
    static uint64_t watchedEpoch() { return watchedEpoch_; }
    void Watch() const { watched_ = true; }
    // Bumped whenever an object joins or leaves the tree under this transform (itself included)
    // or a component is added to or removed from one of its objects: while it stays the same, a
    // walk of the subtree meets the same objects and components in the same order.
    uint64_t treeVersion() const { return treeVersion_; }

private:
    void Changed() {
        ++version_;
        if (watched_) ++watchedEpoch_;
    }
    // Bumps the tree version of this transform and of every one above it.
    void TreeChanged();
    static inline uint64_t scaleEpoch_ = 0;
    static inline uint64_t watchedEpoch_ = 0;
    GameObject* gameObject_;
    // The parent link and the version together: the physics step walks them up from every
    // collider at every step.
    Transform* parent_ = nullptr;
    uint32_t version_ = 0;
    mutable bool watched_ = false;  // for good, once watched
    uint64_t treeVersion_ = 0;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    // The world matrix as last computed, and what it was computed from. `worldStamp_` is a fresh
    // number each time it is recomputed, so a child can tell its parent's matrix has moved.
    mutable Matrix4x4 world_;
    mutable const Transform* worldParent_ = nullptr;
    mutable uint64_t worldStamp_ = 0;
    mutable uint64_t worldParentStamp_ = 0;
    mutable uint32_t worldVersion_ = 0;
    friend class GameObject;
    friend class Runtime;
};

}  // namespace rc
