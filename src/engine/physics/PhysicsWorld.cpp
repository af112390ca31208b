/*
 * Ties the engine's colliders, rigid bodies and wheels to a Bullet world and turns its contacts
 * into enter, stay and exit callbacks. Registering a component makes an entry and marks the
 * structure dirty; Resolve later finds its body, builds shapes and puts objects into the world. A
 * fixed step takes in edits made to the components, runs the wheels, steps the library, writes
 * poses back to transforms, then compares touching pairs with those of the step before. Colliders
 * and their watches share slot numbers, so a removal leaves a hole that CloseHoles closes at the
 * start of a later pass.
 */
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/SteppingWorld.h"
#include "engine/physics/WorldImpl.h"

namespace rc {

using namespace physics_detail;

namespace {

// Worlds nest like a stack: the constructor saves this value in previous_ and takes its place, and
// the destructor puts it back if that world is still the current one.
PhysicsWorld* gCurrentWorld = nullptr;
// Counts requests that no free list could serve, large blocks included. Blocks stocked by Reserve
// are not counted, so a count that stays flat over many steps means the free lists cover them.
long gLibraryAllocations = 0;

// The physics library allocates and frees small blocks whenever two shapes start or stop
// touching (pair and contact data). Freed blocks are kept on free lists by size class and handed
// out again, so once play has warmed up a step reaches the heap no more. Counted: real mallocs.
class BlockPool {
public:
    // The header is added before the class is chosen: a request for 100 bytes becomes 116 with a
    // 16-byte header, which fits class 2, so a 128-byte block is taken. A block from a free list
    // still carries its class from the first time round. The lists have no lock, so calls must not
    // overlap.
    void* Allocate(size_t n) {
        const int c = ClassOf(n + kHeader);
        if (c >= 0 && free_[c]) {
            Block* b = free_[c];
            free_[c] = b->next;
            return reinterpret_cast<char*>(b) + kHeader;
        }
        ++gLibraryAllocations;
        const size_t bytes = c >= 0 ? (size_t{kMinBlock} << c) : n + kHeader;
        auto* b = static_cast<Block*>(std::malloc(bytes));
        if (!b) return nullptr;
        // Free has nothing but the pointer to go by, so the class is stored in front of the
        // payload; -1 sends the block back to the heap.
        b->sizeClass = c;
        return reinterpret_cast<char*>(b) + kHeader;
    }
    // Stocks each small size class with `count` blocks up front, so that the first minutes of play,
    // when new pairs of shapes keep meeting for the first time, find them on the free lists too.
    void Reserve(int count, int fromClass, int toClass) {
        for (int c = fromClass; c <= toClass && c < kClasses; ++c)
            for (int i = 0; i < count; ++i) {
                auto* b = static_cast<Block*>(std::malloc(size_t{kMinBlock} << c));
                if (!b) return;
                b->sizeClass = c;
                b->next = free_[c];
                free_[c] = b;
            }
    }
    void Free(void* p) {
        if (!p) return;
        // Steps back over the header to find the block. The pointer must have come from Allocate,
        // or what is read here is not a size class.
        auto* b = reinterpret_cast<Block*>(static_cast<char*>(p) - kHeader);
        if (b->sizeClass < 0) {
            std::free(b);
            return;
        }
        // The link lies in the header, not in the payload, and the newest freed block is the first
        // to be handed out again.
        b->next = free_[b->sizeClass];
        free_[b->sizeClass] = b;
    }

private:
    struct Block {
        int sizeClass;  // -1: a large block, straight from and back to the heap
        Block* next;    // while on a free list
    };
    // Keeps the payload aligned like malloc's own blocks.
    static constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(Block) ? alignof(std::max_align_t) : 16;
    // Size classes double from here: class c holds blocks of 32 << c bytes, header included, so
    // class 11 is 65536 bytes.
    static constexpr size_t kMinBlock = 32;
    static constexpr int kClasses = 12;  // 32 B .. 64 KiB
    // Finds the smallest class that holds the given bytes, header already added: 32 gives class 0,
    // 33 gives class 1, and more than 65536 gives -1.
    static int ClassOf(size_t bytes) {
        size_t size = kMinBlock;
        for (int c = 0; c < kClasses; ++c, size <<= 1)
            if (bytes <= size) return c;
        return -1;
    }
    Block* free_[kClasses] = {};
};

BlockPool& Pool() {
    static BlockPool* pool = new BlockPool();  // outlives every world, blocks may be freed at exit
    return *pool;
}

void* CountingAlloc(size_t n) { return Pool().Allocate(n); }
void CountingFree(void* p) { Pool().Free(p); }

// The bodies' friction until colliders carry materials.
constexpr float kFriction = 0.6f;

// Objects store their entry as an ObjectEntry pointer, cast to that base before it became a void
// pointer, and it must be read back as the same type. Shapes are different: their user pointer is
// a ColliderEntry.
ObjectEntry* EntryOf(const btCollisionObject* o) { return o ? static_cast<ObjectEntry*>(o->getUserPointer()) : nullptr; }

// Children of a compound shape are compared by their own objects' layers.
bool ChildShapesCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* c0 = static_cast<const ColliderEntry*>(s0->getUserPointer());
    auto* c1 = static_cast<const ColliderEntry*>(s1->getUserPointer());
    // A shape without an entry, such as the placeholder of a body with no colliders, is not held
    // back here.
    if (!c0 || !c1) return true;
    return LayersCollide(1u << c0->layer, 1u << c1->layer);
}

// Whether two collision objects may interact at all; both the broadphase and the narrowphase ask.
bool ShouldPair(const ObjectEntry* a, const ObjectEntry* b) {
    // Two objects pair up when at least one of them is dynamic or a trigger, they have different
    // owners and their layers collide. A kinematic body against a static wall gives no pair, but
    // against a static trigger it does.
    if (!a || !b) return false;
    if (a->owner && a->owner == b->owner) return false;  // parts of one body
    if (!a->owner && !b->owner) return false;             // two static colliders
    if (!a->trigger && !b->trigger && !a->dynamic && !b->dynamic) return false;
    return LayersCollide(a->layerBits, b->layerBits);
}

class PairFilter final : public btOverlapFilterCallback {
public:
    // Decides which overlaps the broadphase keeps as pairs. The answer is stored with the pair, so
    // a change of layer or of the layer matrix has to go through RefilterObject to be noticed.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return ShouldPair(EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject)),
                          EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject)));
    }
};

// The library's own test refuses kinematic bodies against static triggers; ours decides instead.
class LayerDispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        // Static objects are put to sleep when added, so a sleeping body resting on the ground
        // costs no narrowphase work. Followers have deactivation switched off and go on being
        // tested.
        if (!a->isActive() && !b->isActive()) return false;
        return ShouldPair(EntryOf(a), EntryOf(b));
    }
};

// The collider a contact or hit belongs to: a compound body reports its child index.
ColliderEntry* PartOf(ObjectEntry* e, int index) {
    // A valid index picks the child, because RebuildBody adds shapes to the compound in the order
    // of the children list. An index outside that list still names the collider when the body has
    // just one; with several it is ambiguous, and the result is null.
    if (!e) return nullptr;
    if (e->kind == EntryKind::Collider) return static_cast<ColliderEntry*>(e);
    auto* be = static_cast<BodyEntry*>(e);
    if (index >= 0 && static_cast<size_t>(index) < be->children.size()) return be->children[static_cast<size_t>(index)];
    return be->children.size() == 1 ? be->children[0] : nullptr;
}

// Library damping is a fraction lost per second; ours divides velocity by (1 + drag dt) each step.
float DampingFor(float drag, float dt) {
    // The library multiplies velocity by (1 - damping)^dt in a step, so the formula makes that
    // power equal 1 / (1 + drag dt). With drag 1 and dt 0.02 it gives 1 - 1.02^-50, about 0.63,
    // and 0.37^0.02 is again about 1 / 1.02. Zero or negative input means no damping.
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    return Mathf::Clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

template <class F>
void ForEachReceiver(GameObject* go, F&& f) {
    if (!go || go->destroyPending() || !go->activeInHierarchy()) return;
    const auto& comps = go->components();
    // The loop goes by index and reads the size again on each pass, since a callback may add
    // components to the object while it runs.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->isActiveAndEnabled()) f(*c);
    }
}

}  // namespace

