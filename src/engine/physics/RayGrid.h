// Candidates for ray queries: static colliders sorted into a ground grid, moving ones in a list.
// Only the physics module's own sources include this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/GroundCells.h"

namespace rc::physics_detail {

// The library's broadphase walks one tree of every object for each ray; with a few hundred static
// colliders (road pieces, buildings, a terrain, large trigger volumes) that walk cost more than the
// ray tests themselves. A ray here visits only the grid cells its ground track crosses and tests
// each object's broadphase box exactly as the library's walk does; the objects found are then
// taken in the walk's own order. So a query gives what the library's would, to the bit: the same
// objects (its ray test of a shape can report a hit just outside the shape's bounds) in the same
// order (of two hits at the same distance, as where two road pieces meet, the first one wins).
class RayGrid {
public:
    // The objects of the world change: the grid is rebuilt at the next query.
    void Invalidate() {
        valid_ = false;
        ++treeEpoch_;
    }
    // The broadphase trees may have been reshaped (a step, a box moved): the walk order is read again.
    void TreeChanged() { ++treeEpoch_; }

    // Finds every object whose broadphase box the segment from `a` to `b` crosses and that
    // `accept(object)` lets through (each one the library's walk would hand to its ray test), and
    // tells how many: FoundObject and Sort below give them. Static objects are those that never
    // move without an Invalidate; `accept` must give the same answer until the next Invalidate (it reads only what an edit
    // re-adds the object for: layers, the trigger flag) or be told apart by the caller's own
    // arguments (an ignored object).
    // What `accept` depends on besides the object. Queries with the same filter get the same
    // answers from it for every object until the next TreeChanged or Invalidate: so the objects
    // near one ray are kept, filtered, for the rays that follow it there (a car's four wheels,
    // a driver's look-ahead fan from one point).
    struct Filter {
        uint32_t mask = 0;
        bool triggers = false;
        const void* ignore = nullptr;
        bool operator==(const Filter&) const = default;
    };
    template <class IsStatic, class Accept>
    size_t Collect(btCollisionWorld& world, const btVector3& a, const btVector3& b, const Filter& filter, IsStatic isStatic,
                   Accept accept);
    // The objects of the last Collect, as found: Sort puts them into the broadphase walk's order,
    // and Before tells the order of two without it (a caller often needs the order of none or of
    // two of them only, and reading it costs a climb up the tree per object).
    btCollisionObject* FoundObject(size_t i) const { return found_[i].object; }
    // Moves found object i to the end of the list.
    void SetAside(size_t i) { std::swap(found_[i], found_.back()); }
    // Puts the first `n` objects found into the walk's order among themselves.
    void Sort(const btCollisionWorld& world, size_t n) {
        if (n > 1) Order(Dbvt(world), n);
    }
    bool Before(const btCollisionWorld& world, size_t i, size_t j);
    // As Collect, for a shape swept from `a` to `b` whose box about its centre is [castMin, castMax]:
    // calls `test(object)` for each object the library's broadphase finds for a convex sweep, in
    // its order, stopping early when it returns false.
    template <class IsStatic, class Accept, class Test>
    void Sweep(btCollisionWorld& world, const btVector3& a, const btVector3& b, const btVector3& castMin, const btVector3& castMax,
               IsStatic isStatic, Accept accept, Test test);

private:
    // An object's place in the broadphase walk: its tree, then the path from the root (the walk
    // takes the second child first), as read in the tree epoch `epoch`.
    struct WalkKey {
        uint64_t key[3] = {0, 0, 0};
        uint64_t epoch = ~uint64_t{0};
    };
    struct Item {
        btVector3 min, max;  // ground footprint used for the cells
        btCollisionObject* object;
        WalkKey walk;
        // The broadphase box (min, max) as of the rebuild, when it cannot change before the next
        // one; otherwise (`live`) it is read from the broadphase at each test.
        btVector3 box[2];
        bool live = true;
    };
    // A moving object's broadphase box, copied once per tree epoch: every ray of a step tests the
    // same few dozen cars, and reading each box through its proxy and leaf costs more than the test.
    struct MovingBox {
        btVector3 box[2];  // min, max
        btCollisionObject* object;
        bool inTree;
    };
    struct Found {
        WalkKey* walk;
        btCollisionObject* object;
    };
    // An object near the rays of the current gather that the filter lets through, with its box
    // as tested (read again at each ray when `live`).
    struct Near {
        btVector3 box[2];  // min, max
        btCollisionObject* object;
        WalkKey* walk;
        bool live;
    };
    // Gathers every object whose box meets [lo, hi] (and every live one in the cells there) that
    // `accept` lets through.
    template <class Accept>
    [[gnu::noinline]] void Gather(const btVector3& lo, const btVector3& hi, const Filter& filter, Accept accept);
    void NextStamp() {
        if (++query_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0);
            query_ = 1;
        }
    }
    void Rebuild(btCollisionWorld& world, auto isStatic);
    static const btDbvtBroadphase& Dbvt(const btCollisionWorld& world) {
        return static_cast<const btDbvtBroadphase&>(*world.getBroadphase());
    }
    // The walk key of a found object, read again if the trees changed since.
    const WalkKey& Key(const btDbvtBroadphase& bp, const Found& f) {
        if (f.walk->epoch != treeEpoch_) {
            ReadWalkKey(bp, f.object, *f.walk);
            f.walk->epoch = treeEpoch_;
        }
        return *f.walk;
    }
    static bool Earlier(const WalkKey& x, const WalkKey& y) {
        const uint64_t* p = x.key;
        const uint64_t* q = y.key;
        return p[0] != q[0] ? p[0] < q[0] : p[1] != q[1] ? p[1] < q[1] : p[2] < q[2];
    }
    // Puts the first `n` objects found into the broadphase walk's order.
    void Order(const btDbvtBroadphase& bp, size_t n);
    void CopyMovingBoxes();
    // Visits the items of the cells under the ground track of the segment a .. a + delta.
    template <class Visit>
    void Cells(const btVector3& a, const btVector3& delta, Visit visit) const;
    // The library's test of a broadphase box against the ray.
    struct Ray {
        btVector3 from, inverse;
        unsigned signs[3];
        btScalar lambdaMax;
        // The segment's bounds with a margin far beyond the rounding of the exact test: a box
        // apart from them cannot pass it, and telling so costs a few comparisons. For a sweep,
        // grown by the swept shape's box.
        btVector3 lo, hi;
        // The direction's inverse and signs, the length and the bounds for a segment from a to b.
        [[gnu::always_inline]] inline void Set(const btVector3& a, const btVector3& b, const btVector3& dir);
        bool Hits(const btCollisionObject* o) const;
        bool Hits(const btVector3& min, const btVector3& max) const;
        [[gnu::always_inline]] inline bool Hits(const btVector3 box[2]) const;
    };

