#include "game/menus/MenuServices.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"

namespace rc {

AudioSource* FindClickSound() {
    GameObject* obj = GameObject::Find("ClicButton");
    if (!obj) return nullptr;
    if (AudioSource* source = obj->GetComponent<AudioSource>()) return source;
    // The service object may come without its sound; the menus then give it the game's click.
    auto* source = obj->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = SoundBank::Get("click");
    return source;
}

void PlayClick(AudioSource* click) {
    if (click) click->Play();
}

}  // namespace rc
