#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/WorldImpl.h"

namespace rc {

namespace physics_detail {

ShapeParams Snapshot(const Collider& c, const Vector3* scale) {
    ShapeParams p;
    p.kind = c.kind();
    p.scale = scale ? *scale : c.transform()->lossyScale();
    switch (c.kind()) {
        case Collider::Kind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            p.center = b.center;
            p.size = b.size;
            break;
        }
        case Collider::Kind::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            p.center = s.center;
            p.size = {s.radius, 0, 0};
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            p.center = k.center;
            p.size = {k.radius, k.height, static_cast<float>(k.direction)};
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            p.data = m.sharedMesh.get();
            if (m.sharedMesh) {
                p.dataSize = m.sharedMesh->triangles.size() + (m.sharedMesh->vertices.size() << 32);
                p.revision = m.sharedMesh->version;
            }
            break;
        }
        case Collider::Kind::Terrain: {
            const auto& t = static_cast<const TerrainCollider&>(c);
            p.size = t.size;
            p.scale = Vector3::one();  // a terrain is sized by `size` alone
            p.data = t.heights.data();
            p.dataSize = t.heights.size();
            p.revision = t.revision;
            p.resolution = t.resolution;
            break;
        }
    }
    return p;
}

}  // namespace physics_detail

Collider::~Collider() {
    if (world_) world_->impl().Remove(*this, false);
}

void Collider::OnEnable() {
    if (world_) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->impl().Remove(*this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (entry_ && entry_->placed) return entry_->attached ? entry_->attached->rb : nullptr;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

}  // namespace rc
