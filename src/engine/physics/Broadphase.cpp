#include "engine/physics/Broadphase.h"

#include <algorithm>
#include <cmath>

namespace rc::physics_detail {

namespace {

// Cells of about the size of a road piece; leaves over many cells (the terrain, world-sized
// triggers) are tested by every search instead.
constexpr float kCell = 32.0f;
constexpr int kMaxCellsPerSide = 256;
// Paths deeper than this are not told apart by the keys: such a search walks the tree.
constexpr int kMaxDepth = 128;
// The grid is built again once this many leaves have settled into the tree or left it since.
constexpr int kMaxSettled = 32;
constexpr int kMaxForgotten = 64;
// How far past a mover's box its near list reaches, each way: a car at speed crosses it in a
// dozen steps or so; a wider reach would make every search test more boxes.
constexpr float kNearReach = 8.0f;
// Searches after which a near list nobody has read is taken as left behind.
constexpr uint64_t kNearStale = 1024;

// Lists grow with room to spare, so that a grid built again over a few more leaves than before
// does not reach the heap in the middle of a step.
template <class T>
void Reserve(std::vector<T>& v, size_t n) {
    if (v.capacity() < n) v.reserve(n + n / 2);
}

bool IsNumber(const btDbvtVolume& v) {
    const btVector3& a = v.Mins();
    const btVector3& b = v.Maxs();
    for (int k = 0; k < 3; ++k)
        if (std::isnan(a[k]) || std::isnan(b[k])) return false;
    return true;
}

// The library's pair filing for two overlapping leaves, as its own tree walk does it.
struct PairFiler final : btDbvt::ICollide {
    explicit PairFiler(btDbvtBroadphase& b) : bp(b) {}
    void Process(const btDbvtNode* na, const btDbvtNode* nb) override {
        if (na == nb) return;
        auto* pa = static_cast<btDbvtProxy*>(na->data);
        auto* pb = static_cast<btDbvtProxy*>(nb->data);
        if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
        bp.m_paircache->addOverlappingPair(pa, pb);
        ++bp.m_newpairs;
    }
    btDbvtBroadphase& bp;
};

}  // namespace

void FixedGridBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                  btDispatcher* dispatcher) {
    if (m_deferedcollide) {
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    // The library's update with its pair search held back; it marks the pairs for a clean-up only
    // when it would have searched, which tells whether to search here.
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    const int fixedLeaves = m_sets[1].m_leaves;
    const Shape shape = FixedShape();
    const bool cleanup = m_needcleanup;
    m_needcleanup = false;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    Reshaped(shape);
    const bool search = m_needcleanup;
    m_needcleanup = cleanup || search;
    if (m_sets[1].m_leaves != fixedLeaves) {
        // A moved object leaves the fixed tree for the other.
        if (m_sets[1].m_leaves == fixedLeaves - 1) Forget(proxy);
        else valid_ = false;
    }
    if (!search) return;
    PairFiler filer(*this);
    if (!CollideFixed(proxy)) m_sets[1].collideTTpersistentStack(m_sets[1].m_root, proxy->leaf, filer);
    m_sets[0].collideTTpersistentStack(m_sets[0].m_root, proxy->leaf, filer);
}

void FixedGridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    for (Near& near : near_)
        if (near.proxy == proxy) near = Near();
    const int fixedLeaves = m_sets[1].m_leaves;
    const Shape shape = FixedShape();
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
    Reshaped(shape);
    if (m_sets[1].m_leaves == fixedLeaves - 1) Forget(static_cast<btDbvtProxy*>(proxy));
    else if (m_sets[1].m_leaves != fixedLeaves) valid_ = false;
}

void FixedGridBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Objects left unmoved for a while settle into the fixed tree here (and nothing leaves it):
    // those of the stage the step moves on to. Should the tree gain other leaves than those, the
    // grid is built again.
    settling_.clear();
    for (btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]; p; p = p->links[1]) settling_.push_back(p);
    const int fixedLeaves = m_sets[1].m_leaves;
    const Shape shape = FixedShape();
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    Reshaped(shape);
    if (m_sets[1].m_leaves == fixedLeaves || !valid_) return;
    bool settled = m_sets[1].m_leaves == fixedLeaves + static_cast<int>(settling_.size());
    for (const btDbvtProxy* p : settling_) settled = settled && p->stage == STAGECOUNT && p->leaf && IsNumber(p->leaf->volume);
    if (!settled || settled_ + static_cast<int>(settling_.size()) > kMaxSettled) {
        valid_ = false;
        return;
    }
    for (const btDbvtProxy* p : settling_) {
        items_.push_back({p->leaf->volume, p->leaf, p, true, 0, {0, 0}});
        stamp_.push_back(0);
        ++settled_;
    }
    ++built_;
}

void FixedGridBroadphase::Forget(const btDbvtProxy* proxy) {
    if (!valid_) return;
    for (Item& it : items_)
        if (it.live && it.proxy == proxy) {
            it.live = false;
            if (++forgotten_ > kMaxForgotten) valid_ = false;
            return;
        }
    valid_ = false;  // not one of the grid's: build it again
}

void FixedGridBroadphase::resetPool(btDispatcher* dispatcher) {
    btDbvtBroadphase::resetPool(dispatcher);
    valid_ = false;
    ++shape_;
}

void FixedGridBroadphase::Process(const btDbvtNode* fixedLeaf, const btDbvtNode* leaf) {
    PairFiler filer(*this);
    filer.Process(fixedLeaf, leaf);
}

void FixedGridBroadphase::Rebuild() {
    valid_ = true;
    ++built_;
    walkOnly_ = false;
    settled_ = forgotten_ = 0;
    // Every leaf of the fixed tree. The scratch lists are members: a rebuild allocates nothing once
    // they have reached their working size.
    std::vector<Item>& small = small_;
    std::vector<Item>& large = large_;
    std::vector<const btDbvtNode*>& stack = stack_;
    small.clear();
    large.clear();
    stack.clear();
    if (m_sets[1].m_root) stack.push_back(m_sets[1].m_root);
    float x0 = BT_LARGE_FLOAT, z0 = BT_LARGE_FLOAT, x1 = -BT_LARGE_FLOAT, z1 = -BT_LARGE_FLOAT;
    while (!stack.empty()) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (n->isinternal()) {
            stack.push_back(n->childs[0]);
            stack.push_back(n->childs[1]);
            continue;
        }
        if (!IsNumber(n->volume)) {
            walkOnly_ = true;
            return;
        }
        const btVector3& lo = n->volume.Mins();
        const btVector3& hi = n->volume.Maxs();
        if (hi.x() - lo.x() > kCell * 8 || hi.z() - lo.z() > kCell * 8) {
            large.push_back({n->volume, n, static_cast<const btDbvtProxy*>(n->data), true, 0, {0, 0}});
            continue;
        }
        small.push_back({n->volume, n, static_cast<const btDbvtProxy*>(n->data), true, 0, {0, 0}});
        x0 = std::min(x0, lo.x());
        z0 = std::min(z0, lo.z());
        x1 = std::max(x1, hi.x());
        z1 = std::max(z1, hi.z());
    }
    // Room for every leaf the grid may come to stand for, so that no search grows the lists.
    const size_t room = small.size() + large.size() + kMaxSettled;
    Reserve(items_, room);
    Reserve(stamp_, room);
    Reserve(found_, room);
    items_.assign(small.begin(), small.end());
    gridded_ = items_.size();
    items_.insert(items_.end(), large.begin(), large.end());
    stamp_.assign(items_.size(), 0);
    query_ = 0;
    cells_.Build(gridded_, x0, z0, x1, z1, kCell, kMaxCellsPerSide, [&](size_t n, float& xa, float& za, float& xb, float& zb) {
        const btDbvtVolume& v = items_[n].volume;
        xa = v.Mins().x();
        za = v.Mins().z();
        xb = v.Maxs().x();
        zb = v.Maxs().z();
    });
}

