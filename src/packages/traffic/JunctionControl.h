// Right of way at the lane graph's junctions: one small first-come-first-served claim table per junction node.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "packages/traffic/LaneGraph.h"

namespace rc {

// Shared by every car driving one graph. A car asks for its way through a junction (the lane it
// comes in on and the one it leaves by) before it gets there and may go once no earlier claim on
// a crossing path is still in force; cars on paths that do not meet go together, a queue on one
// lane follows its leader in. A claim nobody released is dropped after `claimTimeout`, a request
// that found no room is retried every step: nobody waits forever. Nothing allocates after
// construction.
class JunctionControl {
public:
    explicit JunctionControl(std::shared_ptr<const LaneGraph> graph);

    float claimTimeout = 10;  // s a granted claim blocks others at most
    float waitTimeout = 1;    // s a queued car may go without asking before it loses its place
    float pathClearance = 2.4f;  // m two paths through a junction must stay apart to be taken together

    const LaneGraph& graph() const { return *graph_; }

    // Whether `car` may drive from lane `from` into lane `to` through their shared junction now.
    // The first call queues the car; later calls (every step while it waits) keep its place.
    bool Request(const void* car, int from, int to, double now);
    // The car is through (or gave up): its claim at `node` goes.
    void Release(int node, const void* car);
    // Drops every claim of `car` (parked, destroyed, crashed).
    void ReleaseAll(const void* car);

    // Whether the two ways through one junction may be driven at the same time.
    bool Compatible(int fromA, int toA, int fromB, int toB) const;
    // Cars holding a granted claim at `node`, for tests and debugging.
    int Holders(int node) const;

private:
    static constexpr int kSlots = 8;
    struct Claim {
        const void* car = nullptr;
        int from = -1, to = -1;
        double seen = 0;        // last asked: a waiter that stops asking is dropped
        double grantedAt = -1;  // < 0 while waiting
        uint32_t order = 0;
    };
    struct Junction {
        std::array<Claim, kSlots> claims;
    };
    std::shared_ptr<const LaneGraph> graph_;
    std::vector<Junction> junctions_;  // one per node
    uint32_t nextOrder_ = 1;
};

}  // namespace rc