namespace physics_detail {
// Takes two sets of layers as bits and asks whether some layer of the first collides with some
// layer of the second. For 0b101 it looks up the masks of layers 0 and 2. An empty set collides
// with nothing.
bool LayersCollide(uint32_t a, uint32_t b) {
    while (a) {
        const int l = __builtin_ctz(a);
        // Clears the lowest set bit, so the loop runs once for each layer present.
        a &= a - 1;
        if (static_cast<uint32_t>(Physics::GetLayerCollisionMask(l)) & b) return true;
    }
    return false;
}
}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : owner(w) {
    // The dispatcher must exist before the world that uses it, and the pair filter must be in
    // place before the first object is added. The world is also handed the movers list, which Step
    // fills anew before it runs the library.
    dispatcher = std::make_unique<LayerDispatcher>(&config);
    world = std::make_unique<SteppingWorld>(dispatcher.get(), &broadphase, &solver, &config, movers);
    filter = std::make_unique<PairFilter>();
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    // Static objects are moved by us, with an explicit bounds update.
    world->setForceUpdateAllAabbs(false);
    raw.reserve(512);
    current.reserve(512);
    previous.reserve(512);
    events.reserve(1024);
    contactBuffer.reserve(4096);
    scratch.reserve(16);
    movers.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
    // The loops below follow every collider pointer, so empty slots have to go first.
    CloseHoles();
    for (auto& be : bodies)
        if (be->inWorld) world->removeRigidBody(be->body.get());
    for (auto& ce : colliders)
        if (ce->object) world->removeCollisionObject(ce->object.get());
    // The world goes here by hand, while the dispatcher, broadphase and solver it points at still
    // exist.
    world.reset();
}

// --- registration ------------------------------------------------------------------------------

void PhysicsWorld::Impl::Add(Collider& c) {
    // A collider that already belongs to a world is left alone, so adding twice does no harm.
    // Nothing reaches the library yet: the entry waits, unplaced, until the next Resolve finds its
    // body and builds its shape.
    if (c.world_) return;
    std::unique_ptr<ColliderEntry> ce;
    if (spareColliders.empty()) {
        ce = std::make_unique<ColliderEntry>();
    } else {
        ce = std::move(spareColliders.back());
        spareColliders.pop_back();
    }
    ce->collider = &c;
    ce->slot = colliders.size();
    c.world_ = &owner;
    c.entry_ = ce.get();
    // Colliders and watches grow together, because a slot number indexes both. The new entry must
    // be in its slot before Rewatch fills the watch there.
    watches.emplace_back();
    watchListsDirty = true;
    colliders.push_back(std::move(ce));
    Rewatch(*colliders.back());
    structureDirty = true;
}

void PhysicsWorld::Impl::Remove(Collider& c, bool deliverExits) {
    ColliderEntry* ce = c.entry_;
    if (!ce || c.world_ != &owner) return;
    // Events still waiting in Dispatch may name this collider. Clearing both sides of the pair
    // tells Deliver to skip them and to stop between two receivers of an event under way.
    for (PairEvent& ev : events)
        if (ev.pair.a == &c || ev.pair.b == &c) ev.pair.a = ev.pair.b = nullptr;
    // Exits are delivered while the collider is still registered and placed. Without them, its
    // pairs are forgotten silently, so that the next Dispatch does not find records of a collider
    // that has gone.
    if (deliverExits) DeliverExitsOf(c);
    else
        previous.erase(std::remove_if(previous.begin(), previous.end(),
                                      [&](const PairRecord& r) { return r.a == &c || r.b == &c; }),
                       previous.end());
    Unplace(*ce);
    c.world_ = nullptr;
    c.entry_ = nullptr;
    const size_t slot = ce->slot;
    // The slot is emptied, not erased, so that passes going by index keep their place when a
    // callback removes a collider. The entry is then reset, which frees its shape and buffers, and
    // kept for the next Add to reuse.
    std::unique_ptr<ColliderEntry> spare = std::move(colliders[slot]);
    watches[slot] = ColliderWatch();
    watchListsDirty = true;
    ++colliderHoles;
    *spare = ColliderEntry();
    spareColliders.push_back(std::move(spare));
}

// Moves the remaining entries down, keeping their order, and moves their watches with them. Slots
// A, empty, C become A, C, and C's slot changes from 2 to 1. It must not run while a caller is
// looping over slots or holding slot numbers.
void PhysicsWorld::Impl::CloseHoles() {
    if (colliderHoles == 0) return;
    size_t kept = 0;
    for (size_t k = 0; k < colliders.size(); ++k) {
        if (!colliders[k]) continue;
        if (kept != k) {
            colliders[kept] = std::move(colliders[k]);
            watches[kept] = watches[k];
        }
        colliders[kept]->slot = kept;
        ++kept;
    }
    colliders.resize(kept);
    watches.resize(kept);
    watchListsDirty = true;
    colliderHoles = 0;
}

// Sorts the live watches into four separate lists for the quiet steps of PrepareStep. Plain boxes
// and meshes get compact copies that can be compared quickly, followers are kept apart since they
// need a look each step, and whatever is left takes the general comparison.
void PhysicsWorld::Impl::RebuildWatchLists() {
    watchListsDirty = false;
    boxWatches.clear();
    meshWatches.clear();
    otherWatches.clear();
    followerWatches.clear();
    for (size_t i = 0; i < watches.size(); ++i) {
        const ColliderWatch& w = watches[i];
        if (!w.collider) continue;
        const auto slot = static_cast<uint32_t>(i);
        if (w.standalone && w.follower) followerWatches.push_back(slot);
        else if (w.kind == Collider::Kind::Box && w.collider->kind() == Collider::Kind::Box && w.scaleCurrent && w.restEqual)
            boxWatches.push_back({static_cast<const BoxCollider*>(w.collider), slot, w.trigger, w.center, w.size});
        else if (w.kind == Collider::Kind::Mesh && w.collider->kind() == Collider::Kind::Mesh && w.scaleCurrent &&
                 w.restEqual && w.samples.data)
            meshWatches.push_back({static_cast<const MeshCollider*>(w.collider), static_cast<const Mesh*>(w.samples.data),
                                   w.samples.dataSize, w.revision, slot, w.trigger});
        else otherWatches.push_back(slot);
    }
    // A slot stands in one list at most, so the suspects cannot outnumber the watches and filling
    // them in a step needs no allocation.
    watchSuspects.reserve(watches.size());
}

void PhysicsWorld::Impl::Add(Rigidbody& rb) {
    if (rb.world_) return;
    auto be = std::make_unique<BodyEntry>();
    be->rb = &rb;
    // The body owns itself, and the colliders placed on it get the same owner, which is how
    // ShouldPair keeps the parts of a body from touching each other.
    be->owner = be.get();
    rb.world_ = &owner;
    rb.entry_ = be.get();
    bodies.push_back(std::move(be));
    // The new version makes FindBody refresh its list and Resolve look at every collider again,
    // since one that was static may now hang below this body.
    ++bodiesVersion;
    structureDirty = true;
}

void PhysicsWorld::Impl::Remove(Rigidbody& rb) {
    BodyEntry* be = rb.entry_;
    if (!be || rb.world_ != &owner) return;
    // The simulated velocities are copied to the component, so they can still be read after
    // removal and carry on if the body is added again.
    if (be->body) {
        rb.velocity_ = FromBt(be->body->getLinearVelocity());
        rb.angularVelocity_ = FromBt(be->body->getAngularVelocity());
    }
    CloseHoles();
    // The colliders stay registered but lose their body. Unplace needs the attached pointer to
    // take them off the body's lists, so it is cleared afterwards. The next Resolve places them
    // again, on a body further up the tree or as static objects.
    for (auto& ce : colliders)
        if (ce->attached == be) {
            Unplace(*ce);
            ce->attached = nullptr;
            Rewatch(*ce);
        }
    for (WheelCollider* w : be->wheels) w->grounded_ = false;
    // The library's world holds a plain pointer to the body, so it has to let go before the entry
    // is erased below.
    if (be->inWorld) world->removeRigidBody(be->body.get());
    rayGrid.Invalidate();
    rb.world_ = nullptr;
    rb.entry_ = nullptr;
    bodies.erase(std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == be; }));
    ++bodiesVersion;
    structureDirty = true;
}

void PhysicsWorld::Impl::Add(WheelCollider& w) {
    if (w.world_) return;
    w.world_ = &owner;
    wheels.push_back(&w);
    wheelsAdded = true;
    structureDirty = true;
}

void PhysicsWorld::Impl::Remove(WheelCollider& w) {
    if (w.world_ != &owner) return;
    w.world_ = nullptr;
    w.grounded_ = false;
    wheels.erase(std::remove(wheels.begin(), wheels.end(), &w), wheels.end());
    // The bodies keep plain pointers to their wheels, so the wheel is taken off those lists as
    // well as the world's own.
    for (auto& be : bodies) be->wheels.erase(std::remove(be->wheels.begin(), be->wheels.end(), &w), be->wheels.end());
}

// --- structure ---------------------------------------------------------------------------------