template <class F>
void FixedGridBroadphase::ForOverlapping(const btDbvtVolume& region, F f) {
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    auto test = [&](uint32_t n) {
        if (items_[n].live && Intersect(items_[n].volume, region)) f(n);
    };
    // Items too large for the cells are in none of them: no stamp is needed to take them once.
    auto visit = [&](uint32_t n) {
        if (stamp_[n] == query_) return;
        stamp_[n] = query_;
        test(n);
    };
    for (size_t n = gridded_; n < items_.size(); ++n) test(static_cast<uint32_t>(n));
    if (!cells_.empty()) {
        const int ia = cells_.CellX(region.Mins().x()), ib = cells_.CellX(region.Maxs().x());
        const int ja = cells_.CellZ(region.Mins().z()), jb = cells_.CellZ(region.Maxs().z());
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) cells_.ForCell(i, j, visit);
    }
}

FixedGridBroadphase::Near* FixedGridBroadphase::NearOf(const btDbvtProxy* proxy) {
    // A mover's home slot by its id first: with a few dozen movers most are found there at once.
    Near& home = near_[static_cast<size_t>(proxy->m_uniqueId) % kNearSlots];
    if (home.proxy == proxy) return &home;
    Near* oldest = &home;
    for (Near& near : near_) {
        if (near.proxy == proxy) return &near;
        if (near.used < oldest->used) oldest = &near;
    }
    // A new mover takes its home slot or else the least recently read one, but only a slot that
    // is free or has gone unread for a while: with more movers than slots, those that have one
    // keep it and the others search the grid itself.
    auto free = [&](const Near& n) { return n.proxy == nullptr || nearClock_ - n.used > kNearStale; };
    Near* taken = free(home) ? &home : free(*oldest) ? oldest : nullptr;
    if (taken) *taken = Near();
    return taken;
}

bool FixedGridBroadphase::CollideFixed(btDbvtProxy* proxy) {
    if (!valid_) Rebuild();
    const btDbvtVolume& q = proxy->leaf->volume;
    if (walkOnly_ || !IsNumber(q)) return false;
    ++nearClock_;
    Near* near = NearOf(proxy);
    uint32_t* const slot = near ? nearItems_.data() + static_cast<size_t>(near - near_.data()) * kNearRoom : nullptr;
    if (near) {
        near->used = nearClock_;
        if (near->proxy == proxy && near->built == built_ && near->region.Contain(q)) {
            ++nearSearches_;
        } else {
            near->proxy = proxy;
            near->built = built_;
            const btVector3 reach(kNearReach, kNearReach, kNearReach);
            near->region = btDbvtVolume::FromMM(q.Mins() - reach, q.Maxs() + reach);
            near->count = 0;
            ForOverlapping(near->region, [&](uint32_t n) {
                if (near->count < kNearRoom) slot[near->count] = n;
                ++near->count;
            });
            near->count = std::min<uint32_t>(near->count, kNearRoom + 1);
        }
    }
    found_.clear();
    auto take = [&](uint32_t n) { found_.push_back({{0, 0}, items_[n].leaf, n}); };
    if (near && near->count <= kNearRoom) {
        for (uint32_t k = 0; k < near->count; ++k)
            if (const uint32_t n = slot[k]; items_[n].live && Intersect(items_[n].volume, q)) take(n);
    } else {
        // No slot, or more near it than a slot holds: the grid itself, in the order it gives them.
        ForOverlapping(q, take);
    }
    if (found_.size() > 1) {
        // The walk's order: at the first level where two paths part, the second child's comes first.
        // An item's path is worked out once for each shape of the tree.
        for (Found& f : found_) {
            Item& it = items_[f.item];
            if (it.keyShape != shape_) {
                int depth = 0;
                for (const btDbvtNode* n = f.leaf; n->parent; n = n->parent) ++depth;
                if (depth > kMaxDepth) return false;
                it.key[0] = it.key[1] = 0;
                int level = depth - 1;
                for (const btDbvtNode* n = f.leaf; n->parent; n = n->parent, --level)
                    if (n->parent->childs[0] == n) it.key[level / 64] |= uint64_t{1} << (63 - level % 64);
                it.keyShape = shape_;
            }
            f.key[0] = it.key[0];
            f.key[1] = it.key[1];
        }
        std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
            return a.key[0] != b.key[0] ? a.key[0] < b.key[0] : a.key[1] < b.key[1];
        });
    }
    for (const Found& f : found_) Process(f.leaf, proxy->leaf);
    ++gridSearches_;
    return true;
}

}  // namespace rc::physics_detail
