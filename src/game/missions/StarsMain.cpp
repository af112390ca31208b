/*
 * Runs the bonus stars from the stored state to the pay-out. Each star reads its own key at Start
 * and hides if it was taken before. When the car touches an available one, the star marks its key
 * and calls StarsMain::GetOneMore, which counts, announces and pays, and then the star saves
 * everything together. In free roam, StarsMain::Update shows or hides the remaining stars by their
 * distance to the car.
 */
#include "game/missions/StarsMain.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/missions/MissionCar.h"
#include "game/missions/Write.h"

namespace rc {

namespace {
constexpr int kPlayerCarLayer = 8;
}

void StarsOne::Awake() {
    if (GameObject* main = GameObject::Find("MainStars")) myStars = main->GetComponent<StarsMain>();
}

void StarsOne::Start() {
    // No stored value reads as 0, which means not taken yet; star 3 uses the key "star-3".
    Available = PlayerPrefs::GetInt(Key(), 0) == 0;
    if (!Available) gameObject()->SetActive(false);
}

void StarsOne::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->layer() != kPlayerCarLayer || !Available) return;
    // The star taken, the count and the money go to disk in one save: a crash between two saves
    // could leave the money paid and the star still there to pick up (and pay) again.
    PlayerPrefs::SetInt(Key(), 1);
    // GetOneMore only sets values, so it has to run before the Save below.
    if (StarsMain* m = myStars.get()) m->GetOneMore(transform()->position());
    PlayerPrefs::Save();
    Available = false;
    gameObject()->SetActive(false);
}

void StarsMain::Awake() {
    std::vector<StarsOne*> stars;
    GetComponentsInChildren(stars, true);
    allStars.clear();
    // The list is built once here; a star added under this object later is not in it.
    for (StarsOne* s : stars) allStars.emplace_back(s);
    findStars = PlayerPrefs::GetInt("findstars", 0);
}

void StarsMain::Start() {
    if (GameObject* cam = GameObject::Find("Main Camera")) myWrite = cam->GetComponent<Write>();
    player = MissionCar::Object();
}

void StarsMain::ActiveAllStars(bool yes) {
    for (const Ref<StarsOne>& r : allStars)
        if (StarsOne* s = r.get()) s->gameObject()->SetActive(yes && s->Available);
}

void StarsMain::GetOneMore(const Vector3& position) {
    ++findStars;
    PlayerPrefs::SetInt("findstars", findStars);
    if (Write* w = myWrite.get())
        w->ecrireLimit(true, "You found $5 000 ! (Bonus : " + std::to_string(findStars) + " / 20)");
    // The message is cleared after four seconds.
    Invoke([this] { WriteClearLimit(); }, 4.0f);
    if (!balloonExplode.empty())
        if (const ObjectTemplate* t = Resources::Load(balloonExplode))
            Instantiate(*t, position + Vector3{0, 1, 0}, transform()->rotation());
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
    Config::STARS += kStarMoney;
    PlayerPrefs::SetInt("stars", Config::STARS);
}

void StarsMain::WriteClearLimit() {
    if (Write* w = myWrite.get()) w->ecrireLimit(false, "");
}

void StarsMain::Update() {
    // Distances are checked only when a refresh is flagged and no mission is on.
    if (!Config::refreshObjectQuality || Config::MissionStep != Config::mstepNone) return;
    // The car may not exist yet when Start runs, so the lookup is repeated until it succeeds.
    if (!player) player = MissionCar::Object();
    const GameObject* p = player.get();
    if (!p) return;
    const Vector3 here = p->transform().position();
    for (const Ref<StarsOne>& r : allStars) {
        StarsOne* s = r.get();
        if (!s || !s->Available) continue;
        s->gameObject()->SetActive(Utils::DistanceFast(here, s->transform()->position()) <= Config::ObjectDistance);
    }
}

}  // namespace rc
