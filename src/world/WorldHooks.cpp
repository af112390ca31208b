#include "world/WorldHooks.h"

#include "game/vehicle/ManageLimit.h"
#include "game/vehicle/RepousseLimite.h"
#include "game/vehicle/WaterExcept.h"
#include "game/vehicle/WaterTop.h"

namespace rc::world {

// The world builds the volumes; these give them the game's behaviour: water drowns and splashes
// the car (but not on a bridge or in a tunnel), the edges push it back, the watcher warns.

void AttachWaterTop(GameObject& water) { water.AddComponent<WaterTop>(); }

void AttachWaterExcept(GameObject& except) { except.AddComponent<WaterExcept>(); }

void AttachRepousseLimite(GameObject& limit, int X, int Z, float force) {
    auto* push = limit.AddComponent<RepousseLimite>();
    push->X = X;
    push->Z = Z;
    push->force = force;
}

void AttachManageLimit(GameObject& watcher, GameObject& warning) {
    watcher.AddComponent<ManageLimit>()->thisGameobject = &warning;
}

}  // namespace rc::world
