// Every story mission's content instantiated in the loaded open world: the controller of its kind
// on "Mission", everything the controller looks up by name, gates that chain to an end, closed
// race laps, and every placed object above the ground inside the play area.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Physics.h"
#include "game/ai/AICarController.h"
#include "game/ai/ParcoursInit.h"
#include "game/ai/WaypointsContainer.h"
#include "game/core/Config.h"
#include "game/core/InitMissions.h"
#include "game/core/OneMission.h"
#include "game/missions/controllers/ArrestMain.h"
#include "game/missions/controllers/CheckMain.h"
#include "game/missions/controllers/CheckWarn.h"
#include "game/missions/controllers/DriverMain.h"
#include "game/missions/controllers/FollowCar.h"
#include "game/missions/controllers/MeetingMain.h"
#include "game/missions/controllers/ParcoursMain.h"
#include "game/missions/controllers/RaceCheckpoint.h"
#include "game/missions/controllers/ShakeoffMain.h"
#include "game/vehicle/DemolitionCar.h"
#include "world/World.h"
#include "world/WorldMap.h"
#include "world/missions/MissionTemplates.h"

namespace rc::world {
namespace {

// The runtime, physics world and open-world scene are built once and shared by the suite's cases
// through static pointers, while each case adds one mission root and removes it in TearDown. The
// test parameter is the mission number, counted from 1.
class MissionTemplates : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        runtime_ = new Runtime();
        physics_ = new PhysicsWorld(runtime_);
        // Registration comes first because the scene load below and the template lookups in Make
        // both go by name.
        RegisterWorld();
        RegisterMissionTemplates();
        ASSERT_TRUE(SceneManager::LoadSceneNow("FreeFlight"));
        // One frame lets the freshly loaded scene run, so the tutorial exists by the time it is
        // searched for. The frame after Destroy lets the removal take effect; a leftover root
        // would share its name with the one Make(1) creates.
        runtime_->Frame(1.0f / 30.0f);
        // A first run starts the tutorial mission by itself; the cases make their own contents.
        if (GameObject* tutorial = GameObject::Find("M1-prefab")) Destroy(tutorial);
        runtime_->Frame(1.0f / 30.0f);
        // The mission list is static, so it is filled only when nothing has done so already. Make
        // indexes into it.
        if (Config::AllMissions.empty()) InitMissions::setAllMissions();
    }
    static void TearDownTestSuite() {
        // Physics was constructed on the runtime, so it goes first.
        delete physics_;
        delete runtime_;
        physics_ = nullptr;
        runtime_ = nullptr;
        Physics::Reset();
    }

    // The content as the mission manager makes it, run for a few frames.
    GameObject* Make(int id) {
        // Ids count from 1 and the list from 0, so mission 20 is entry 19; at() throws if the list
        // is shorter. The list keeps ownership and currentMISSION only borrows the pointer. It is
        // set before the content is instantiated and run, and the test reads its Type afterwards.
        Config::currentMISSION = Config::AllMissions.at(static_cast<size_t>(id - 1)).get();
        const ObjectTemplate* tmpl = Resources::Load("mission/M" + std::to_string(id) + "-prefab");
        if (!tmpl) return nullptr;
        GameObject* root = Instantiate(*tmpl);
        root->setName("M" + std::to_string(id) + "-prefab");
        // Five frames make a sixth of a second of game time, in which the new objects' scripts can
        // start and look up what they need.
        for (int i = 0; i < 5; ++i) runtime_->Frame(1.0f / 30.0f);
        return root;
    }
    // Runs after a failed case too, hence the null check. The frame after Destroy clears the old
    // content before the next case searches the scene for "Mission", and currentMISSION stays set
    // until that frame is over.
    void TearDown() override {
        if (root_) Destroy(root_);
        runtime_->Frame(1.0f / 30.0f);
        Config::currentMISSION = nullptr;
    }

    static inline Runtime* runtime_ = nullptr;
    static inline PhysicsWorld* physics_ = nullptr;
    GameObject* root_ = nullptr;
};

// Gates from the first, counting to the one without a successor; -1 on a loop.
static int ChainLength(const CheckWarn* first) {
    int n = 0;
    // No gates give 0 and three linked gates give 3. Exactly 500 still count; the 501st step is
    // taken for a loop. The -1 then fails the callers' minimum lengths without a check of its own.
    for (const CheckWarn* g = first; g; g = g->nextCheck.get())
        if (++n > 500) return -1;
    return n;
}

