/*
 * Draws a node's successor in two passes over nextId: one counts the usable entries, the other
 * walks to the drawn one.
 */
#include "game/ai/ParcoursInit.h"

#include "engine/core/GameObject.h"
#include "game/core/Utils.h"

namespace rc {

namespace {

ParcoursInit* NodeOf(const Ref<GameObject>& r) {
    GameObject* go = r.get();
    return go ? go->GetComponent<ParcoursInit>() : nullptr;
}

}  // namespace

ParcoursInit* ParcoursInit::ChooseNext() const {
    int usable = 0;
    for (const Ref<GameObject>& r : nextId)
        if (NodeOf(r)) ++usable;
    if (usable == 0) return nullptr;
    int pick = usable > 1 ? Utils::nbRandom(usable) : 0;
    // pick counts down over usable entries alone: of three with the second gone, pick 1 gives the
    // third.
    for (const Ref<GameObject>& r : nextId) {
        ParcoursInit* n = NodeOf(r);
        if (n && pick-- == 0) return n;
    }
    return nullptr;
}

}  // namespace rc
