/*
 * Forwards the menu's interstitial requests to the shared AdMob_Manager and tells callers whether
 * an ad is ready. Calls reach the manager when its Instance exists and ShipsAds() holds, so in the
 * editor, or before a manager exists, they do nothing beyond logging. The show, hide, pause and
 * resume calls for the plain ad just trace their names under Config::DEBUG.
 */
#include "game/services/ads/AdmobController.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/core/Config.h"
#include "game/services/ads/AdMob_Manager.h"

namespace rc {

namespace {
void Trace(const char* name) {
    if (Config::DEBUG) Log::Info(name);
}
std::string B(bool v) { return v ? "True" : "False"; }
}  // namespace

bool AdmobController::ShipsAds() { return !Application::isEditor; }

void AdmobController::reloadAd() {
    Trace("reloadAdmob");
    if (auto* m = AdMob_Manager::Instance.get(); m && ShipsAds()) m->CancelInterstitial();
}
void AdmobController::killAd() {
    Trace("killAd");
    if (auto* m = AdMob_Manager::Instance.get(); m && ShipsAds()) m->CancelInterstitial();
}
void AdmobController::showAd() { Trace("showAdmob"); }
void AdmobController::hideAd() { Trace("hideAdmob"); }
void AdmobController::pauseAd() { Trace("pauseAdmob"); }
void AdmobController::resumeAd() { Trace("resumeAdmob"); }

void AdmobController::initInterstitial() {
    Trace("initInterstitial");
    if (!ShipsAds()) return;
    if (auto* m = AdMob_Manager::Instance.get()) m->LoadInterstitial(false, false);
    Log::Info("I WANT INIT");
}

// The editor has no ads network, so there the answer stays true and code waiting for an ad can go
// on. Elsewhere a missing manager counts as not loaded.
bool AdmobController::isInterstitielLoaded() {
    bool value = true;
    if (ShipsAds()) {
        auto* m = AdMob_Manager::Instance.get();
        value = m && m->IntIsReady;
        Log::Info("RESPONSE: " + B(value));
    }
    if (Config::DEBUG) Log::Info("isInterstitielLoaded - " + B(value));
    return value;
}

bool AdmobController::isAdMini() {
    const bool value = ShipsAds();
    if (Config::DEBUG) Log::Info("isAdMini - " + B(value));
    return value;
}

// Raises the shared pause flag and makes no call on the manager; presenting the ad is not done
// here.
void AdmobController::showInterstitial() {
    Trace("showInterstitial");
    Config::PauseBecauseInterstitial = true;
}

void AdmobController::loadInterstitial() {
    Trace("loadInterstitial");
    if (auto* m = AdMob_Manager::Instance.get(); m && ShipsAds()) m->LoadInterstitial(false, false);
}

void AdmobController::ReloadIntAdmob() {
    if (auto* m = AdMob_Manager::Instance.get(); m && ShipsAds()) m->LoadInterstitial(false, false);
}

}  // namespace rc
