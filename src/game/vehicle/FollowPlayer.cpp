/*
 * Keeps its object one unit ahead of the player's car, and starts the sound and the emitting flag
 * on enable.
 */
#include "game/vehicle/FollowPlayer.h"

#include "engine/audio/AudioSource.h"
#include "game/core/Config.h"
#include "game/vehicle/MyPlayerManager.h"

namespace rc {

void FollowPlayer::OnEnable() {
    emitting = true;
    if (AudioSource* s = GetComponent<AudioSource>()) s->Play();
}

void FollowPlayer::OnDisable() { emitting = false; }

void FollowPlayer::Update() {
    // Looked up again whenever the reference is empty, so the car may appear after this object;
    // the registered player wins over the name search.
    if (!player_) {
        if (MyPlayerManager* p = Config::MyPlayer.get())
            player_ = p->gameObject();
        else
            player_ = GameObject::Find("Player");
    }
    GameObject* car = player_.get();
    if (!car) return;
    const Transform& t = car->transform();
    transform()->setPosition(t.position() + t.forward() * kAhead);
}

}  // namespace rc
