// The library's two-tree broadphase with a faster pair search of a moved object against the
// fixed tree. Only the physics module's own sources (and its tests) include this.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstdint>
#include <vector>

#include "engine/physics/GroundCells.h"

namespace rc::physics_detail {

// Each time a moving object's box leaves the room it was given, the library's broadphase walks
// both of its trees for the boxes the new one overlaps and files a pair for each, in the walk's
// order. The fixed tree holds every static collider (hundreds in a town) and that walk was most of
// the cost of moving a car. Here the fixed tree's leaves are also kept in a ground grid; a moved
// box takes the leaves of the cells it covers whose boxes it overlaps (the walk reaches a leaf
// exactly then: every node holds the boxes below it) and files them in the walk's order (the
// second child first), so the same pairs reach the pair cache in the same order. A mover keeps
// the leaves near its box for the searches that follow, while its box stays among them, and a
// leaf's path is kept while the tree keeps its shape. The other tree, of the few moving objects,
// is walked as before. Leaves that leave the fixed tree are struck off and those that settle into
// it are tested by every search, until there are enough of either to build the grid again.
class FixedGridBroadphase final : public btDbvtBroadphase {
public:
    FixedGridBroadphase() : near_(kNearSlots), nearItems_(kNearSlots * kNearRoom) {}
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void resetPool(btDispatcher* dispatcher) override;

    // Pair searches of the fixed tree the grid answered; the others walked the tree.
    long gridSearches() const { return gridSearches_; }
    // Of those, the searches answered from the mover's near list without visiting the grid.
    long nearSearches() const { return nearSearches_; }

private:
    struct Item {
        btDbvtVolume volume;
        const btDbvtNode* leaf;
        const btDbvtProxy* proxy;
        bool live;
        // The leaf's path from the root (see Found) as of the tree's shape `keyShape`.
        uint64_t keyShape = 0;
        uint64_t key[2] = {0, 0};
    };
    // A mover's near list: the grid's live items whose boxes overlapped `region` when gathered.
    // While the mover's box stays inside the region, the boxes it overlaps are among them (a box
    // overlapping a smaller one overlaps the larger), so a search tests only those. Items that
    // leave the tree are struck off the grid's list, which the search reads; a new item or a grid
    // built again makes every near list out of date (`built`). The lists live in a fixed pool of
    // slots made with the broadphase (kNearSlots of kNearRoom items each), so that movers coming
    // and going never reach the heap: a mover that finds no free slot, and a region holding more
    // items than a slot's room, is searched through the grid instead.
    static constexpr size_t kNearSlots = 48, kNearRoom = 192;
    struct Near {
        const btDbvtProxy* proxy = nullptr;
        uint64_t built = 0;
        uint64_t used = 0;   // the search that last read it
        btDbvtVolume region;
        uint32_t count = 0;  // items in the slot's room, or kNearRoom + 1 when they did not fit
    };
    struct Found {
        uint64_t key[2];  // the leaf's path from the root, walked first smallest
        const btDbvtNode* leaf;
        uint32_t item;
    };
    // Files the pairs of the moved `proxy` with the fixed tree's leaves, as the library's walk of
    // that tree would. False when it cannot tell (the caller walks the tree itself).
    bool CollideFixed(btDbvtProxy* proxy);
    void Rebuild();
    // Calls f(item) once for each live item whose box overlaps `region`.
    template <class F>
    void ForOverlapping(const btDbvtVolume& region, F f);
    // The near list of `proxy`: its own slot, else a free or long unread one, else none.
    Near* NearOf(const btDbvtProxy* proxy);
    // `proxy` has left the fixed tree.
    void Forget(const btDbvtProxy* proxy);
    void Process(const btDbvtNode* fixedLeaf, const btDbvtNode* leaf);
    // The fixed tree takes leaves, loses them or is reshaped only by the library's calls these
    // overrides wrap, each of which changes its count of leaves or its reshaping path.
    struct Shape {
        int leaves;
        unsigned path;
    };
    Shape FixedShape() const { return {m_sets[1].m_leaves, m_sets[1].m_opath}; }
    void Reshaped(const Shape& before) {
        if (before.leaves != m_sets[1].m_leaves || before.path != m_sets[1].m_opath) ++shape_;
    }

    bool valid_ = false;
    bool walkOnly_ = false;  // a box the grid cannot stand for (not a number) is in the tree
    // Grid-sorted leaves first, then those too large for cells and those settled since the build.
    std::vector<Item> items_;
    size_t gridded_ = 0;
    int settled_ = 0, forgotten_ = 0;  // since the build
    std::vector<btDbvtProxy*> settling_;
    GroundCells cells_;                // the grid-sorted items
    std::vector<uint32_t> stamp_;      // per item: the query that last tested it
    std::vector<Item> small_, large_;  // rebuild scratch
    std::vector<const btDbvtNode*> stack_;
    std::vector<Found> found_;
    uint32_t query_ = 0;
    uint64_t built_ = 1;            // bumped whenever the items change other than by striking off
    uint64_t shape_ = 1;            // bumped whenever the fixed tree may have changed its shape
    std::vector<Near> near_;            // kNearSlots slots
    std::vector<uint32_t> nearItems_;   // slot k's items from k * kNearRoom
    uint64_t nearClock_ = 0;
    long gridSearches_ = 0, nearSearches_ = 0;
};

}  // namespace rc::physics_detail