BodyEntry* PhysicsWorld::Impl::FindBody(const Component& c) {
    // The nearest object up the tree whose first Rigidbody is one of ours. Objects with none of
    // our bodies are passed over by a look-up instead of a search of their components.
    if (bodyObjectsVersion != bodiesVersion) {
        bodyObjectsVersion = bodiesVersion;
        bodyObjects.clear();
        for (const auto& be : bodies) bodyObjects.push_back(be->rb->gameObject());
        // The objects are used as keys: they are sorted for the binary search and compared by
        // address, and it is the object met on the way up the tree that gets dereferenced.
        std::sort(bodyObjects.begin(), bodyObjects.end());
    }
    // The climb starts at the component's own object. If a listed object's first Rigidbody turns
    // out not to be registered here, the search goes on with the parent.
    for (Transform* t = c.transform(); t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        if (!std::binary_search(bodyObjects.begin(), bodyObjects.end(), go)) continue;
        if (auto* rb = go->GetComponent<Rigidbody>(); rb && rb->entry_ && rb->world_ == &owner) return rb->entry_;
    }
    return nullptr;
}

void PhysicsWorld::Impl::Resolve() {
    CloseHoles();
    if (!structureDirty) return;
    // Cleared before the work starts, so that a change flagged during the pass, as Unplace does
    // for a body's collider, is kept for the next Resolve.
    structureDirty = false;
    // A collider's body changes only with the set of bodies or the object tree; otherwise only new
    // colliders and flipped trigger flags need a look (the search climbs the tree through every
    // object's components, and objects shown and hidden by distance dirty the structure often).
    const bool anyBodyMayChange = bodiesVersion != resolvedBodiesVersion || Transform::scaleEpoch() != resolvedScaleEpoch;
    resolvedBodiesVersion = bodiesVersion;
    resolvedScaleEpoch = Transform::scaleEpoch();
    for (auto& ce : colliders) {
        if (!ce) continue;  // removed during this pass
        const bool trig = ce->collider->isTrigger;
        if (!anyBodyMayChange && ce->placed && trig == ce->placedTrigger) continue;
        BodyEntry* want = FindBody(*ce->collider);
        // Places new colliders and those whose body or trigger flag changed. The attached body and
        // the trigger flag are set between Unplace and Place: the first needs the old values to
        // undo, the second the new ones to choose how the collider enters the world.
        if (!ce->placed || want != ce->attached || trig != ce->placedTrigger) {
            Unplace(*ce);
            ce->attached = want;
            ce->placedTrigger = trig;
            Place(*ce);
        }
    }
    // Wheels are assigned from scratch when the bodies, the tree or the set of wheels may have
    // changed. A wheel with no body above it cannot touch the ground.
    if (anyBodyMayChange || wheelsAdded) {
        wheelsAdded = false;
        for (auto& be : bodies) be->wheels.clear();
        for (WheelCollider* w : wheels)
            if (BodyEntry* be = FindBody(*w)) be->wheels.push_back(w);
            else w->grounded_ = false;
    }
    for (auto& be : bodies) {
        if (be->dirty) RebuildBody(*be);
        // The body's mass is shared equally among its wheels: 1200 on four wheels gives each 300.
        // Bodies are rebuilt in this loop, after the colliders, so that one rebuild takes in all
        // the members placed above.
        const float share = be->wheels.empty() ? 0.0f : be->rb->mass / static_cast<float>(be->wheels.size());
        for (WheelCollider* w : be->wheels) w->sprungMass_ = share;
    }
}

// Expects the attached body and the placed trigger flag to be set. A solid collider with a body
// becomes a member and waits for RebuildBody to put its shape into the compound. The others get a
// collision object of their own, static without a body and riding along as a follower with one.
void PhysicsWorld::Impl::Place(ColliderEntry& ce) {
    ce.placed = true;
    // The clamp keeps the layer usable as a shift into 32 bits.
    ce.layer = Mathf::Clamp(ce.collider->gameObject()->layer(), 0, 31);
    ce.params = Snapshot(*ce.collider);
    watches[ce.slot].poseVersion = ~0ull;
    BuildShape(ce);
    ce.trigger = ce.placedTrigger;
    ce.owner = ce.attached;
    ce.dynamic = false;
    ce.layerBits = 1u << ce.layer;
    if (ce.attached && !ce.placedTrigger) {
        ce.attached->members.push_back(&ce);
        ce.attached->dirty = true;
    } else {
        if (ce.attached) ce.attached->triggers.push_back(&ce);
        AddStandalone(ce);
    }
    // Comes last, because the watch records whether the collider ended up with an object of its
    // own.
    Rewatch(ce);
}

// Copies what the collider was built from into its compact watch, so that PrepareStep can notice
// edits without reading the large entry. Meshes and terrains are watched through their data, the
// other kinds through their centre.
void PhysicsWorld::Impl::Rewatch(ColliderEntry& ce) {
    ColliderWatch& w = watches[ce.slot];
    const ShapeParams& p = ce.params;
    w.collider = ce.collider;
    w.object = ce.collider->gameObject();
    w.kind = p.kind;
    w.size = p.size;
    w.revision = p.revision;
    w.resolution = p.resolution;
    if (p.kind == Collider::Kind::Mesh || p.kind == Collider::Kind::Terrain) w.samples = {p.data, p.dataSize};
    else w.center = p.center;
    w.trigger = ce.placedTrigger;
    w.layer = static_cast<uint8_t>(ce.layer);
    w.standalone = ce.object != nullptr;
    w.follower = ce.attached != nullptr;
    w.restEqual = RestEqual(ce);
    watchListsDirty = true;
}

// Takes the collider out of the world and off its body's lists, but leaves the attached body noted
// so that Place can put it back. The shape itself stays until BuildShape replaces it or the entry
// is reset. A second call does nothing.
void PhysicsWorld::Impl::Unplace(ColliderEntry& ce) {
    if (!ce.placed) return;
    ce.placed = false;
    if (ce.object) {
        world->removeCollisionObject(ce.object.get());
        ce.object.reset();
        rayGrid.Invalidate();
        watches[ce.slot].standalone = false;
        watchListsDirty = true;
    }
    if (BodyEntry* be = ce.attached) {
        auto drop = [&](std::vector<ColliderEntry*>& v) { v.erase(std::remove(v.begin(), v.end(), &ce), v.end()); };
        drop(be->triggers);
        if (std::find(be->members.begin(), be->members.end(), &ce) != be->members.end()) {
            drop(be->members);
            // The compound must not keep a shape that is about to go.
            if (be->compound && ce.shape) be->compound->removeChildShape(ce.shape.get());
            drop(be->children);
            // The body stays in the world with the reduced compound for now; its children, mass
            // centre and inertia are worked out again at the next rebuild.
            be->dirty = true;
            structureDirty = true;
        }
    }
}