    bool valid_ = false;
    std::vector<Item> items_;            // static objects, grid-sorted ones first
    std::vector<Item> large_, small_;    // rebuild scratch
    std::vector<btCollisionObject*> moving_;
    GroundCells cells_;                  // the grid-sorted items_
    std::vector<uint32_t> stamp_;        // per item: the query that last tested it
    std::vector<Found> found_;
    std::vector<Near> near_;
    btVector3 nearLo_{0, 0, 0}, nearHi_{0, 0, 0};
    uint64_t nearEpoch_ = ~uint64_t{0};   // the tree epoch of the gather; none when it is not the current one
    Filter nearFilter_;
    std::vector<WalkKey> movingWalk_;  // per moving_ object
    std::vector<MovingBox> movingBoxes_;  // per moving_ object, as of movingEpoch_
    uint64_t movingEpoch_ = ~uint64_t{0};
    uint64_t treeEpoch_ = 0;
    static void ReadWalkKey(const btDbvtBroadphase& bp, const btCollisionObject* o, WalkKey& w);
    uint32_t query_ = 0;
    size_t gridded_ = 0;                 // items_[gridded_..] are too large for cells, tested always
};

// --- implementation ---------------------------------------------------------------------------

inline void RayGrid::Ray::Set(const btVector3& a, const btVector3& b, const btVector3& dir) {
    from = a;
    for (int k = 0; k < 3; ++k) {
        inverse[k] = dir[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[k];
        signs[k] = inverse[k] < 0.0;
    }
    lambdaMax = dir.dot(b - a);
    // The largest of the six, as std::max of the list takes it.
    const btScalar reach = std::max(std::max(std::max(std::max(std::max(std::fabs(a.x()), std::fabs(a.y())), std::fabs(a.z())),
                                                      std::fabs(b.x())),
                                             std::fabs(b.y())),
                                    std::fabs(b.z()));
    const btScalar margin = btScalar(0.05) + reach * btScalar(1e-5);
    const btVector3 m(margin, margin, margin);
    lo = a;
    lo.setMin(b);
    hi = a;
    hi.setMax(b);
    lo -= m;
    hi += m;
}

inline bool RayGrid::Ray::Hits(const btVector3 box[2]) const {
    const btVector3 &min = box[0], &max = box[1];
    if (min.x() > hi.x() || max.x() < lo.x() || min.y() > hi.y() || max.y() < lo.y() || min.z() > hi.z() || max.z() < lo.z())
        return false;
    // A box that holds the whole segment with the margin to spare (the terrain, a large trigger)
    // passes the exact test: along each axis the ray enters the box's slab before its start and
    // leaves it after, so the latest entry lies before the start and the earliest exit after it.
    // A segment of no length, or with a coordinate that is not a number, is left to the test.
    if (lambdaMax > btScalar(0.0) && min.y() < lo.y() && max.y() > hi.y() && min.x() < lo.x() && max.x() > hi.x() &&
        min.z() < lo.z() && max.z() > hi.z())
        return true;
    btScalar tmin = 1.0f;
    return btRayAabb2(from, inverse, signs, box, tmin, 0.0f, lambdaMax);
}

inline bool RayGrid::Ray::Hits(const btVector3& min, const btVector3& max) const {
    const btVector3 box[2] = {min, max};
    return Hits(box);
}

inline bool RayGrid::Ray::Hits(const btCollisionObject* o) const {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (!proxy || !proxy->leaf) return false;
    return Hits(proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs());
}

inline void RayGrid::CopyMovingBoxes() {
    movingEpoch_ = treeEpoch_;
    movingBoxes_.resize(moving_.size());
    for (size_t n = 0; n < moving_.size(); ++n) {
        MovingBox& m = movingBoxes_[n];
        m.object = moving_[n];
        const auto* proxy = static_cast<const btDbvtProxy*>(m.object->getBroadphaseHandle());
        m.inTree = proxy && proxy->leaf;
        if (m.inTree) {
            m.box[0] = proxy->leaf->volume.Mins();
            m.box[1] = proxy->leaf->volume.Maxs();
        }
    }
}

inline void RayGrid::ReadWalkKey(const btDbvtBroadphase& bp, const btCollisionObject* o, WalkKey& w) {
    WalkKey& f = w;
    const btDbvtNode* const leaf = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf;
    // The path root first, left-aligned over 128 bits: each level met on the way up pushes the
    // ones below it one place further down, so the root's choice ends up as the highest bit.
    uint64_t high = 0, low = 0;
    int depth = 0;
    const btDbvtNode* node = leaf;
    for (; node->parent; node = node->parent, ++depth) {
        const uint64_t later = node->parent->childs[1] != node;  // walked after its sibling
        low = (low >> 1) | (high << 63);
        high = (high >> 1) | (later << 63);
    }
    if (depth > 128) {
        // Deeper than the key holds: the 128 levels nearest the leaf, as if they were all.
        high = low = 0;
        int d = 0;
        for (node = leaf; node->parent && d < 128; node = node->parent, ++d) {
            if (node->parent->childs[1] == node) continue;
            const int pos = 127 - d;  // level from the root
            (pos < 64 ? high : low) |= uint64_t{1} << (63 - pos % 64);
        }
        while (node->parent) node = node->parent;
    }
    f.key[0] = node == bp.m_sets[0].m_root ? 0 : 1;
    f.key[1] = high;
    f.key[2] = low;
}

void RayGrid::Rebuild(btCollisionWorld& world, auto isStatic) {
    valid_ = true;
    items_.clear();
    moving_.clear();
    // Scratch kept in members: a rebuild (objects shown or hidden by distance) allocates nothing
    // once the lists have reached their working size.
    std::vector<Item>& large = large_;
    std::vector<Item>& small = small_;
    large.clear();
    small.clear();
    btCollisionObjectArray& all = world.getCollisionObjectArray();
    // The cells take a box with some slack; the exact test is made on the live box at query time.
    const btVector3 slack(0.1f, 0.1f, 0.1f);
    float x0 = BT_LARGE_FLOAT, z0 = BT_LARGE_FLOAT, x1 = -BT_LARGE_FLOAT, z1 = -BT_LARGE_FLOAT;
    for (int i = 0; i < all.size(); ++i) {
        btCollisionObject* o = all[i];
        if (!isStatic(o)) {
            moving_.push_back(o);
            continue;
        }
        const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
        if (!proxy || !proxy->leaf) continue;
        Item it;
        it.min = proxy->leaf->volume.Mins() - slack;
        it.max = proxy->leaf->volume.Maxs() + slack;
        it.object = o;
        // In the fixed set a static object's box is its own bounds, kept until it is moved (which
        // invalidates the grid). In the other set it may still be a moved object's enlarged box,
        // which the broadphase trims when it files the object under the fixed set.
        it.live = proxy->stage != btDbvtBroadphase::STAGECOUNT;
        it.box[0] = proxy->leaf->volume.Mins();
        it.box[1] = proxy->leaf->volume.Maxs();
        items_.push_back(it);
    }
    // Cells of about the size of a road piece; objects over many cells (the terrain, world-sized
    // triggers) are tested by every ray instead.
    constexpr float kCell = 32.0f;
    constexpr int kMaxCellsPerSide = 256;
    for (const Item& it : items_) {
        if (it.max.x() - it.min.x() > kCell * 8 || it.max.z() - it.min.z() > kCell * 8) {
            large.push_back(it);
            continue;
        }
        small.push_back(it);
        x0 = std::min(x0, it.min.x());
        z0 = std::min(z0, it.min.z());
        x1 = std::max(x1, it.max.x());
        z1 = std::max(z1, it.max.z());
    }
    items_.swap(small);
    gridded_ = items_.size();
    items_.insert(items_.end(), large.begin(), large.end());
    stamp_.assign(items_.size(), 0);
    query_ = 0;
    movingWalk_.assign(moving_.size(), WalkKey{});
    movingEpoch_ = ~uint64_t{0};
    cells_.Build(gridded_, x0, z0, x1, z1, kCell, kMaxCellsPerSide, [&](size_t n, float& xa, float& za, float& xb, float& zb) {
        const Item& it = items_[n];
        xa = it.min.x();
        za = it.min.z();
        xb = it.max.x();
        zb = it.max.z();
    });
    // A query finds each object at most once: with room for all of them, a ray through more
    // objects than any before it does not grow the list in the middle of a frame.
    found_.reserve(items_.size() + moving_.size());
    near_.reserve(items_.size() + moving_.size());
}

template <class Accept>
void RayGrid::Gather(const btVector3& lo, const btVector3& hi, const Filter& filter, Accept accept) {
    near_.clear();
    nearLo_ = lo;
    nearHi_ = hi;
    nearEpoch_ = treeEpoch_;
    nearFilter_ = filter;
    NextStamp();
    // The same comparisons as the first ones of Ray::Hits: a box they let through for a ray whose
    // bounds lie inside [lo, hi] meets [lo, hi] by them too.
    auto meets = [&](const btVector3& min, const btVector3& max) {
        return !(min.x() > hi.x() || max.x() < lo.x() || min.y() > hi.y() || max.y() < lo.y() || min.z() > hi.z() || max.z() < lo.z());
    };
    {
        // Every moving object is looked at and most are far off: the bounds are held in locals
        // through the loop (the list grows inside it), and the ground axes, which rule out most,
        // come first. The same comparisons, so the same answer.
        const float lx = lo.x(), ly = lo.y(), lz = lo.z(), hx = hi.x(), hy = hi.y(), hz = hi.z();
        const MovingBox* const boxes = movingBoxes_.data();
        WalkKey* const walks = movingWalk_.data();
        for (size_t n = 0, count = movingBoxes_.size(); n < count; ++n) {
            const MovingBox& m = boxes[n];
            const btVector3 &min = m.box[0], &max = m.box[1];
            if (!m.inTree || min.x() > hx || max.x() < lx || min.z() > hz || max.z() < lz || min.y() > hy || max.y() < ly ||
                !accept(m.object))
                continue;
            near_.push_back({{min, max}, m.object, &walks[n], false});
        }
    }
    auto take = [&](uint32_t n) {
        Item& it = items_[n];
        // A live box is read at each ray; it stays within the footprint the item was filed under.
        if ((it.live || meets(it.box[0], it.box[1])) && accept(it.object))
            near_.push_back({{it.box[0], it.box[1]}, it.object, &it.walk, it.live});
    };
    // Items too large for the cells are in none of them: no stamp is needed to take them once.
    auto add = [&](uint32_t n) {
        if (stamp_[n] == query_) return;
        stamp_[n] = query_;
        take(n);
    };
    for (size_t n = gridded_; n < items_.size(); ++n) take(static_cast<uint32_t>(n));
    if (cells_.empty()) return;
    // Every cell an item meeting [lo, hi] was filed under: the item's footprint holds its box, and
    // the cell of a coordinate only grows with it.
    const int ia = cells_.CellX(lo.x()), ib = cells_.CellX(hi.x());
    const int ja = cells_.CellZ(lo.z()), jb = cells_.CellZ(hi.z());
    for (int j = ja; j <= jb; ++j)
        for (int i = ia; i <= ib; ++i) cells_.ForCell(i, j, add);
}

template <class IsStatic, class Accept>
size_t RayGrid::Collect(btCollisionWorld& world, const btVector3& a, const btVector3& b, const Filter& filter, IsStatic isStatic,
                        Accept accept) {
    if (!valid_) Rebuild(world, isStatic);
    if (movingEpoch_ != treeEpoch_) CopyMovingBoxes();
    // Set up as the library's single-ray callback does.
    Ray ray;
    btVector3 dir = b - a;
    dir.normalize();
    ray.Set(a, b, dir);
    found_.clear();
    auto inside = [](const btVector3& lo, const btVector3& hi, const btVector3& glo, const btVector3& ghi) {
        return lo.x() >= glo.x() && lo.y() >= glo.y() && lo.z() >= glo.z() && hi.x() <= ghi.x() && hi.y() <= ghi.y() &&
               hi.z() <= ghi.z();
    };
    // Short rays gather the objects of a box around them, kept for the rays that follow inside it;
    // a ray of more than the gather's reach (or with coordinates out of the world) walks the cells.
    constexpr btScalar kGatherSlack = 4.0f, kGatherRay = 24.0f, kWorld = 1.0e6f;
    bool near = nearEpoch_ == treeEpoch_ && nearFilter_ == filter && inside(ray.lo, ray.hi, nearLo_, nearHi_);
    if (!near) {
        const btVector3 extent = ray.hi - ray.lo;
        if (extent.x() <= kGatherRay && extent.y() <= kGatherRay && extent.z() <= kGatherRay && ray.lo.x() > -kWorld &&
            ray.lo.y() > -kWorld && ray.lo.z() > -kWorld && ray.hi.x() < kWorld && ray.hi.y() < kWorld && ray.hi.z() < kWorld) {
            const btScalar s = kGatherSlack + std::max({extent.x(), extent.y(), extent.z()});
            const btVector3 slack(s, s, s);
            Gather(ray.lo - slack, ray.hi + slack, filter, accept);
            near = inside(ray.lo, ray.hi, nearLo_, nearHi_);
        }
    }
    if (near) {
        for (const Near& n : near_)
            if (n.live ? ray.Hits(n.object) : ray.Hits(n.box)) found_.push_back({n.walk, n.object});
    } else {
        NextStamp();
        auto check = [&](uint32_t n) {
            const Item& it = items_[n];
            if (it.live ? ray.Hits(it.object) : ray.Hits(it.box))
                if (accept(it.object)) found_.push_back({&items_[n].walk, it.object});
        };
        auto visit = [&](uint32_t n) {
            if (stamp_[n] == query_) return;
            stamp_[n] = query_;
            check(n);
        };
        // Objects `accept` turns down are left out before the order is read: the test would skip
        // them anyway, and without them the order is often not needed at all.
        for (size_t n = 0; n < movingBoxes_.size(); ++n) {
            const MovingBox& m = movingBoxes_[n];
            if (m.inTree && ray.Hits(m.box) && accept(m.object)) found_.push_back({&movingWalk_[n], m.object});
        }
        for (size_t n = gridded_; n < items_.size(); ++n) check(static_cast<uint32_t>(n));
        Cells(a, b - a, visit);
    }
    return found_.size();
}

inline void RayGrid::Order(const btDbvtBroadphase& bp, size_t n) {
    Found* const found = found_.data();
    for (size_t i = 0; i < n; ++i) Key(bp, found[i]);
    auto before = [](const Found& x, const Found& y) { return Earlier(*x.walk, *y.walk); };
    if (n <= 16) {
        // A ray finds a handful: sorted in place by insertion, as the library's sort itself
        // does so few (ties, should there be any, keep their order either way).
        for (size_t i = 1; i < n; ++i) {
            const Found f = found[i];
            size_t j = i;
            for (; j > 0 && before(f, found[j - 1]); --j) found[j] = found[j - 1];
            found[j] = f;
        }
    } else {
        std::sort(found, found + n, before);
    }
}

inline bool RayGrid::Before(const btCollisionWorld& world, size_t i, size_t j) {
    const btDbvtBroadphase& bp = Dbvt(world);
    return Earlier(Key(bp, found_[i]), Key(bp, found_[j]));
}

template <class IsStatic, class Accept, class Test>
void RayGrid::Sweep(btCollisionWorld& world, const btVector3& a, const btVector3& b, const btVector3& castMin,
                    const btVector3& castMax, IsStatic isStatic, Accept accept, Test test) {
    if (!valid_) Rebuild(world, isStatic);
    if (movingEpoch_ != treeEpoch_) CopyMovingBoxes();
    // Set up as the library's single-sweep callback does.
    Ray ray;
    const btVector3 delta = b - a;
    ray.Set(a, b, delta.fuzzyZero() ? btVector3(0, 0, 0) : delta.normalized());
    ray.lo += castMin;
    ray.hi += castMax;
    // The library's walk tests each box grown by the shape's.
    auto hits = [&](const btVector3& min, const btVector3& max) {
        if (min.x() > ray.hi.x() || max.x() < ray.lo.x() || min.y() > ray.hi.y() || max.y() < ray.lo.y() || min.z() > ray.hi.z() ||
            max.z() < ray.lo.z())
            return false;
        const btVector3 bounds[2] = {min - castMax, max - castMin};
        btScalar tmin = 1.0f;
        return btRayAabb2(ray.from, ray.inverse, ray.signs, bounds, tmin, 0.0f, ray.lambdaMax);
    };
    auto hitsObject = [&](const btCollisionObject* o) {
        const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
        return proxy && proxy->leaf && hits(proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs());
    };
    found_.clear();
    NextStamp();
    auto check = [&](uint32_t n) {
        const Item& it = items_[n];
        if (it.live ? hitsObject(it.object) : hits(it.box[0], it.box[1]))
            if (accept(it.object)) found_.push_back({&items_[n].walk, it.object});
    };
    auto visit = [&](uint32_t n) {
        if (stamp_[n] == query_) return;
        stamp_[n] = query_;
        check(n);
    };
    for (size_t n = 0; n < movingBoxes_.size(); ++n) {
        const MovingBox& mb = movingBoxes_[n];
        if (mb.inTree && hits(mb.box[0], mb.box[1]) && accept(mb.object)) found_.push_back({&movingWalk_[n], mb.object});
    }
    for (size_t n = gridded_; n < items_.size(); ++n) check(static_cast<uint32_t>(n));
    // Every cell of the swept box: an item meeting it was filed under one of them.
    if (!cells_.empty()) {
        const int ia = cells_.CellX(ray.lo.x()), ib = cells_.CellX(ray.hi.x());
        const int ja = cells_.CellZ(ray.lo.z()), jb = cells_.CellZ(ray.hi.z());
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) cells_.ForCell(i, j, visit);
    }
    // The walk order costs a climb up the tree per object: only worth it with more than one.
    if (found_.size() > 1) Order(Dbvt(world), found_.size());
    for (const Found& f : found_)
        if (!test(f.object)) return;
}

