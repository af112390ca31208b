#include "world/WorldHooks.h"

namespace rc::world {

// The water and world-limit components live with the player's car module; until it is part of
// this build the volumes stand ready with their triggers and these add nothing.

void AttachWaterTop(GameObject& water) { (void)water; }

void AttachWaterExcept(GameObject& except) { (void)except; }

void AttachRepousseLimite(GameObject& limit, int X, int Z, float force) {
    (void)limit;
    (void)X;
    (void)Z;
    (void)force;
}

void AttachManageLimit(GameObject& watcher, GameObject& warning) {
    (void)watcher;
    (void)warning;
}

}  // namespace rc::world
