/*
 * Forwards advert, cross-promotion and analytics calls from the menus and the mission flow to the
 * service singletons. The menus receive pointers to four small link objects, while the missions
 * receive lambdas, whose banner and interstitial calls mostly pass through the same AdsLink. With
 * the service absent, an action does nothing and a query answers false.
 */
#include "game/services/ServiceLinks.h"

#include "game/menus/MenuServices.h"
#include "game/missions/MissionServices.h"
#include "engine/core/GameObject.h"
#include "game/services/ads/AdMob_Manager.h"
#include "game/services/ads/AdmobController.h"
#include "game/services/analytics/GoogleAnalytics.h"
#include "game/services/crosspromo/OVO_Manager.h"

namespace rc {

namespace {

AdMob_Manager* Ads() { return AdMob_Manager::Instance.get(); }
GoogleAnalytics* Analytics() { return GoogleAnalytics::Instance.get(); }

class AdsLink final : public MenuAdManager {
public:
    bool IntIsReady() const override { return Ads() && Ads()->IntIsReady; }
    void ShowInterstitial(bool forced) override {
        // The menus' forced flag arrives as the manager's UseWaitScreen parameter: true asks for
        // the wait screen and does not bypass the manager's own checks.
        if (AdMob_Manager* a = Ads()) a->ShowInterstitial(forced);
    }
    void LoadInterstitial(bool showWhenLoaded, bool forced) override {
        if (AdMob_Manager* a = Ads()) a->LoadInterstitial(showWhenLoaded, forced);
    }
    void RequestBanner() override {
        if (AdMob_Manager* a = Ads()) a->RequestBanner();
    }
    void HideBanner(bool isOverlay) override {
        if (AdMob_Manager* a = Ads()) a->HideBanner(isOverlay);
    }
};

// The older adapter component that sits beside the ad manager on "Admob".
AdmobController* Controller() {
    // Searches by name on each call, so no pointer is held between calls; a missing object and a
    // missing component both give null.
    GameObject* admob = GameObject::Find("Admob");
    return admob ? admob->GetComponent<AdmobController>() : nullptr;
}

class AdapterLink final : public MenuAdAdapter {
public:
    bool isAdMini() const override { return Controller() && Controller()->isAdMini(); }
    void showAdmob() override {
        if (AdmobController* c = Controller()) c->showAd();
    }
    void hideAd() override {
        if (AdmobController* c = Controller()) c->hideAd();
    }
    void pauseAd() override {
        if (AdmobController* c = Controller()) c->pauseAd();
    }
    void resumeAd() override {
        if (AdmobController* c = Controller()) c->resumeAd();
    }
    bool isInterstitialLoaded() const override { return Controller() && Controller()->isInterstitielLoaded(); }
    void requestInterstitial() override {
        if (AdmobController* c = Controller()) c->loadInterstitial();
    }
    void showInterstitial() override {
        if (AdmobController* c = Controller()) c->showInterstitial();
    }
};

class CrossPromoLink final : public MenuCrossPromo {
public:
    void RefreshBanners(int first, int count, bool forced) override {
        // RefreshBanners is static, so the instance test is what keeps it from running before a
        // manager exists.
        if (OVO_Manager::Instance) OVO_Manager::RefreshBanners(first, count, forced);
    }
};

class AnalyticsLink final : public MenuAnalytics {
public:
    void LogScreen(const std::string& name) override {
        if (GoogleAnalytics* g = Analytics()) g->LogScreen(name);
    }
    void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                  int64_t value) override {
        if (GoogleAnalytics* g = Analytics()) g->LogEvent(category, action, label, value);
    }
};

}  // namespace

void InstallServiceLinks() {
    // Function-local statics outlive this call, so the pointers stored below stay valid, and the
    // lambdas can use ads without capturing it. A second call would store the same addresses
    // again.
    static AdsLink ads;
    static AdapterLink adapter;
    static CrossPromoLink crossPromo;
    static AnalyticsLink analytics;
    MenuServices::ads = &ads;
    MenuServices::adapter = &adapter;
    MenuServices::crossPromo = &crossPromo;
    MenuServices::analytics = &analytics;

    MissionServices::RequestBanner = [] { ads.RequestBanner(); };
    MissionServices::HideBanner = [](bool isOverlay) { ads.HideBanner(isOverlay); };
    MissionServices::LoadInterstitial = [](bool displayImmediately, bool useWaitScreen) {
        ads.LoadInterstitial(displayImmediately, useWaitScreen);
    };
    MissionServices::ShowInterstitial = [](bool useWaitScreen) { ads.ShowInterstitial(useWaitScreen); };
    // Read straight from the manager, because AdsLink offers no loading query.
    MissionServices::IntIsLoading = [] { return Ads() && Ads()->IntIsLoading; };
    MissionServices::RefreshBanners = [](int jsonFileId, int wantedSlot, bool forceChangeActive) {
        if (OVO_Manager::Instance) OVO_Manager::RefreshBanners(jsonFileId, wantedSlot, forceChangeActive);
    };
    MissionServices::OnImpression = [](int jsonFileId, int wantedSlot, int index) {
        // The package name is looked up only after the instance test, then the impression is
        // reported under that name.
        if (OVO_Manager::Instance)
            OVO_Manager::OnImpression(OVO_Manager::GetAdPackageName(jsonFileId, wantedSlot, index), true);
    };
    MissionServices::LogScreen = [](const std::string& title) {
        if (GoogleAnalytics* g = Analytics()) g->LogScreen(title);
    };
    MissionServices::LogEvent = [](const std::string& category, const std::string& action) {
        // Mission events carry only a category and an action; label and value are passed as
        // absent, unlike menu events, which supply both.
        if (GoogleAnalytics* g = Analytics()) g->LogEvent(category, action, std::nullopt, std::nullopt);
    };
}

}  // namespace rc
