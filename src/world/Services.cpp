/*
 * Supplies the builders of the objects that outlast a scene change. RegisterServices installs the
 * service links, then files each builder under a name. It hands over the functions themselves, not
 * finished objects. Each builder starts from ServiceObject, which names the object and attaches
 * the component they share, then adds its own parts.
 */
#include "world/Services.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "game/core/DontDestroy.h"
#include "game/services/ServiceLinks.h"
#include "game/services/ads/AdMob_Manager.h"
#include "game/services/ads/AdmobController.h"
#include "game/services/ads/WaitAdsScreen.h"
#include "game/services/analytics/GoogleAnalytics.h"
#include "game/services/crosspromo/OVO_Manager.h"

namespace rc::world {

namespace {

// Each service object carries DontDestroy, so start-up makes it once per run whatever scene
// comes first.
GameObject* ServiceObject(const char* name) {
    GameObject* obj = GameObject::Create(name);
    obj->AddComponent<DontDestroy>();
    return obj;
}

GameObject* ClickSound() {
    GameObject* obj = ServiceObject("ClicButton");
    auto* click = obj->AddComponent<AudioSource>();
    click->clip = SoundBank::Get("click");
    // Playback on waking is turned off so that creating the object makes no click by itself.
    click->playOnAwake = false;
    return obj;
}

GameObject* CrossPromotion() {
    GameObject* obj = ServiceObject("OVOController");
    obj->AddComponent<OVO_Manager>();
    return obj;
}

GameObject* AnalyticsService() {
    GameObject* obj = ServiceObject("GoogleAnalytics");
    obj->AddComponent<GoogleAnalytics>();
    return obj;
}

GameObject* AdvertService() {
    GameObject* obj = ServiceObject("Admob");
    obj->AddComponent<AdMob_Manager>();
    obj->AddComponent<AdmobController>();
    obj->AddComponent<WaitAdsScreen>();
    return obj;
}

}  // namespace

void RegisterServices() {
    InstallServiceLinks();
    // Each key repeats the name its builder gives the object, so one string serves for both
    // template and object.
    Resources::RegisterTemplate("ClicButton", ClickSound);
    Resources::RegisterTemplate("OVOController", CrossPromotion);
    Resources::RegisterTemplate("GoogleAnalytics", AnalyticsService);
    Resources::RegisterTemplate("Admob", AdvertService);
}

}  // namespace rc::world
