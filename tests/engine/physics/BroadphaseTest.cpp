#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/Broadphase.h"

using rc::physics_detail::FixedGridBroadphase;

namespace {

// Two broadphases fed the same boxes: the library's own and ours.
struct Twin {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase library;
    FixedGridBroadphase ours;
    std::vector<btBroadphaseProxy*> a, b;  // the same objects in each

    // The broadphases leave their proxies to whoever made them.
    ~Twin() {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i]) Destroy(static_cast<int>(i));
    }

    int Create(const btVector3& lo, const btVector3& hi) {
        a.push_back(library.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
        b.push_back(ours.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
        return static_cast<int>(a.size()) - 1;
    }
    void Move(int i, const btVector3& lo, const btVector3& hi) {
        library.setAabb(a[static_cast<size_t>(i)], lo, hi, &dispatcher);
        ours.setAabb(b[static_cast<size_t>(i)], lo, hi, &dispatcher);
    }
    void Destroy(int i) {
        library.destroyProxy(a[static_cast<size_t>(i)], &dispatcher);
        ours.destroyProxy(b[static_cast<size_t>(i)], &dispatcher);
        a[static_cast<size_t>(i)] = b[static_cast<size_t>(i)] = nullptr;
    }
    void Step() {
        library.calculateOverlappingPairs(&dispatcher);
        ours.calculateOverlappingPairs(&dispatcher);
    }
    // The pair caches hold the same pairs in the same order, and the trees the same leaves.
    void ExpectSame(const std::string& when) const {
        const btBroadphasePairArray& pa = library.m_paircache->getOverlappingPairArray();
        const btBroadphasePairArray& pb = ours.m_paircache->getOverlappingPairArray();
        ASSERT_EQ(pa.size(), pb.size()) << when;
        for (int k = 0; k < pa.size(); ++k) {
            ASSERT_EQ(pa[k].m_pProxy0->m_uniqueId, pb[k].m_pProxy0->m_uniqueId) << when << ", pair " << k;
            ASSERT_EQ(pa[k].m_pProxy1->m_uniqueId, pb[k].m_pProxy1->m_uniqueId) << when << ", pair " << k;
        }
        ASSERT_EQ(library.m_newpairs, ours.m_newpairs) << when;
        ASSERT_EQ(library.m_sets[0].m_leaves, ours.m_sets[0].m_leaves) << when;
        ASSERT_EQ(library.m_sets[1].m_leaves, ours.m_sets[1].m_leaves) << when;
    }
};

struct Scene {
    const char* name;
    int statics, movers;
    float area;       // side of the square the statics stand in
    float speed;      // of the movers, at most, per step along x and z
    int steps;
    // Every `every` steps, one of each: a static nudged, one taken away and a new one put down, a
    // mover teleported (0: never).
    int nudgeEvery, replaceEvery, teleportEvery;
    // At least this share of the searches is answered from the movers' near lists (statics that
    // settle often leave them out of date).
    float nearShare;
};

class BroadphaseTest : public ::testing::TestWithParam<Scene> {};

// Random boxes and movers driving among them, with statics coming, going and being nudged (after
// which they settle back into the fixed tree): every pair the library files, ours files in the
// same order, step by step.
TEST_P(BroadphaseTest, FilesTheLibrarysPairsInItsOrder) {
    const Scene& s = GetParam();
    std::mt19937 rng(1234);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    Twin t;
    std::vector<int> statics;
    auto addStatic = [&] {
        const btVector3 c(uniform(-s.area / 2, s.area / 2), uniform(-2, 2), uniform(-s.area / 2, s.area / 2));
        // Mostly road pieces and buildings, now and then one over many cells (a terrain, a big trigger).
        const float size = uniform(0, 1) < 0.03f ? uniform(300, 900) : uniform(1, 60);
        const btVector3 h(size / 2, uniform(0.5f, 6), uniform(1, 60) / 2);
        statics.push_back(t.Create(c - h, c + h));
    };
    for (int i = 0; i < s.statics; ++i) addStatic();
    struct Mover {
        int id;
        btVector3 at, velocity;
    };
    std::vector<Mover> movers;
    const btVector3 carHalf(1, 0.8f, 2.2f);
    for (int i = 0; i < s.movers; ++i) {
        const btVector3 at(uniform(-s.area / 3, s.area / 3), 0, uniform(-s.area / 3, s.area / 3));
        movers.push_back({t.Create(at - carHalf, at + carHalf), at, btVector3(uniform(-s.speed, s.speed), 0, uniform(-s.speed, s.speed))});
    }
    long pairsSeen = 0;
    for (int step = 0; step < s.steps; ++step) {
        for (Mover& m : movers) {
            m.at += m.velocity;
            for (int k : {0, 2})
                if (std::abs(m.at[k]) > s.area / 2) m.velocity[k] = -m.velocity[k];
            t.Move(m.id, m.at - carHalf, m.at + carHalf);
        }
        if (s.teleportEvery && step % s.teleportEvery == 0) {
            Mover& m = movers[static_cast<size_t>(step) % movers.size()];
            m.at = btVector3(uniform(-s.area / 3, s.area / 3), 0, uniform(-s.area / 3, s.area / 3));
            t.Move(m.id, m.at - carHalf, m.at + carHalf);
        }
        if (s.nudgeEvery && step % s.nudgeEvery == 0) {
            const int id = statics[static_cast<size_t>(rng() % statics.size())];
            btVector3 lo, hi;
            t.library.getAabb(t.a[static_cast<size_t>(id)], lo, hi);
            const btVector3 d(uniform(-2, 2), 0, uniform(-2, 2));
            t.Move(id, lo + d, hi + d);
        }
        if (s.replaceEvery && step % s.replaceEvery == 0) {
            const size_t k = rng() % statics.size();
            t.Destroy(statics[k]);
            statics.erase(statics.begin() + static_cast<std::ptrdiff_t>(k));
            addStatic();
        }
        t.Step();
        ASSERT_NO_FATAL_FAILURE(t.ExpectSame("step " + std::to_string(step)));
        pairsSeen += t.library.m_paircache->getNumOverlappingPairs();
    }
    EXPECT_GT(pairsSeen, s.steps) << "the movers meet things";
    EXPECT_GT(t.ours.gridSearches(), s.steps * s.movers / 2) << "the grid answers the searches";
    EXPECT_GE(static_cast<float>(t.ours.nearSearches()), s.nearShare * static_cast<float>(t.ours.gridSearches()))
        << "the near lists answer their share";
}

INSTANTIATE_TEST_SUITE_P(Scenes, BroadphaseTest,
                         ::testing::Values(Scene{"Town", 400, 12, 1500, 1.5f, 400, 3, 5, 17, 0.25f},
                                           Scene{"Traffic", 400, 12, 800, 0.4f, 600, 7, 11, 29, 0.6f},
                                           Scene{"Quiet", 200, 4, 600, 1.5f, 200, 0, 0, 0, 0.4f},
                                           Scene{"Busy", 150, 30, 400, 1.5f, 300, 1, 2, 3, 0.0f},
                                           Scene{"FewStatics", 3, 6, 60, 1.5f, 200, 2, 1, 0, 0.2f},
                                           // More movers than near lists: they take each other's.
                                           Scene{"ManyMovers", 300, 70, 700, 0.5f, 200, 5, 7, 13, 0.2f},
                                           // More statics near a mover than its list holds.
                                           Scene{"Crowded", 1200, 6, 160, 0.5f, 150, 3, 5, 11, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