bool PhysicsWorld::Impl::BuildShape(ColliderEntry& ce) {
    // Old data goes in the order of who points at whom: rays, then shape, then tree, index arrays
    // and last the mesh that owns the vertices. On a false return the entry has no shape, and
    // AddStandalone and RebuildBody pass over it.
    ce.meshRays.reset();
    ce.meshRaysTried = false;
    ce.shape.reset();
    ce.meshTree.reset();
    ce.meshData.reset();
    ce.meshHold.reset();
    const ShapeParams& p = ce.params;
    const Vector3 s{std::fabs(p.scale.x), std::fabs(p.scale.y), std::fabs(p.scale.z)};
    const float smax = std::max({s.x, s.y, s.z});
    constexpr float kPi = Mathf::PI;
    switch (p.kind) {
        case Collider::Kind::Box: {
            // Half sizes, with negative sizes and scales taken as positive and a floor of 0.001,
            // so that a flat box still has some thickness and volume.
            Vector3 h{std::fabs(p.size.x * s.x) * 0.5f, std::fabs(p.size.y * s.y) * 0.5f, std::fabs(p.size.z * s.z) * 0.5f};
            h = {std::max(h.x, 1e-3f), std::max(h.y, 1e-3f), std::max(h.z, 1e-3f)};
            auto box = std::make_unique<btBoxShape>(ToBt(h));
            const float minHalf = std::min({h.x, h.y, h.z});
            // A thin box gets a margin of a quarter of its smallest half size: 0.1 gives 0.025. At
            // 0.16 the rule would give 0.04, the library's usual margin, so there is no jump at
            // the limit.
            if (minHalf < 0.16f) box->setMargin(minHalf * 0.25f);
            ce.shape = std::move(box);
            ce.halfExtents = h;
            ce.volume = 8.0f * h.x * h.y * h.z;
            break;
        }
        case Collider::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest scale counts: radius 0.5 under a scale
            // of (1, 2, 1) becomes 1.
            const float r = std::max(std::fabs(p.size.x) * smax, 1e-3f);
            ce.shape = std::make_unique<btSphereShape>(r);
            ce.halfExtents = {r, r, r};
            ce.volume = 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case Collider::Kind::Capsule: {
            // Size holds the radius in x, the full height in y and the axis number in z. The
            // radius grows with the larger of the two scales across the axis, the height with the
            // scale along it.
            const int axis = Mathf::Clamp(static_cast<int>(p.size.z), 0, 2);
            const float along = axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
            const float across = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
            const float r = std::max(std::fabs(p.size.x) * across, 1e-3f);
            // The library wants the length between the two cap centres. Radius 0.5 and height 2
            // give 1, and the half size along the axis is 0.5 + 0.5 = 1. A height below the
            // diameter gives 0, which is a sphere.
            const float cyl = std::max(0.0f, std::fabs(p.size.y) * along - 2.0f * r);
            if (axis == 0) ce.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 1) ce.shape = std::make_unique<btCapsuleShape>(r, cyl);
            else ce.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            Vector3 h{r, r, r};
            h[axis] = r + cyl * 0.5f;
            ce.halfExtents = h;
            ce.volume = kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case Collider::Kind::Mesh: {
            auto* mc = static_cast<MeshCollider*>(ce.collider);
            const MeshPtr& mesh = mc->sharedMesh;
            if (!mesh || mesh->triangles.size() < 3 || mesh->vertices.empty()) break;
            const auto nv = static_cast<uint32_t>(mesh->vertices.size());
            // The library follows the indices without checking them, so one that is out of range
            // leaves the collider without a shape.
            for (uint32_t i : mesh->triangles)
                if (i >= nv) {
                    Log::Warning("MeshCollider on '" + ce.collider->gameObject()->name() + "': triangle index out of range");
                    return false;
                }
            // The index arrays below point straight into the mesh's vectors, so the entry keeps a
            // share of the mesh for as long as the shape needs them.
            ce.meshHold = mesh;
            btIndexedMesh im;
            im.m_numTriangles = static_cast<int>(mesh->triangles.size() / 3);
            im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->triangles.data());
            im.m_triangleIndexStride = 3 * sizeof(uint32_t);
            im.m_numVertices = static_cast<int>(nv);
            im.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
            im.m_vertexStride = sizeof(Vector3);
            im.m_indexType = PHY_INTEGER;
            im.m_vertexType = PHY_FLOAT;
            ce.meshData = std::make_unique<btTriangleIndexVertexArray>();
            ce.meshData->addIndexedMesh(im, PHY_INTEGER);
            // The shape's box, found as its constructor would find it, in one pass instead of six.
            if (btVector3 lo, hi; UnitMeshBounds(*ce.meshData, lo, hi)) ce.meshData->setPremadeAabb(lo, hi);
            // The tree is built once, for the scale the shape takes (as the library's own
            // setLocalScaling would build it again), by our faster build of the same tree.
            auto shape = std::make_unique<btBvhTriangleMeshShape>(ce.meshData.get(), true, false);
            if ((shape->getLocalScaling() - ToBt(p.scale)).length2() > SIMD_EPSILON)
                shape->btTriangleMeshShape::setLocalScaling(ToBt(p.scale));
            ce.meshTree = std::make_unique<MeshTree>();
            if (ce.meshTree->Build(ce.meshData.get(), shape->getLocalAabbMin(), shape->getLocalAabbMax())) {
                // The shape does not take ownership of this tree, which is why the entry holds it.
                // Passing the shape's own scaling keeps the library from building the tree a
                // second time.
                shape->setOptimizedBvh(ce.meshTree.get(), shape->getLocalScaling());
            } else {
                ce.meshTree.reset();
                shape->buildOptimizedBvh();
            }
            btVector3 mn, mx;
            shape->getAabb(btTransform::getIdentity(), mn, mx);
            ce.halfExtents = FromBt((mx - mn) * 0.5f);
            // The volume of the bounding box stands in for the mesh's own; RebuildBody uses it as
            // a weight when it shares out mass.
            ce.volume = 8.0f * ce.halfExtents.x * ce.halfExtents.y * ce.halfExtents.z;
            // A static mesh's ray index is made with it, so that no step allocates it later.
            if (!ce.attached) {
                ce.meshRays = MeshRayIndex::Build(*shape);
                ce.meshRaysTried = true;
            }
            ce.shape = std::move(shape);
            break;
        }
        case Collider::Kind::Terrain: {
            auto* tc = static_cast<TerrainCollider*>(ce.collider);
            const int res = tc->resolution;
            if (res < 2 || tc->heights.size() < static_cast<size_t>(res) * static_cast<size_t>(res)) break;
            const float top = std::max(std::fabs(tc->size.y), 1e-3f);
            ce.heights.resize(static_cast<size_t>(res) * static_cast<size_t>(res));
            // Stored heights run from 0 to 1 and are turned into world units here, so the shape's
            // vertical scaling stays 1. The array belongs to the entry because the shape is given
            // a pointer to it.
            for (size_t i = 0; i < ce.heights.size(); ++i) ce.heights[i] = Mathf::Clamp01(tc->heights[i]) * top;
            auto shape = std::make_unique<TerrainShape>(res, ce.heights.data(), top);
            // There is one cell fewer than there are samples on a side: 513 samples over a size of
            // 1024 make 512 cells, each 2 wide.
            const float sx = std::fabs(tc->size.x) / static_cast<float>(res - 1);
            const float sz = std::fabs(tc->size.z) / static_cast<float>(res - 1);
            shape->setLocalScaling(btVector3(std::max(sx, 1e-4f), 1.0f, std::max(sz, 1e-4f)));
            // The library centres a heightfield on the middle of its box, while the collider's
            // position is a corner. A terrain of size (1000, 600, 1000) is therefore shifted by
            // (500, 300, 500) wherever its pose is set.
            ce.terrainOffset = {std::fabs(tc->size.x) * 0.5f, top * 0.5f, std::fabs(tc->size.z) * 0.5f};
            ce.halfExtents = ce.terrainOffset;
            ce.volume = 8.0f * ce.halfExtents.x * ce.halfExtents.y * ce.halfExtents.z;
            ce.shape = std::move(shape);
            break;
        }
    }
    if (!ce.shape) return false;
    ce.shape->setUserPointer(&ce);
    return true;
}

// Sets pose and previous pose alike, so a moved object is not taken to have travelled between
// them. Scale is part of the shape already. The bounds are not refreshed here, so a caller moving
// a static object must do that itself.
void PhysicsWorld::Impl::SetStandalonePose(ColliderEntry& ce) {
    const Transform& t = *ce.collider->transform();
    const Quaternion r = t.rotation();
    const Vector3 p = ce.params.kind == Collider::Kind::Terrain ? t.position() + r * ce.terrainOffset
                                                                 : t.TransformPoint(ce.params.center);
    const btTransform pose(ToBt(r), ToBt(p));
    ce.object->setWorldTransform(pose);
    ce.object->setInterpolationWorldTransform(pose);
}