template <class Visit>
void RayGrid::Cells(const btVector3& a, const btVector3& delta, Visit visit) const {
    if (cells_.empty()) return;
    const float minX = cells_.minX(), minZ = cells_.minZ(), cell = cells_.cell();
    // Clip the segment to the grid (the cells' slack covers the rounding of a nearly flat axis).
    const float gx1 = minX + static_cast<float>(cells_.nx()) * cell, gz1 = minZ + static_cast<float>(cells_.nz()) * cell;
    float t0 = 0.0f, t1 = 1.0f;
    const float from[2] = {a.x(), a.z()}, step[2] = {delta.x(), delta.z()}, lo[2] = {minX, minZ}, hi[2] = {gx1, gz1};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(step[k]) < 1e-6f) {
            if (from[k] < lo[k] || from[k] > hi[k]) return;
            continue;
        }
        float ta = (lo[k] - from[k]) / step[k], tb = (hi[k] - from[k]) / step[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return;
    }
    const btVector3 p = a + delta * t0, q = a + delta * t1;
    auto visitCell = [&](int i, int j) { cells_.ForCell(i, j, visit); };
    const bool alongX = std::fabs(q.x() - p.x()) >= std::fabs(q.z() - p.z());
    if (alongX) {
        const int ia = cells_.CellX(std::min(p.x(), q.x())), ib = cells_.CellX(std::max(p.x(), q.x()));
        const float slope = q.x() != p.x() ? (q.z() - p.z()) / (q.x() - p.x()) : 0.0f;
        for (int i = ia; i <= ib; ++i) {
            const float xa = std::max(std::min(p.x(), q.x()), minX + static_cast<float>(i) * cell);
            const float xb = std::min(std::max(p.x(), q.x()), minX + static_cast<float>(i + 1) * cell);
            const float za = p.z() + (xa - p.x()) * slope, zb = p.z() + (xb - p.x()) * slope;
            const int ja = cells_.CellZ(std::min(za, zb) - 0.01f), jb = cells_.CellZ(std::max(za, zb) + 0.01f);
            for (int j = ja; j <= jb; ++j) visitCell(i, j);
        }
    } else {
        const int ja = cells_.CellZ(std::min(p.z(), q.z())), jb = cells_.CellZ(std::max(p.z(), q.z()));
        const float slope = q.z() != p.z() ? (q.x() - p.x()) / (q.z() - p.z()) : 0.0f;
        for (int j = ja; j <= jb; ++j) {
            const float za = std::max(std::min(p.z(), q.z()), minZ + static_cast<float>(j) * cell);
            const float zb = std::min(std::max(p.z(), q.z()), minZ + static_cast<float>(j + 1) * cell);
            const float xa = p.x() + (za - p.z()) * slope, xb = p.x() + (zb - p.z()) * slope;
            const int ia = cells_.CellX(std::min(xa, xb) - 0.01f), ib = cells_.CellX(std::max(xa, xb) + 0.01f);
            for (int i = ia; i <= ib; ++i) visitCell(i, j);
        }
    }
}

}  // namespace rc::physics_detail
