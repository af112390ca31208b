#include "game/core/ManageObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/core/Config.h"
#include "game/core/Layers.h"
#include "game/core/Utils.h"

namespace rc {

namespace {

ManageObject::Entry MakeEntry(GameObject* go) {
    const Vector3 p = go->transform().position();
    return {go, p.x, p.z};
}

// Shows the objects within `limit` and hides the others; returns how many are shown.
int Pass(const std::vector<ManageObject::Entry>& list, float fx, float fz, float limit) {
    int shown = 0;
    for (const ManageObject::Entry& e : list) {
        GameObject* go = e.object.get();
        if (!go) continue;
        const bool near = std::fabs(e.x - fx) + std::fabs(e.z - fz) <= limit;
        go->SetActive(near);
        shown += near ? 1 : 0;
    }
    return shown;
}

}  // namespace

void ManageObject::Awake() {
    if (!player) player = GameObject::Find("Main Camera");
    Collect();
}

void ManageObject::Collect() {
    allObjects.clear();
    allObjectsMini.clear();
    allObjectsMission.clear();
    if (Runtime* rt = Runtime::Current()) {
        for (GameObject* go : rt->objects()) {
            if (go->destroyPending()) continue;
            if (go->GetComponent<DistanceObject>() || go->CompareTag(Layers::DistanceObjectTag))
                allObjects.push_back(MakeEntry(go));
            else if (go->GetComponent<DistanceObjectMini>() || go->CompareTag(Layers::DistanceObjectMiniTag))
                allObjectsMini.push_back(MakeEntry(go));
            else if (go->GetComponent<DistanceObjectMission>() || go->CompareTag(Layers::DistanceObjectMissionTag))
                allObjectsMission.push_back(MakeEntry(go));
        }
    }
    objectTotal = static_cast<int>(allObjects.size());
    objectMiniTotal = static_cast<int>(allObjectsMini.size());
}

void ManageObject::Refresh(const Vector3& from) {
    const float d = Config::ObjectDistance;
    objectActive = Pass(allObjects, from.x, from.z, d);
    objectMiniActive = Pass(allObjectsMini, from.x, from.z, d / 3);
    if (Config::MissionStep == Config::mstepNone) Pass(allObjectsMission, from.x, from.z, d);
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
    isActive = true;
}

void ManageObjectDetail::Update() {
    if (!Config::refreshObjectQuality) return;
    GameObject* p = player.get();
    if (!p) return;
    const float d = Utils::DistanceFast(p->transform().position(), myPosition);
    const float limit = Config::ObjectDistance * DistanceMult;
    if (!isActive && d < limit) {
        isActive = true;
        ActiveAll(true);
    } else if (isActive && d >= limit) {
        isActive = false;
        ActiveAll(false);
    }
}

}  // namespace rc