// The controller of each kind, and what it must have found or been given.
bool HasController(GameObject* m, int type, std::string* missing) {
    // Failures are collected instead of returned, so one run names every lacking part. The return
    // value speaks for the controller and the string for its parts; the test checks both.
    auto need = [missing](bool ok, const char* what) {
        if (!ok) *missing += std::string(what) + " ";
    };
    switch (type) {
        case Config::typeMeeting: {
            auto* c = m->GetComponent<MeetingMain>();
            if (!c) return false;
            need(c->EndMission.get(), "EndMission");
            need(c->CameraFirstPos.get() && c->CameraFirstLook.get(), "camera points");
            // The stops are required only of meetings with two steps.
            if (c->Has2Step) need(c->FirstBecon && c->SecondBeacon && c->Beacon && GameObject::Find("MeetingFirst"), "stops");
            return true;
        }
        case Config::typeFollowMe: {
            auto* c = m->GetComponent<FollowCar>();
            if (!c) return false;
            // The && order guards each pointer before the next is followed.
            need(c->aiCar && c->aiCar->waypointsContainer && c->aiCar->waypointsContainer->count() > 10, "leader route");
            need(c->JaugeDist && c->JaugeFill, "distance gauge pictures");
            return true;
        }
        case Config::typeCheckpoint: {
            auto* c = m->GetComponent<CheckMain>();
            if (!c) return false;
            need(c->current() != nullptr, "first gate");
            need(ChainLength(c->firstCheck.get()) >= 5, "gate chain");
            need(GameObject::Find("EndMission"), "EndMission");
            return true;
        }
        case Config::typeRace: {
            auto* c = m->GetComponent<RaceCheckpoint>();
            if (!c) return false;
            need(ChainLength(c->firstCheck.get()) >= 4, "gate chain");
            need(c->AIcars.size() == 3, "three racers");
            for (const auto& car : c->AIcars) {
                // A null car gives a null route, so it is reported as a missing "racer route"
                // instead of being dereferenced. The lap check is then skipped, as it needs at
                // least two waypoints: the first and last must lie less than 25 apart.
                const WaypointsContainer* w = car ? car->waypointsContainer.get() : nullptr;
                need(w && w->count() > 20 && car->gameObject()->layer() == 11, "racer route");
                if (w && w->count() > 1) need(Vector3::Distance(w->position(0), w->position(w->count() - 1)) < 25, "closed lap");
            }
            return true;
        }
        case Config::typeArrest: {
            auto* c = m->GetComponent<ArrestMain>();
            if (!c) return false;
            need(c->aiCar && c->aiCar->myArrestMain, "fleeing car hearing the controller");
            need(c->CameraFirstPos && c->DecorsIntro, "intro");
            need(c->JaugeDist && c->JaugeFill, "damage gauge pictures");
            return true;
        }
        case Config::typeFollowMeCopter: {
            auto* c = m->GetComponent<FollowMeCopter>();
            if (!c) return false;
            // Each name doubles as its own message, so the report shows exactly which object was
            // not found.
            for (const char* n : {"AI", "AIModele", "ai_pale1", "ai_pale2", "ParcoursPos1"}) need(GameObject::Find(n), n);
            const ParcoursInit* p = c->node();
            need(p && p->nextId.size() == 2, "branching path");
            return true;
        }
        case Config::typeShakeOff: {
            auto* c = m->GetComponent<ShakeoffMain>();
            if (!c) return false;
            need(c->aiCar && c->aiCar->_AIType == AIType::ChasePlayer && c->aiCar->myShakeMain, "police car");
            need(c->Endmission && !c->Endmission->activeSelf(), "hidden Endmission");
            need(c->JaugeDist && c->JaugeFill, "escape gauge pictures");
            return true;
        }
        // Nothing is added to the missing list here: an unset ForcePosHeli returns false just as
        // an absent component does.
        case Config::typeDemolition: return m->GetComponent<DemolitionCar>() && m->GetComponent<DemolitionCar>()->ForcePosHeli;
        case Config::typeParcours: {
            auto* c = m->GetComponent<ParcoursMain>();
            if (!c) return false;
            need(c->EndMission && GameObject::Find("ParcoursStar") && GameObject::Find("FallTrigger"), "course");
            return true;
        }
        case Config::typeDriveBoss:
            need(GameObject::Find("EndMission"), "EndMission");
            return m->GetComponent<DriverMain>() != nullptr;
        default: return false;
    }
}

// Walks the whole subtree with EXPECT checks, so every misplaced object is reported. The half unit
// of slack allows for slight sinking: over ground at 40, a height of 39.5 passes and 39.4 fails.
void CheckPlacement(const Transform& t, int id) {
    const Vector3 p = t.position();
    const WorldMap& map = WorldMap::Get();
    EXPECT_LE(std::fabs(p.x), kPlayHalf) << "M" << id << " " << t.gameObject()->name();
    EXPECT_LE(std::fabs(p.z), kPlayHalf) << "M" << id << " " << t.gameObject()->name();
    EXPECT_GE(p.y, map.TerrainHeight(p.x, p.z) - 0.5f) << "M" << id << " " << t.gameObject()->name();
    for (const Transform* c : t.children()) CheckPlacement(*c, id);
}

TEST_P(MissionTemplates, BuildsItsControllerWithEverythingItLooksUp) {
    const int id = GetParam();
    root_ = Make(id);
    ASSERT_NE(root_, nullptr) << "no template for mission " << id;
    Transform* m = root_->transform().Find("Mission");
    ASSERT_NE(m, nullptr);
    // The scene-wide search must return this mission's own object, not a namesake elsewhere. On a
    // mismatch the message names the parent of what was found, or "-".
    GameObject* found = GameObject::Find("Mission");
    EXPECT_EQ(found, m->gameObject()) << (found && found->transform().parent() ? found->transform().parent()->gameObject()->name() : std::string("-"));
    std::string missing;
    EXPECT_TRUE(HasController(m->gameObject(), Config::currentMISSION->Type, &missing))
        << "mission " << id << " lacks the controller of type " << Config::currentMISSION->Type;
    EXPECT_EQ(missing, "") << "mission " << id;
    // The root is the template's origin; what it holds is placed in the world.
    for (const Transform* c : root_->transform().children()) CheckPlacement(*c, id);
}

// Range leaves out its end, so missions 1 to 20 run. The generated test names count from 0, so the
// one ending in /0 is mission 1.
INSTANTIATE_TEST_SUITE_P(Story, MissionTemplates, ::testing::Range(1, 21));

}  // namespace
}  // namespace rc::world