void PhysicsWorld::Impl::AddStandalone(ColliderEntry& ce) {
    if (!ce.shape) return;
    ce.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = ce.object.get();
    o->setCollisionShape(ce.shape.get());
    o->setUserPointer(static_cast<ObjectEntry*>(&ce));
    // A follower is kinematic since it moves with its body, and a trigger reports contacts without
    // pushing. The static or kinematic flag belongs to the library; whether two objects pair is
    // decided by their entries.
    int flags = ce.attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (ce.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->setFriction(kFriction);
    // Followers are always tested; static objects only against moving ones.
    o->forceActivationState(ce.attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    SetStandalonePose(ce);
    world->addCollisionObject(o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    rayGrid.Invalidate();
    const Transform* t = ce.collider->transform();
    // The version stored here must come from the same function that PrepareStep compares with
    // later: the watched one for static colliders, the plain one for followers.
    watches[ce.slot].poseVersion = ce.attached ? ChainVersion(t) : WatchedChainVersion(t);
}

void PhysicsWorld::Impl::UpdateBodyLayerBits(BodyEntry& be) {
    uint32_t bits = 0;
    // Merges the children's layers into one mask: layers 3 and 8 give 0x108. The mask lets the
    // whole body through if one child might collide; the child callback and GatherPairs then
    // decide for the single colliders.
    for (ColliderEntry* ce : be.children) bits |= 1u << ce->layer;
    be.layerBits = bits;
}

void PhysicsWorld::Impl::RefilterObject(btCollisionObject* obj) {
    // Re-adding makes the broadphase test every overlap again under the new filter.
    rayGrid.Invalidate();
    if (auto* body = btRigidBody::upcast(obj)) {
        world->removeRigidBody(body);
        world->addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    } else {
        world->removeCollisionObject(obj);
        world->addCollisionObject(obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
}

// Makes the body anew from its members: local poses, mass centre, compound, inertia, then the
// settings. The library's body object is kept across rebuilds and just gets a new shape, so its
// address stays the same. It is out of the world meanwhile, because the world holds contacts and
// bounds for the old shape.
void PhysicsWorld::Impl::RebuildBody(BodyEntry& be) {
    be.dirty = false;
    Rigidbody& rb = *be.rb;
    Transform& t = *rb.transform();
    Vector3 lin = rb.velocity_, ang = rb.angularVelocity_;
    if (be.body) {
        // A body that has been simulated knows its velocity better than the component does. The
        // component's values count the first time only.
        lin = FromBt(be.body->getLinearVelocity());
        ang = FromBt(be.body->getAngularVelocity());
    }
    if (be.inWorld) {
        world->removeRigidBody(be.body.get());
        be.inWorld = false;
    }
    const Vector3 rbPos = t.position();
    const Quaternion rbRot = t.rotation();
    const Quaternion inv = Quaternion::Inverse(rbRot);

    be.children.clear();
    be.memberVersions.clear();
    struct Local {
        Vector3 pos;
        Quaternion rot;
    };
    std::vector<Local> locals;
    float totalVolume = 0.0f;
    Vector3 weighted;
    for (ColliderEntry* ce : be.members) {
        // Versions are recorded for every member, with or without a shape, so that they line up
        // with the members list in PrepareStep. The children list holds just those with a shape
        // and lines up with the compound.
        be.memberVersions.push_back(ChainVersion(ce->collider->transform(), &t));
        if (!ce->shape) continue;
        const Transform& ct = *ce->collider->transform();
        const Vector3 world = ce->params.kind == Collider::Kind::Terrain ? ct.position() + ct.rotation() * ce->terrainOffset
                                                                         : ct.TransformPoint(ce->params.center);
        locals.push_back({inv * (world - rbPos), inv * ct.rotation()});
        be.children.push_back(ce);
        totalVolume += ce->volume;
        weighted += locals.back().pos * ce->volume;
    }
    Vector3 com;
    // A mass centre set by hand wins. Otherwise it is the mean of the collider centres weighted by
    // volume: volume 1 at x = 0 and volume 3 at x = 4 give x = 3. With no colliders it is the
    // body's own origin.
    if (rb.centerOfMassSet_) com = rb.centerOfMass_;
    else if (totalVolume > 0.0f) com = weighted / totalVolume;
    be.com = com;

    const float mass = std::max(rb.mass, 1e-4f);
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(be.children.size()));
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < be.children.size(); ++i) {
        ColliderEntry* ce = be.children[i];
        // The library turns a body about its origin, so that origin is put at the mass centre and
        // the children are shifted by the same amount. Converting to and from the transform
        // therefore adds or subtracts the rotated centre elsewhere.
        const btTransform local(ToBt(locals[i].rot), ToBt(locals[i].pos - com));
        compound->addChildShape(local, ce->shape.get());
        // Mass is shared out by volume, as if the whole body had one density.
        const float m = totalVolume > 0.0f ? mass * ce->volume / totalVolume : mass / static_cast<float>(be.children.size());
        const Vector3 h = ce->halfExtents;
        btVector3 d;
        // A sphere has 2/5 m r² about its centre; other kinds are treated as the box around them.
        // A box of mass 12 with half sizes (1, 0.5, 0.5) gets 4 * (0.25 + 0.25) = 2 about x and 4
        // * (1 + 0.25) = 5 about y and z.
        if (ce->params.kind == Collider::Kind::Sphere) d = btVector3(1, 1, 1) * (0.4f * m * h.x * h.x);
        else d = btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) * (m / 3.0f);
        const btMatrix3x3 R = local.getBasis();
        // Turns the child's inertia from its own axes into the body's before the shift to the mass
        // centre is added.
        btMatrix3x3 Ic = R.scaled(d) * R.transpose();
        const btVector3 o = local.getOrigin();
        const btScalar o2 = o.length2();
        // The parallel axis rule: a child away from the mass centre resists turning more. Mass 2
        // at (3, 0, 0) adds nothing about x and 2 * 9 = 18 about y and z.
        Ic[0] += btVector3(o2 - o.x() * o.x(), -o.x() * o.y(), -o.x() * o.z()) * m;
        Ic[1] += btVector3(-o.y() * o.x(), o2 - o.y() * o.y(), -o.y() * o.z()) * m;
        Ic[2] += btVector3(-o.z() * o.x(), -o.z() * o.y(), o2 - o.z() * o.z()) * m;
        for (int r = 0; r < 3; ++r) inertia[r] += Ic[r];
    }
    // The library takes three values along the body's axes, so the off-diagonal terms are left
    // out.
    btVector3 localInertia(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (be.children.empty()) {
        // A rigid body needs some shape even without colliders. The small sphere touches nothing,
        // since a body with no children has no layer bits and ShouldPair turns it down. Its
        // inertia is taken for radius 0.25, which makes 0.025 times the mass.
        if (!be.placeholder) be.placeholder = std::make_unique<btSphereShape>(0.05f);
        localInertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f * 0.25f);
    }
    // The library reads a zero here as an axis that cannot turn, so a small floor in proportion to
    // the mass is kept.
    for (int i = 0; i < 3; ++i) localInertia[i] = std::max(localInertia[i], mass * 1e-4f);
    be.localInertia = localInertia;
    btCollisionShape* shape = be.children.empty() ? static_cast<btCollisionShape*>(be.placeholder.get()) : compound.get();

    if (!be.body) {
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, localInertia);
        be.body = std::make_unique<btRigidBody>(ci);
        be.body->setUserPointer(static_cast<ObjectEntry*>(&be));
    } else {
        be.body->setCollisionShape(shape);
    }
    be.compound = std::move(compound);  // the old one goes now that nothing points at it
    btRigidBody* body = be.body.get();

    be.kinematic = rb.isKinematic;
    be.dynamic = !rb.isKinematic;
    // Keeps the component's value without the floor applied above, because ApplyBodySettings
    // compares it with the component. The raised value would look like a change each step for a
    // mass of zero.
    be.mass = rb.mass;
    be.trigger = false;
    UpdateBodyLayerBits(be);
    // Both type flags are cleared first, so that a body that was kinematic before does not keep
    // the mark when it turns dynamic.
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (be.kinematic) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
        lin = ang = Vector3{};
    } else {
        body->setCollisionFlags(flags);
        body->setMassProps(mass, localInertia);
        body->forceActivationState(ACTIVE_TAG);
    }
    be.useGravity = rb.useGravity;
    // Without this flag the world would give the body its own gravity when it is added below.
    body->setFlags(rb.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    body->setFriction(kFriction);
    body->setRestitution(0.0f);
    body->setSleepingThresholds(0.2f, 0.25f);
    const btTransform pose(ToBt(rbRot), ToBt(rbPos + rbRot * com));
    // Pose and velocities are written to the interpolation copies as well, so the rebuild does not
    // look like movement to the library.
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    body->setLinearVelocity(ToBt(lin));
    body->setAngularVelocity(ToBt(ang));
    body->setInterpolationLinearVelocity(ToBt(lin));
    body->setInterpolationAngularVelocity(ToBt(ang));
    body->updateInertiaTensor();
    body->clearForces();
    world->addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    rayGrid.Invalidate();
    be.inWorld = true;
    // Values the component is not expected to hold, so that ApplyBodySettings finds a difference
    // and writes damping and axis locks to the body again.
    be.drag = be.angularDrag = -1.0f;
    be.constraints = static_cast<RigidbodyConstraints>(~0u);
    be.poseVersion = ChainVersion(&t);
    ApplyBodySettings(be);
}

// --- the step ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::SwitchKinematic(BodyEntry& be) {
    // In place: the same shape, pose and place in the world. A rebuild would make a new compound
    // and re-file the body, and traffic far from the player switches often.
    btRigidBody* body = be.body.get();
    const bool kinematic = be.rb->isKinematic;
    be.kinematic = kinematic;
    be.dynamic = !kinematic;
    const int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        // It carries on with the velocity its last kinematic move gave it.
        body->setCollisionFlags(flags);
        // The inertia comes from the last rebuild. The kinematic state set mass and inertia to
        // zero in the library, so it could not be read back from there.
        body->setMassProps(std::max(be.rb->mass, 1e-4f), be.localInertia);
        body->forceActivationState(ACTIVE_TAG);
    }
    // The library stores gravity as a force, worked out from the mass at the time of the call, so
    // this must follow setMassProps.
    body->setGravity(be.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    body->setInterpolationLinearVelocity(body->getLinearVelocity());
    body->setInterpolationAngularVelocity(body->getAngularVelocity());
    body->updateInertiaTensor();
    body->clearForces();
    // Its pairs were filtered for what it was: they are found again, for what it is, as it moves.
    if (btBroadphaseProxy* proxy = body->getBroadphaseHandle())
        world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, world->getDispatcher());
}

