/*
 * Shows and hides scenery by its distance from a reference object. ManageObject lists the marked
 * objects in Awake; while Config::refreshObjectQuality is set, its Update runs the passes over
 * those lists from the player's current position. Each marker holds the list and slot that Collect
 * gave it and reports its own destruction through Forget, so slots must not shift between two
 * collections. ManageObjectDetail works separately, switching a whole group by the distance to one
 * fixed point.
 */
#include "game/core/ManageObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/core/Config.h"
#include "game/core/Layers.h"
#include "game/core/Utils.h"

namespace rc {

namespace {

constexpr uint8_t kHidden = 0, kShown = 1, kGone = 2;
// Stored as a plain int in each marker; a marker's initial -1 matches no list, which ListOf
// answers with null.
enum ListId { kObjects, kMini, kMission };

// Ordinary and small objects: only a changed decision reaches the object.
int PassOnChange(ManageObject::List& list, float fx, float fz, float limit) {
    int shown = 0;
    const size_t n = list.spots.size();
    for (size_t i = 0; i < n; ++i) {
        ManageObject::Spot& s = list.spots[i];
        if (s.state == kGone) continue;
        // Sum of the two flat offsets, not the straight line, and height is ignored. With limit
        // 100, an object 60 and 50 away gives 110 and is hidden, though it is about 78 away.
        const bool near = std::fabs(s.x - fx) + std::fabs(s.z - fz) <= limit;
        if (near != (s.state == kShown)) {
            GameObject* go = list.objects[i].get();
            if (!go) {
                s.state = kGone;
                continue;
            }
            go->SetActive(near);
            s.state = near ? kShown : kHidden;
        }
        shown += near ? 1 : 0;
    }
    return shown;
}

// Mission objects: set on every pass, whoever changed them since.
void PassAlways(ManageObject::List& list, float fx, float fz, float limit) {
    for (size_t i = 0; i < list.spots.size(); ++i) {
        ManageObject::Spot& s = list.spots[i];
        GameObject* go = list.objects[i].get();
        if (!go) {
            s.state = kGone;
            continue;
        }
        const bool near = std::fabs(s.x - fx) + std::fabs(s.z - fz) <= limit;
        go->SetActive(near);
        s.state = near ? kShown : kHidden;
    }
}

}  // namespace

void DistanceMarker::OnDestroy() {
    if (ManageObject* m = owner_.get()) m->Forget(list_, slot_);
}

ManageObject::List* ManageObject::ListOf(int list) {
    switch (list) {
        case kObjects:
            return &allObjects;
        case kMini:
            return &allObjectsMini;
        case kMission:
            return &allObjectsMission;
        default:
            return nullptr;
    }
}

// Marks the slot instead of erasing it, since erasing would shift the slots remembered by other
// markers. Only a shown object lowers a count; the totals stay as Collect set them.
void ManageObject::Forget(int list, int slot) {
    List* l = ListOf(list);
    if (!l || slot < 0 || static_cast<size_t>(slot) >= l->size()) return;
    Spot& s = l->spots[static_cast<size_t>(slot)];
    if (s.state == kShown) {
        if (list == kObjects) --objectActive;
        if (list == kMini) --objectMiniActive;
    }
    s.state = kGone;
}

void ManageObject::Awake() {
    if (!player) player = GameObject::Find("Main Camera");
    Collect();
}

void ManageObject::Collect() {
    for (List* l : {&allObjects, &allObjectsMini, &allObjectsMission}) {
        l->spots.clear();
        l->objects.clear();
    }
    auto add = [this](GameObject* go, DistanceMarker* marker, int list) {
        List& l = *ListOf(list);
        marker->owner_ = this;
        marker->list_ = list;
        marker->slot_ = static_cast<int>(l.size());
        const Vector3 p = go->transform().position();
        // Starting from the object's own active flag lets the first pass skip objects that are
        // already right.
        l.spots.push_back({p.x, p.z, go->activeSelf() ? kShown : kHidden});
        l.objects.emplace_back(go);
    };
    if (Runtime* rt = Runtime::Current()) {
        for (GameObject* go : rt->objects()) {
            if (go->destroyPending()) continue;
            // Components are tried before tags and the first match wins, so an object lands in one
            // list at most. A marker added for a tag is found as a component by the next Collect.
            if (auto* m = go->GetComponent<DistanceObject>())
                add(go, m, kObjects);
            else if (auto* m = go->GetComponent<DistanceObjectMini>())
                add(go, m, kMini);
            else if (auto* m = go->GetComponent<DistanceObjectMission>())
                add(go, m, kMission);
            else if (go->CompareTag(Layers::DistanceObjectTag))
                add(go, go->AddComponent<DistanceObject>(), kObjects);
            else if (go->CompareTag(Layers::DistanceObjectMiniTag))
                add(go, go->AddComponent<DistanceObjectMini>(), kMini);
            else if (go->CompareTag(Layers::DistanceObjectMissionTag))
                add(go, go->AddComponent<DistanceObjectMission>(), kMission);
        }
    }
    objectTotal = static_cast<int>(allObjects.size());
    objectMiniTotal = static_cast<int>(allObjectsMini.size());
}

void ManageObject::Refresh(const Vector3& from) {
    const float d = Config::ObjectDistance;
    objectActive = PassOnChange(allObjects, from.x, from.z, d);
    // With an object distance of 300, small props are hidden beyond 100.
    objectMiniActive = PassOnChange(allObjectsMini, from.x, from.z, d / 3);
    if (Config::MissionStep == Config::mstepNone) PassAlways(allObjectsMission, from.x, from.z, d);
}

void ManageObject::Update() {
    if (!Config::refreshObjectQuality) return;
    if (GameObject* p = player.get()) Refresh(p->transform().position());
}

void ManageObjectDetail::ActiveAll(bool yes) {
    for (const Ref<GameObject>& r : allActive)
        if (GameObject* go = r.get()) go->SetActive(yes);
}

void ManageObjectDetail::Start() {
    if (!player) player = GameObject::Find("Player");
    myPosition = transform()->position();
    // The group is taken to be showing already, without a call to ActiveAll; if it starts out of
    // range, the first refresh tick hides it.
    isActive = true;
}

void ManageObjectDetail::Update() {
    if (!Config::refreshObjectQuality) return;
    GameObject* p = player.get();
    if (!p) return;
    const float d = Utils::DistanceFast(p->transform().position(), myPosition);
    const float limit = Config::ObjectDistance * DistanceMult;
    // Acts only on a crossing, so a change other code makes to the group's objects lasts until the
    // next one. Exactly at the limit counts as out of range, unlike in the passes above.
    if (!isActive && d < limit) {
        isActive = true;
        ActiveAll(true);
    } else if (isActive && d >= limit) {
        isActive = false;
        ActiveAll(false);
    }
}

}  // namespace rc
