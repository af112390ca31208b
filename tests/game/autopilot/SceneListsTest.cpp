/*
 * Changes a small scene step by step and, after each step, compares the kept lists with a fresh
 * walk of the same scene. A table of steps drives the test: each makes its change, runs its number
 * of frames and then calls ExpectAsWalked. The same two list objects serve the whole test, so
 * whatever they kept from one read is put to the test by the next. Steps build on one another and
 * must stay in order.
 */
#include "game/autopilot/SceneLists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace rc::autopilot {
namespace {

// Carries no state, as only its presence on an object matters to the lists.
class Mark : public Component {};

// The kept lists must always read what a walk of the scene reads now, whatever changed since the
// last walk: the planning that uses them must decide exactly as before.
class SceneListsTest : public ::testing::Test {
protected:
    // Time and the scene manager keep static state that would otherwise carry over from the
    // previous test. The runtime is a member, so it already exists when this runs.
    void SetUp() override {
        Time::Reset();
        SceneManager::Reset();
        SceneManager::ClearRegistry();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(1.0f / 30.0f);
    }
    // Without a mark the object is a plain one, which a walk must pass through to reach marked
    // objects below it.
    static GameObject* Child(const char* name, GameObject* parent, bool mark = true) {
        GameObject* go = GameObject::Create(name, parent);
        if (mark) go->AddComponent<Mark>();
        return go;
    }
    // Names keep order and repeats: an object with two marks appears twice, so a wrong order or a
    // lost duplicate fails the comparison.
    static std::vector<std::string> Names(const std::vector<Mark*>& marks) {
        std::vector<std::string> out;
        for (const Mark* m : marks) out.push_back(m->gameObject()->name());
        return out;
    }
    // What the kept lists find against what the scene holds now.
    void ExpectAsWalked(GameObject* root, const std::string& step) {
        std::vector<Mark*> walked;
        // The walk is done afresh on each call and serves as the reference. With a null root it is
        // skipped, so the lists must come back empty too.
        if (root) root->GetComponentsInChildren<Mark>(walked);
        EXPECT_EQ(Names(under.Get(root)), Names(walked)) << step;

        // Covers direct, active children only, with "+" for those that carry a mark: a marked A
        // reads "A+", an unmarked Group just "Group".
        std::vector<std::string> kids, keptKids;
        if (root)
            for (Transform* t : root->transform().children())
                if (GameObject* go = t->gameObject(); go->activeInHierarchy())
                    kids.push_back(go->name() + (go->GetComponent<Mark>() ? "+" : ""));
        for (const auto& c : children.Get(root)) keptKids.push_back(c.object->name() + (c.component ? "+" : ""));
        EXPECT_EQ(keptKids, kids) << step;
    }

    Runtime rt;
    ComponentsUnder<Mark> under;
    ChildrenWith<Mark> children;
};

TEST_F(SceneListsTest, ReadWhatAWalkOfTheSceneReadsAfterEachChange) {
    GameObject* root = Child("Root", nullptr, false);
    GameObject* a = Child("A", root);
    GameObject* group = Child("Group", root, false);
    GameObject* b = Child("B", group);
    GameObject* c = Child("C", root);
    GameObject* plain = Child("Plain", root, false);
    GameObject* twice = Child("Twice", root);
    // Hidden before the first read, so B is absent at first and has to appear when the group is
    // shown.
    group->SetActive(false);
    GameObject* other = Child("Other", nullptr, false);
    Child("O1", other);
    GameObject* late = nullptr;

    // The changes capture by reference, so an object made in one step, such as late, is there for
    // the steps after it.
    struct Step {
        const char* what;
        std::function<void()> change;
        int frames;  // run after the change, before the lists are read
    };
    const Step steps[] = {
        {"first read", [] {}, 0},
        {"a group shown: its gate seen at once, in tree order", [&] { group->SetActive(true); }, 0},
        {"one hidden", [&] { c->SetActive(false); }, 0},
        {"one destroyed", [&] { Destroy(a); }, 1},
        {"one created", [&] { late = Child("Late", root); }, 0},
        {"a component destroyed", [&] { Destroy(late->GetComponent<Mark>()); }, 1},
        {"moved under another root (no count changes): seen within the kept frames",
         [&] { c->transform().SetParent(&other->transform()); c->SetActive(true); }, SceneWatch::kKeepFrames},
        {"a component added (no count changes): seen within the kept frames",
         [&] { late->AddComponent<Mark>(); }, SceneWatch::kKeepFrames},
        {"one created as another goes (no count changes): seen within the kept frames",
         [&] {
             // The frame between lets the removal finish before the new object appears. No read
             // happens in between, so the lists meet the same count as before with different
             // objects behind it.
             Destroy(plain);
             Frames(1);
             Child("Swap", root);
         },
         SceneWatch::kKeepFrames},
        {"a group moved to the end of its siblings: read in the new order within the kept frames",
         [&] {
             // Leaving and coming back puts the group last among the root's children, with the
             // number of objects unchanged.
             group->transform().SetParent(&other->transform());
             group->transform().SetParent(&root->transform());
         },
         SceneWatch::kKeepFrames},
        {"nothing changed over the kept frames", [] {}, SceneWatch::kKeepFrames},
        {"a component's removal asked for just as the kept frames run out: no longer read",
         [&] {
             // Uses up the kept frames first, so the removal coincides with the moment the lists
             // are due for a new walk. No frame follows, so the component is read while its
             // removal is still pending.
             Frames(SceneWatch::kKeepFrames);
             Destroy(b->GetComponent<Mark>());
         },
         0},
        {"and gone", [] {}, 1},
        {"one of two on an object removed as the kept frames run out",
         [&] {
             twice->AddComponent<Mark>();
             Frames(SceneWatch::kKeepFrames);
             // Reads here so that the lists really hold both marks before one of them is removed.
             ExpectAsWalked(root, "both read");
             Frames(SceneWatch::kKeepFrames);
             Destroy(twice->GetComponent<Mark>());
         },
         0},
        {"the whole root hidden", [&] { root->SetActive(false); }, 0},
        {"shown again", [&] { root->SetActive(true); }, 0},
    };
    for (const Step& s : steps) {
        s.change();
        Frames(s.frames);
        ExpectAsWalked(root, s.what);
    }
    // Another root, and none.
    ExpectAsWalked(other, "another root");
    ExpectAsWalked(nullptr, "no root");
    // The same lists have now answered for another root and for none, so what they keep must not
    // be handed out for the wrong root.
    ExpectAsWalked(root, "back to the first root");
    Destroy(root);
    Frames(1);
    // The last read was for the root that is now gone, so its kept entries must not show up here.
    // Other holds O1 and also C, moved there earlier.
    ExpectAsWalked(GameObject::Find("Other"), "the first root destroyed");
}

}  // namespace
}  // namespace rc::autopilot
