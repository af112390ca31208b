/*
 * Derives world poses from local ones by recursing up the parent links, and keeps the object tree
 * consistent. World setters convert to local values and go through the local setters, which bump
 * the version that localToWorldMatrix compares with its cached matrix. SetParent edits the child
 * lists of both parents and bumps the tree versions along the old chain and the new one.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace rc {

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(const Vector3& p) {
    setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quaternion& q) {
    setLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = localRotation_ * Vector3::Scale(localScale_, local) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = Quaternion::Inverse(localRotation_) * (p - localPosition_);
    // An axis scaled to zero cannot be undone; its coordinate comes back as 0 instead of infinity.
    auto inv = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
    return Vector3::Scale(p, {inv(localScale_.x), inv(localScale_.y), inv(localScale_.z)});
}

namespace {
uint64_t gWorldStamp = 0;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    // The parent's matrix is brought up to date before its stamp is read; in the other order a
    // change higher up would go unnoticed. Stamps come from one counter shared by all transforms
    // and start at 1, so 0 means never computed.
    const Matrix4x4* parentWorld = parent_ ? &parent_->localToWorldMatrix() : nullptr;
    const uint64_t parentStamp = parent_ ? parent_->worldStamp_ : 0;
    if (worldStamp_ != 0 && worldVersion_ == version_ && worldParent_ == parent_ && worldParentStamp_ == parentStamp)
        return world_;
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    world_ = parentWorld ? *parentWorld * local : local;
    worldVersion_ = version_;
    worldParent_ = parent_;
    worldParentStamp_ = parentStamp;
    worldStamp_ = ++gWorldStamp;
    return world_;
}

void Transform::Rotate(const Vector3& eulers, bool world) {
    Quaternion q = Quaternion::Euler(eulers);
    // A world rotation is applied on the left of the current one, a local rotation on the right.
    if (world) setRotation(q * rotation());
    else setLocalRotation(localRotation_ * q);
}

void Transform::Rotate(const Vector3& axis, float angle, bool world) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    if (world) setRotation(q * rotation());
    else setLocalRotation(localRotation_ * q);
}

void Transform::Translate(const Vector3& delta, bool world) {
    setPosition(position() + (world ? delta : TransformDirection(delta)));
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 d = target - position();
    if (d.sqrMagnitude() > 1e-12f) setRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // A parent from this transform's own subtree would close a loop, and the walks up parent_
    // would never end.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    // Read while the old parent is still linked, since both values come from its chain.
    Vector3 wp = position();
    Quaternion wr = rotation();
    bool wasActive = gameObject_->activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        parent_->TreeChanged();
    }
    parent_ = parent;
    ++scaleEpoch_;
    if (parent_) parent_->children_.push_back(this);
    TreeChanged();
    if (worldPositionStays) {
        // Local scale is left as it is, so the world scale can change with the parent.
        setPosition(wp);
        setRotation(wr);
    }
    Changed();
    gameObject_->HierarchyActivationMayHaveChanged(wasActive);
}

void Transform::TreeChanged() {
    for (Transform* t = this; t; t = t->parent_) ++t->treeVersion_;
}

Transform* Transform::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject_->name() != head) continue;
        if (slash == std::string_view::npos) return c;
        // Siblings may share a name: for "a/b", an `a` without a `b` sends the search on to the
        // next `a`.
        if (Transform* t = c->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

}  // namespace rc