// Compares the component with the values applied last and passes on just the differences. The body
// must exist. Mass is handled apart: it changes the inertia, so the body is marked for a rebuild
// and nothing else is done until then.
void PhysicsWorld::Impl::ApplyBodySettings(BodyEntry& be) {
    Rigidbody& rb = *be.rb;
    if (rb.mass != be.mass) {
        be.dirty = true;
        structureDirty = true;
        return;
    }
    btRigidBody* body = be.body.get();
    if (rb.isKinematic != be.kinematic) SwitchKinematic(be);
    // The damping formula depends on the step length as well as on drag, so a new step length sets
    // it again.
    if (rb.drag != be.drag || rb.angularDrag != be.angularDrag || dt != be.dampingDt) {
        be.drag = rb.drag;
        be.angularDrag = rb.angularDrag;
        be.dampingDt = dt;
        body->setDamping(DampingFor(rb.drag, dt), DampingFor(rb.angularDrag, dt));
    }
    if (rb.useGravity != be.useGravity) {
        be.useGravity = rb.useGravity;
        body->setFlags(rb.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(rb.useGravity && !be.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
        // A sleeping body would not notice that its gravity has changed.
        body->activate();
    }
    if (rb.constraints != be.constraints) {
        be.constraints = rb.constraints;
        // A frozen axis gets factor 0, which cancels forces and impulses along or about it; a free
        // one gets 1.
        auto f = [&](RigidbodyConstraints c) { return HasFlag(rb.constraints, c) ? 0.0f : 1.0f; };
        body->setLinearFactor(btVector3(f(RigidbodyConstraints::FreezePositionX), f(RigidbodyConstraints::FreezePositionY),
                                        f(RigidbodyConstraints::FreezePositionZ)));
        body->setAngularFactor(btVector3(f(RigidbodyConstraints::FreezeRotationX), f(RigidbodyConstraints::FreezeRotationY),
                                         f(RigidbodyConstraints::FreezeRotationZ)));
    }
}

// Brings a moved transform into the library before the step. The body's origin is the mass centre,
// so with position (5, 0, 0), no rotation and centre (0, 1, 0) it goes to (5, 1, 0). Without
// consumeTargets, pending kinematic targets stay for the next real step.
void PhysicsWorld::Impl::SyncBodyFromTransform(BodyEntry& be, bool consumeTargets) {
    btRigidBody* body = be.body.get();
    Transform& t = *be.rb->transform();
    const uint64_t v = ChainVersion(&t);
    const btTransform& cur = body->getWorldTransform();
    if (be.kinematic) {
        // Kinematic poses are set without touching the previous pose, so the library derives the
        // velocity with which they push.
        if (consumeTargets && (be.hasTargetPos || be.hasTargetRot)) {
            const Quaternion rot = be.hasTargetRot ? be.targetRot : FromBt(cur.getRotation());
            // When just one half of a target is set, the other comes from the body's present pose.
            // The position is recovered with the present rotation and shifted again with the new
            // one, so a pure rotation turns about the transform's origin, not the mass centre.
            const Vector3 pos = be.hasTargetPos ? be.targetPos : FromBt(cur.getOrigin()) - FromBt(cur.getRotation()) * be.com;
            body->setWorldTransform(btTransform(ToBt(rot), ToBt(pos + rot * be.com)));
            be.hasTargetPos = be.hasTargetRot = false;
            // The transform does not know of the target yet; this asks WriteBack to move it there
            // after the step.
            be.writeBack = true;
        } else if (v != be.poseVersion) {
            const Quaternion rot = t.rotation();
            body->setWorldTransform(btTransform(ToBt(rot), ToBt(t.position() + rot * be.com)));
        }
    } else if (v != be.poseVersion) {
        const Quaternion rot = t.rotation();
        const btTransform pose(ToBt(rot), ToBt(t.position() + rot * be.com));
        // A dynamic body is teleported: previous pose included, its velocity kept. The bounds are
        // refreshed at once, so that queries before the next step find it at the new place.
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        world->updateSingleAabb(body);
        rayGrid.TreeChanged();
        body->activate();
    }
    // Stored even when a target was used, so the same transform version is not taken for a new
    // edit next time.
    be.poseVersion = v;
}

// Takes in edits in a fixed order: layer matrix and gravity, new structure, changed colliders,
// changed bodies, structure again, and poses last. The second Resolve is needed because the passes
// before it may mark bodies for a rebuild, and poses must go to bodies that are already rebuilt.
void PhysicsWorld::Impl::PrepareStep(bool stepping) {
    CloseHoles();
    if (Physics::layerMatrixVersion() != matrixVersion) {
        // The very first check just stores the version; objects added from then on are filtered by
        // the current matrix.
        const bool first = matrixVersion == ~0u;
        matrixVersion = Physics::layerMatrixVersion();
        if (!first) {
            for (auto& be : bodies)
                if (be->inWorld) RefilterObject(be->body.get());
            for (auto& ce : colliders)
                if (ce->object) RefilterObject(ce->object.get());
        }
    }
    if (!(Physics::gravity == gravity)) {
        gravity = Physics::gravity;
        gravityMagnitude = gravity.magnitude();
        world->setGravity(ToBt(gravity));
        for (auto& be : bodies)
            if (be->body && !be->kinematic) {
                be->body->setGravity(be->useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
                be->body->activate();
            }
    }
    Resolve();

    // Edits since the last step: shapes, trigger flags, layers, children moved inside a body. The
    // entries themselves are read only for what changed.
    // Static colliders' chains need no walk while no transform they hang from has changed, and no
    // layer needs reading while no object's layer has been set.
    bool staticPosesSame = Transform::watchedEpoch() == watchedPoseEpoch;
    const bool layersSame = GameObject::layerEpoch() == watchedLayerEpoch;
    if (Transform::scaleEpoch() != watchedScaleEpoch) {
        staticPosesSame = false;
        // Scales change almost never: a walk up the tree per collider and step is not worth it.
        // (The epoch also moves with every parent link, after which a pose is set again.)
        watchedScaleEpoch = Transform::scaleEpoch();
        for (ColliderWatch& w : watches) w.scaleCurrent = false;
        watchListsDirty = true;
    }
    // Nothing in this pass adds a collider, so the arrays stay where they are.
    ColliderWatch* const watched = watches.data();
    const size_t watchCount = watches.size();
    auto visit = [&](size_t i) {
        ColliderWatch& w = watched[i];
        if (!w.collider) return;  // removed during this pass
        const Collider& c = *w.collider;
        // A changed trigger flag decides between member and standalone object, so it is left to
        // the Resolve that follows the passes.
        if (c.isTrigger != w.trigger) {
            structureDirty = true;
            return;
        }
        const bool scaled = !w.scaleCurrent;
        if (scaled) {
            ColliderEntry& ce = *colliders[i];
            // The scale is read again before RestEqual runs, because the comparison is made on the
            // entry.
            ce.scale = c.transform()->lossyScale();
            w.scaleCurrent = true;
            w.restEqual = RestEqual(ce);
            watchListsDirty = true;
        }
        const GameObject& go = *w.object;
        if (!w.restEqual || !ShapeFieldsEqual(c, w)) {
            // Re-placing builds the new shape and drops the library's cached pair state.
            ColliderEntry& ce = *colliders[i];
            Unplace(ce);
            Place(ce);
            return;
        }
        const int layer = layersSame ? w.layer : Mathf::Clamp(go.layer(), 0, 31);
        if (layer != w.layer) {
            ColliderEntry& ce = *colliders[i];
            // A new layer leaves the shape as it is. A standalone object is filtered again by
            // itself; a member changes the merged mask of its body, so the whole body is filtered
            // again.
            ce.layer = layer;
            w.layer = static_cast<uint8_t>(layer);
            ce.layerBits = 1u << layer;
            if (ce.object) RefilterObject(ce.object.get());
            else if (ce.attached && !ce.placedTrigger) {
                UpdateBodyLayerBits(*ce.attached);
                if (ce.attached->inWorld) RefilterObject(ce.attached->body.get());
            }
        }
        if (w.standalone) {
            if (w.follower) {
                // Followers ride on the body's transform; a parked body's stay where they are.
                const uint64_t v = ChainVersion(&go.transform());
                // A follower whose scale was read again gets its pose set even if the version
                // looks the same, since a new parent also moves the scale epoch.
                if (v != w.poseVersion || scaled) {
                    w.poseVersion = v;
                    SetStandalonePose(*colliders[i]);
                }
            } else if (!staticPosesSame) {
                const uint64_t v = WatchedChainVersion(&go.transform());
                if (v != w.poseVersion) {
                    ColliderEntry& ce = *colliders[i];
                    w.poseVersion = v;
                    SetStandalonePose(ce);
                    // The world does not refresh the bounds of static objects by itself, so
                    // without this the broadphase would go on looking at the old place.
                    world->updateSingleAabb(ce.object.get());
                    rayGrid.Invalidate();
                }
            }
        }
    };
    if (staticPosesSame && layersSame) {
        // A quiet step: no static pose, layer or scale has changed, so a watch needs its full check
        // only when its collider's own fields differ from it or it follows a body. The others are
        // told apart by comparing bits (equal bits mean equal values; a mere difference in bits
        // goes on to the full check), and the full check then runs on the rest in slot order, as
        // the pass over every watch would have.
        if (watchListsDirty) RebuildWatchLists();
        std::vector<uint32_t>& suspects = watchSuspects;
        suspects.clear();
        for (const BoxWatch& w : boxWatches) {
            const BoxCollider& b = *w.collider;
            if (!(b.isTrigger == w.trigger && SameBits(b.center, w.center) && SameBits(b.size, w.size))) suspects.push_back(w.slot);
        }
        for (const MeshWatch& w : meshWatches) {
            const MeshCollider& m = *w.collider;
            const Mesh* mesh = w.mesh;
            // The pointers are compared first, so the mesh is read only if the collider still
            // holds it. The size packs both counts into one number: 36 indices and 24 vertices
            // give 36 + (24 << 32).
            if (!(m.isTrigger == w.trigger && m.sharedMesh.get() == mesh &&
                  mesh->triangles.size() + (mesh->vertices.size() << 32) == w.dataSize && mesh->version == w.revision))
                suspects.push_back(w.slot);
        }
        for (const uint32_t i : otherWatches) {
            const ColliderWatch& w = watched[i];
            const Collider& c = *w.collider;
            if (!(c.isTrigger == w.trigger && w.scaleCurrent && w.restEqual && ShapeFieldsEqual(c, w))) suspects.push_back(i);
        }
        // Followers go to the full check without a test, since their body may have moved even if
        // no field of theirs changed.
        suspects.insert(suspects.end(), followerWatches.begin(), followerWatches.end());
        std::sort(suspects.begin(), suspects.end());
        for (const uint32_t i : suspects) visit(i);
    } else {
        for (size_t i = 0; i < watchCount; ++i) visit(i);
    }
    watchedPoseEpoch = Transform::watchedEpoch();
    watchedLayerEpoch = GameObject::layerEpoch();
    for (auto& bp : bodies) {
        BodyEntry& be = *bp;
        if (!be.body) continue;
        const Transform* rbt = be.rb->transform();
        // Compares each member's version with the one RebuildBody stored, which catches a child
        // moved within the body. The two lists line up only while the body is clean, so a dirty
        // one is skipped.
        for (size_t i = 0; i < be.members.size() && !be.dirty; ++i)
            if (ChainVersion(be.members[i]->collider->transform(), rbt) != be.memberVersions[i]) {
                be.dirty = true;
                structureDirty = true;
            }
        if (!be.dirty) ApplyBodySettings(be);
    }
    Resolve();
    for (auto& bp : bodies) {
        BodyEntry& be = *bp;
        if (!be.inWorld) continue;
        SyncBodyFromTransform(be, stepping);
        // The velocity before the step is kept for GatherPairs: once the solver has run, the speed
        // of the impact is gone.
        be.preVelocity = FromBt(be.body->getLinearVelocity());
    }
}

// Moves transforms to where the step left the bodies. Sleeping bodies are skipped, and so are
// kinematic ones without a used-up target, which spares their transforms a new version.
void PhysicsWorld::Impl::WriteBack() {
    for (auto& bp : bodies) {
        BodyEntry& be = *bp;
        if (!be.inWorld) continue;
        btRigidBody* body = be.body.get();
        if (be.kinematic) {
            if (!be.writeBack) continue;
            be.writeBack = false;
        } else {
            if (!body->isActive()) continue;
            const float maxW = std::max(0.0f, be.rb->maxAngularVelocity);
            const btVector3 w = body->getAngularVelocity();
            // Shortens the spin to the limit and keeps its axis: length 14 with a limit of 7 is
            // multiplied by 0.5.
            if (w.length2() > maxW * maxW) body->setAngularVelocity(w * (maxW / w.length()));
        }
        const btTransform& wt = body->getWorldTransform();
        const Quaternion rot = FromBt(wt.getRotation());
        Transform& t = *be.rb->transform();
        t.setRotation(rot);
        t.setPosition(FromBt(wt.getOrigin()) - rot * be.com);
        // Taken after both setters, because they change the version; otherwise the next sync would
        // take this write for an edit by the user.
        be.poseVersion = ChainVersion(&t);
    }
}

// Turns the library's contact manifolds into one record for each touching pair of colliders,
// sorted by instance id. Several manifolds may belong to the same pair, so they are collected and
// sorted first and then merged group by group.
void PhysicsWorld::Impl::GatherPairs() {
    raw.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        ObjectEntry* e0 = EntryOf(m->getBody0());
        ObjectEntry* e1 = EntryOf(m->getBody1());
        // Asked again because a manifold may still be there after the layers or flags it was made
        // under have changed.
        if (!ShouldPair(e0, e1)) continue;
        ColliderEntry* c0 = PartOf(e0, m->getContactPoint(0).m_index0);
        ColliderEntry* c1 = PartOf(e1, m->getContactPoint(0).m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (!LayersCollide(1u << c0->layer, 1u << c1->layer)) continue;
        if (c0->trigger || c1->trigger) {
            bool overlap = false;
            // The library also keeps contacts for shapes that are close but apart, with a positive
            // distance. A trigger counts as entered when at least one point really touches or
            // overlaps.
            for (int k = 0; k < np && !overlap; ++k) overlap = m->getContactPoint(k).getDistance() <= 0.0f;
            if (!overlap) continue;
        }
        // The lower id becomes the first of the pair, so that a pair has the same key in every
        // step, whichever order the library lists it in. The swap is noted because the normals
        // then need turning.
        const bool swap = c0->collider->GetInstanceID() > c1->collider->GetInstanceID();
        raw.push_back({swap ? c1 : c0, swap ? c0 : c1, m, swap, i});
    }
    std::sort(raw.begin(), raw.end(), [](const RawManifold& x, const RawManifold& y) {
        const uint64_t xa = x.a->collider->GetInstanceID(), ya = y.a->collider->GetInstanceID();
        if (xa != ya) return xa < ya;
        const uint64_t xb = x.b->collider->GetInstanceID(), yb = y.b->collider->GetInstanceID();
        if (xb != yb) return xb < yb;
        return x.order < y.order;
    });

    current.clear();
    contactBuffer.clear();
    auto velocityOf = [](const ColliderEntry* ce) { return ce->attached ? ce->attached->preVelocity : Vector3{}; };
    for (size_t g = 0; g < raw.size();) {
        size_t end = g + 1;
        while (end < raw.size() && raw[end].a == raw[g].a && raw[end].b == raw[g].b) ++end;
        PairRecord r;
        r.a = raw[g].a->collider;
        r.b = raw[g].b->collider;
        r.idA = r.a->GetInstanceID();
        r.idB = r.b->GetInstanceID();
        r.trigger = raw[g].a->trigger || raw[g].b->trigger;
        r.first = static_cast<uint32_t>(contactBuffer.size());
        r.relativeVelocity = velocityOf(raw[g].b) - velocityOf(raw[g].a);
        if (!r.trigger) {
            // Contacts are stored twice, first as seen by the first collider and then by the
            // second with normals and roles reversed. Three contacts starting at 10 fill 10 to 12
            // for the first and 13 to 15 for the second. Offsets are stored, not pointers, because
            // the buffer may grow.
            for (int view = 0; view < 2; ++view) {
                for (size_t k = g; k < end; ++k) {
                    const RawManifold& rm = raw[k];
                    for (int q = 0; q < rm.manifold->getNumContacts(); ++q) {
                        const btManifoldPoint& pt = rm.manifold->getContactPoint(q);
                        // The library's normal points from its second object towards its first.
                        Vector3 nA = FromBt(pt.m_normalWorldOnB);
                        if (rm.swapped) nA = -nA;
                        const Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                        if (view == 0) {
                            contactBuffer.push_back({point, nA, pt.getDistance(), r.a, r.b});
                            r.impulseOnA += nA * pt.getAppliedImpulse();
                        } else {
                            contactBuffer.push_back({point, -nA, pt.getDistance(), r.b, r.a});
                        }
                    }
                }
                if (view == 0) r.count = static_cast<uint32_t>(contactBuffer.size()) - r.first;
            }
        }
        current.push_back(r);
        g = end;
    }
}

// Walks the two sorted lists side by side. If the step before had pairs 1-2 and 1-3 and this one
// has 1-3 and 1-4, the result is exit for 1-2, stay for 1-3 and enter for 1-4.
void PhysicsWorld::Impl::Dispatch() {
    events.clear();
    size_t i = 0, j = 0;
    while (i < current.size() || j < previous.size()) {
        if (j == previous.size() || (i < current.size() && current[i] < previous[j])) {
            events.push_back({EventType::Enter, current[i++]});
        } else if (i == current.size() || previous[j] < current[i]) {
            PairEvent ev{EventType::Exit, previous[j++]};
            // The contact buffer holds this step's points only, so an exit must not refer to its
            // old range.
            ev.pair.count = 0;
            events.push_back(ev);
        } else {
            events.push_back({EventType::Stay, current[i++]});
            ++j;
        }
    }
    // The lists are swapped before the callbacks run, so a collider removed by one of them is also
    // dropped from the records the next step compares with.
    previous.swap(current);
    for (size_t k = 0; k < events.size(); ++k) Deliver(events[k]);
    events.clear();
}

// Tells both sides of a pair in turn, first the collider's own object and then its body's object
// if that is another one. The event is taken by reference, since Remove clears its pair when a
// callback takes one of the colliders away.
void PhysicsWorld::Impl::Deliver(PairEvent& ev) {
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? ev.pair.a : ev.pair.b;
        Collider* other = side == 0 ? ev.pair.b : ev.pair.a;
        if (!self || !other) return;
        GameObject* targets[2] = {self->gameObject(), nullptr};
        if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != targets[0]) targets[1] = rb->gameObject();
        if (ev.pair.trigger) {
            for (GameObject* go : targets)
                ForEachReceiver(go, [&](Component& c) {
                    if (!ev.pair.a) return;  // a callback removed one of the two
                    switch (ev.type) {
                        case EventType::Enter: c.OnTriggerEnter(*other); break;
                        case EventType::Stay: c.OnTriggerStay(*other); break;
                        case EventType::Exit: c.OnTriggerExit(*other); break;
                    }
                });
            continue;
        }
        Collision col;
        Rigidbody* orb = other->attachedRigidbody();
        col.collider = other;
        col.rigidbody = orb;
        col.gameObject = orb ? orb->gameObject() : other->gameObject();
        col.transform = orb ? orb->transform() : other->transform();
        // The stored values are as seen by the first collider and change sign for the second. If
        // the first moves at 5 along x into a static one, it is told -5 and the other +5.
        col.relativeVelocity = side == 0 ? ev.pair.relativeVelocity : -ev.pair.relativeVelocity;
        col.impulse = side == 0 ? ev.pair.impulseOnA : -ev.pair.impulseOnA;
        if (ev.pair.count > 0)
            col.contacts = std::span<const ContactPoint>(contactBuffer.data() + ev.pair.first + (side == 0 ? 0 : ev.pair.count),
                                                         ev.pair.count);
        for (GameObject* go : targets)
            ForEachReceiver(go, [&](Component& c) {
                if (!ev.pair.a) return;
                switch (ev.type) {
                    case EventType::Enter: c.OnCollisionEnter(col); break;
                    case EventType::Stay: c.OnCollisionStay(col); break;
                    case EventType::Exit: c.OnCollisionExit(col); break;
                }
            });
    }
}

void PhysicsWorld::Impl::DeliverExitsOf(Collider& c) {
    // A callback may remove further colliders: rescan after each delivery.
    for (;;) {
        auto it = std::find_if(previous.begin(), previous.end(), [&](const PairRecord& r) { return r.a == &c || r.b == &c; });
        if (it == previous.end()) return;
        PairEvent ev{EventType::Exit, *it};
        ev.pair.count = 0;
        // The record is copied and erased before delivery, so the rescan cannot find it twice and
        // no iterator is held while callbacks run.
        previous.erase(it);
        Deliver(ev);
    }
}

// One complete step. The step length is stored first because damping depends on it, wheels act on
// bodies that are already in sync, and transforms are written before the callbacks so that these
// see the new poses.
void PhysicsWorld::Impl::Step(float fixedDt) {
    dt = fixedDt;
    PrepareStep(true);
    UpdateWheels();
    // What may be active: every body and the followers riding on them (the rest is static).
    movers.clear();
    for (auto& be : bodies) {
        if (be->inWorld) movers.push_back(be->body.get());
        for (ColliderEntry* ce : be->triggers)
            if (ce->object) movers.push_back(ce->object.get());
    }
    // Zero substeps makes the library take one step of exactly this length, with no time saved up
    // and no interpolation between steps.
    world->stepSimulation(fixedDt, 0, fixedDt);
    rayGrid.TreeChanged();
    ++steps;
    WriteBack();
    GatherPairs();
    Dispatch();
}

// --- the system ---------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime* runtime) : runtime_(runtime), previous_(gCurrentWorld) {
    // Runs once for the whole program, before the first world is made. CountingFree can handle
    // only blocks that came from the pool, so the allocator has to be in place before the library
    // allocates for a world.
    static const bool hooked = [] {
        btAlignedAllocSetCustom(CountingAlloc, CountingFree);
        // Pair and contact records (the small classes) come by the thousand in a busy town.
        Pool().Reserve(2048, 0, 4);  // 32 .. 512 B: 2 MB
        Pool().Reserve(64, 5, 8);    // 1 .. 8 KiB: 1 MB
        gCompoundChildShapePairCallback = ChildShapesCollide;
        gCompoundCompoundChildShapePairCallback = ChildShapesCollide;
        return true;
    }();
    (void)hooked;
    impl_ = std::make_unique<Impl>(*this);
    gCurrentWorld = this;
    if (runtime_) {
        runtime_->AddSystem(this);
        // Components enabled before the world existed join now.
        runtime_->ForEachComponent([&](Component& c) {
            if (!c.isActiveAndEnabled()) return;
            if (auto* rb = dynamic_cast<Rigidbody*>(&c)) impl_->Add(*rb);
            else if (auto* col = dynamic_cast<Collider*>(&c)) impl_->Add(*col);
            else if (auto* w = dynamic_cast<WheelCollider*>(&c)) impl_->Add(*w);
        });
    }
}

