#include "world/Services.h"

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "game/core/DontDestroy.h"

namespace rc::world {

namespace {

// Each service object carries DontDestroy so that it is made once per run. The service
// components themselves join these templates as their modules arrive.
GameObject* ServiceObject(const char* name) {
    GameObject* obj = GameObject::Create(name);
    obj->AddComponent<DontDestroy>();
    return obj;
}

}  // namespace

void RegisterServices() {
    for (const char* name : {"ClicButton", "OVOController", "GoogleAnalytics", "Admob"})
        Resources::RegisterTemplate(name, [name] { return ServiceObject(name); });
}

}  // namespace rc::world