PhysicsWorld::~PhysicsWorld() {
    // The runtime lets go first, so it makes no more calls into a world that is being taken down.
    if (runtime_) runtime_->RemoveSystem(this);
    impl_->CloseHoles();
    for (auto& ce : impl_->colliders) {
        // The components may outlive the world, so their links back are cleared before the entries
        // go. Bodies also take their last simulated velocities with them.
        ce->collider->world_ = nullptr;
        ce->collider->entry_ = nullptr;
    }
    for (auto& be : impl_->bodies) {
        if (be->body) {
            be->rb->velocity_ = FromBt(be->body->getLinearVelocity());
            be->rb->angularVelocity_ = FromBt(be->body->getAngularVelocity());
        }
        be->rb->world_ = nullptr;
        be->rb->entry_ = nullptr;
    }
    for (WheelCollider* w : impl_->wheels) w->world_ = nullptr;
    impl_.reset();
    if (gCurrentWorld == this) gCurrentWorld = previous_;
}

PhysicsWorld* PhysicsWorld::Current() { return gCurrentWorld; }

void PhysicsWorld::FixedStep(float fixedDeltaTime) { impl_->Step(fixedDeltaTime); }

void PhysicsWorld::OnObjectDestroyed(GameObject& obj) {
    // Exits go out while every component of the object still exists.
    for (size_t i = 0; i < obj.components().size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(obj.components()[i].get()); c && c->world_ == this) impl_->Remove(*c, true);
}

void PhysicsWorld::SyncTransforms() {
    // Damping is set from this length, so using the fixed step keeps it equal to what the next
    // real step will use.
    impl_->dt = Time::fixedDeltaTime;
    impl_->PrepareStep(false);
}

int PhysicsWorld::stepCount() const { return impl_->steps; }

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.bodies = static_cast<int>(impl_->bodies.size());
    // Slots emptied since the last CloseHoles are still in the list and are taken off the count.
    s.colliders = static_cast<int>(impl_->colliders.size() - impl_->colliderHoles);
    s.wheels = static_cast<int>(impl_->wheels.size());
    // After a step, this list holds the pairs found in it, less those of colliders removed since.
    for (const PairRecord& r : impl_->previous) (r.trigger ? s.triggerPairs : s.touchingPairs)++;
    return s;
}

long PhysicsWorld::LibraryAllocationCount() { return gLibraryAllocations; }

}  // namespace rc
