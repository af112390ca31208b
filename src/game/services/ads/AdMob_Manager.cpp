/*
 * Loads, shows and hides an interstitial, a managed banner and a separate loading-page rectangle.
 * Load and show requests for the first two refresh a named list of checks from the state flags and
 * continue only if they pass; the network's event handlers then update the flags and act on a
 * pending wish to show. Awake must run first, since it fills those lists. An opening interstitial
 * hides the banner as an overlay, and closing it restores the banner's earlier wish. A failed load
 * is retried after two seconds if the network was reachable.
 */
#include "game/services/ads/AdMob_Manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "game/services/ads/WaitAdsScreen.h"
#include "game/services/analytics/GoogleAnalytics.h"
#include "packages/ads/Reachability.h"

namespace rc {

namespace {
std::string B(bool v) { return v ? "True" : "False"; }
}  // namespace

AdMob_Manager::AdMob_Manager()
    : InterstitialId(Settings::GetString("services.ads.interstitialId", kPlaceholderUnit)),
      BannerId(Settings::GetString("services.ads.bannerId", kPlaceholderUnit)) {}

AdMob_Manager::~AdMob_Manager() = default;

void AdMob_Manager::DebugLog(const std::string& message, bool always) const {
    if (DebugLogging || always) Log::Info("AdMobManager " + message);
}

void AdMob_Manager::Awake() {
    // A duplicate returns before registering or loading anything, so the first manager keeps its
    // adverts and its place in Instance.
    if (Instance && Instance.get() != this) {
        DebugLog("You have duplicate AdMob_Manager scripts in your scene! Admob might not work as expected!");
        return;
    }
    Instance = this;
    // Must come before the loads below, whose checks are looked up in ActionState.
    SetupRequirements();
    if (!EnableAdMob) {
        DebugLog("AdMob is NOT enabled! No adverts will be triggered!", true);
        return;
    }
    if (EnableTestMode) DebugLog("This build has admob set to debug mode! Remember to disable before release!", true);
    if (TagForChildDirectedTreatment)
        DebugLog("Ads for this game are being tagged for child directed treatment!", true);
    if (IntLoadOnStart) LoadInterstitial(false, false);
    if (BannerLoadOnStart) LoadBanner(ads::AdSize::SmartBanner(), BannerLoadOnStartPos, BannerShowOnStart);
}

void AdMob_Manager::Update() { retired_.clear(); }

void AdMob_Manager::OnDestroy() {
    // A duplicate being destroyed must not clear the reference to the manager in use.
    if (Instance.get() == this) Instance.reset();
}

void AdMob_Manager::Retire(std::unique_ptr<ads::Advert> advert) {
    if (!advert) return;
    // The advert is shut down at once, but its object lives until the next Update. With
    // IntAutoReload, for example, OnInterstitialClosed starts a load that replaces the very advert
    // whose handler is still running.
    advert->Destroy();
    retired_.push_back(std::move(advert));
}

void AdMob_Manager::AnalyticsEvent(const std::string& action, const std::string& label) const {
    if (GoogleAnalytics* ga = GoogleAnalytics::Instance.get()) ga->LogEvent("AdMob", action, label, 0);
}

// ---- Requirements ---------------------------------------------------------------------------

void AdMob_Manager::SetupRequirements() {
    // The order of entries matters: RefreshRequirements fills them by position, so each list must
    // match the states passed by its caller.
    ActionState["LoadInterstitial"] = {
        {false, "Already loading!"}, {false, "Already ready!"}, {false, "Already visible!"}};
    ActionState["LoadBanner"] = {{false, "Already loading!"}, {false, "Already ready!"}, {false, "Already visible!"}};
    ActionState["RepositionBanner"] = {{false, "Not ready!"}};
    ActionState["ShowInterstitial"] = {{false, "Already visible!"}};
    ActionState["ShowBanner"] = {{false, "Already visible!"}};
}

void AdMob_Manager::RefreshRequirements(const std::string& name, std::vector<bool> states) {
    auto& checks = ActionState[name];
    if (checks.size() != states.size()) {
        DebugLog("Invalid inItem count!");
        return;
    }
    for (std::size_t i = 0; i < states.size(); ++i) checks[i].State = states[i];
}

bool AdMob_Manager::CanPerformAction(const std::string& name, const std::vector<AdMobCheck>& checks) const {
    // Stops at the first unmet check, so list order decides the logged reason: an interstitial
    // both ready and visible reports "Already ready!".
    for (const auto& c : checks)
        if (!c.State) {
            DebugLog(name + " failed - " + c.LogMessage);
            return false;
        }
    return true;
}

ads::AdRequest AdMob_Manager::GenerateAdRequest() const {
    ads::AdRequest::Builder b;
    b.AddTestDevice("SIMULATOR");
    if (EnableTestMode)
        for (const auto& id : TestDeviceIds) b.AddTestDevice(id);
    b.TagForChildDirectedTreatment(TagForChildDirectedTreatment);
    return b.Build();
}

// ---- Interstitial ---------------------------------------------------------------------------

void AdMob_Manager::LoadInterstitial(bool DisplayImmediately, bool UseWaitScreen) {
    if (!EnableAdMob) return;
    DebugLog(std::string("LoadInterstitial") + " called - DisplayImmediately: " + B(DisplayImmediately));
    RefreshRequirements("LoadInterstitial", {!IntIsLoading, !IntIsReady, !IntIsVisible});
    if (CanPerformAction("LoadInterstitial", ActionState["LoadInterstitial"])) {
        IntIsLoading = true;
        // Set before LoadAd, because OnInterstitialLoaded reads it to decide whether to show the
        // advert.
        IntWantedVisible = DisplayImmediately;
        Retire(std::move(AdMobInterstitial));
        AdMobInterstitial = std::make_unique<ads::InterstitialAd>(InterstitialId);
        auto& e = AdMobInterstitial->events;
        e.OnAdLoaded = [this] { OnInterstitialLoaded(); };
        e.OnAdFailedToLoad = [this](const std::string& m) { OnInterstitialFailedToLoad(m); };
        e.OnAdOpening = [this] { OnInterstitialOpening(); };
        e.OnAdClosed = [this] { OnInterstitialClosed(); };
        e.OnAdLeavingApplication = [this] { OnInterstitialLeavingApplication(); };
        AdMobInterstitial->LoadAd(GenerateAdRequest());
    } else if (DisplayImmediately) {
        // A refused load may still mean an advert is ready or on its way, so the wish to display
        // goes to ShowInterstitial, which shows it or marks it wanted.
        ShowInterstitial(UseWaitScreen);
    }
}

void AdMob_Manager::ShowInterstitial(bool UseWaitScreen) {
    if (!EnableAdMob) return;
    DebugLog(std::string("ShowInterstitial") + " called");
    RefreshRequirements("ShowInterstitial", {!IntIsVisible});
    if (!CanPerformAction("ShowInterstitial", ActionState["ShowInterstitial"])) return;
    if (IntIsReady) {
        if (UseWaitScreen && UseInterstitialWaitScreen && !WaitAdsScreen::Instance)
            DebugLog("Wait screen was enabled but no gameobject was set! Interstitial will not be delayed..", true);
        StartCoroutine(ShowInterstitialRoutine(UseWaitScreen && UseInterstitialWaitScreen));
    } else {
        // Loading with false keeps a refused load from calling back into this method. The wish is
        // set afterwards because a load that starts overwrites it with false; if one was already
        // running, it is shown on arrival.
        LoadInterstitial(false, UseWaitScreen);
        IntWantedVisible = true;
    }
}

Routine AdMob_Manager::ShowInterstitialRoutine(bool useWait) {
    Ref<WaitAdsScreen> wait = useWait ? WaitAdsScreen::Instance : Ref<WaitAdsScreen>();
    if (wait) {
        wait->showWait();
        co_await RealSeconds{InterstitialWaitTime};
    }
    if (AdMobInterstitial) AdMobInterstitial->Show();
    double clock = 0;
    // IntIsReady drops when the advert closes, which ends the loop early; otherwise it gives up
    // after about 3 seconds. Unscaled time keeps that limit independent of the game's time scale.
    while (IntIsReady && clock < 3.0) {
        co_await NextFrame{};
        clock += Time::unscaledDeltaTime;
    }
    CancelInterstitial();
    if (!wait) co_return;
    if (IntIsReady) co_await RealSeconds{0.5};
    if (wait) wait->CloseWait();
}

void AdMob_Manager::CancelInterstitial() {
    // Only the wish to show is withdrawn: a load in progress carries on, and its advert stays
    // ready for a later ShowInterstitial.
    IntWantedVisible = false;
    DebugLog("Cancelling interstitial!");
}

void AdMob_Manager::DestroyInterstitial() {
    IntIsReady = IntIsLoading = IntIsVisible = IntWantedVisible = false;
    Retire(std::move(AdMobInterstitial));
    DebugLog("Destroying interstitial!");
}

void AdMob_Manager::OnInterstitialLoaded() {
    IntIsReady = true;
    IntIsLoading = false;
    // Shown without the wait screen, whatever the original request asked for.
    if (IntWantedVisible) ShowInterstitial(false);
}

void AdMob_Manager::OnInterstitialFailedToLoad(const std::string& message) {
    IntIsReady = false;
    IntIsLoading = false;
    DebugLog("Interstitial failed to load - Error: " + message);
    AnalyticsEvent("Interstitial Load Failure", "Error: " + message);
    if (Reachability::IsReachable()) StartCoroutine(RetryInterstitial());
}

Routine AdMob_Manager::RetryInterstitial() {
    co_await Seconds{2};
    DebugLog("Retrying interstitial load!");
    // Another load may have begun during the two seconds. The wish is read now, not at the
    // failure, so a show requested or cancelled meanwhile is respected.
    if (!IntIsLoading) LoadInterstitial(IntWantedVisible, false);
}

void AdMob_Manager::OnInterstitialOpening() {
    IntIsVisible = true;
    // Counts as one overlay; the ShowBanner(false) in OnInterstitialClosed is its counterpart and
    // takes the count back down.
    HideBanner(true);
}

void AdMob_Manager::OnInterstitialClosed() {
    IntIsVisible = false;
    // Both flags must be down before the reload, or LoadInterstitial would refuse it.
    IntIsReady = false;
    if (IntAutoReload) LoadInterstitial(false, false);
    ShowBanner(false);
}

void AdMob_Manager::OnInterstitialLeavingApplication() { AnalyticsEvent("Interstitial Clicked", "CLIENT_ID"); }

// ---- Banners --------------------------------------------------------------------------------

void AdMob_Manager::LoadBanner(ads::AdSize size, int position, bool DisplayImmediately) {
    LoadBannerAt(size, position, std::nullopt, DisplayImmediately);
}
void AdMob_Manager::LoadBanner(int width, int height, int position, bool DisplayImmediately) {
    LoadBannerAt(ads::AdSize::Custom(width, height), position, std::nullopt, DisplayImmediately);
}
void AdMob_Manager::LoadBanner(ads::AdSize size, int x, int y, bool DisplayImmediately) {
    // Position 2 is only recorded as the layout here; the view itself is placed by the
    // coordinates.
    LoadBannerAt(size, 2, std::pair{x, y}, DisplayImmediately);
}
void AdMob_Manager::LoadBanner(int width, int height, int x, int y, bool DisplayImmediately) {
    LoadBannerAt(ads::AdSize::Custom(width, height), 2, std::pair{x, y}, DisplayImmediately);
}

void AdMob_Manager::LoadBannerAt(ads::AdSize size, int position, std::optional<std::pair<int, int>> xy, bool display) {
    if (!EnableAdMob) return;
    DebugLog(std::string("LoadBanner") + " called for " + size.ToString() + " - DisplayImmediately: " + B(display));
    RefreshRequirements("LoadBanner", {!BannerIsLoading, !BannerIsReady, !BannerIsVisible});
    if (!CanPerformAction("LoadBanner", ActionState["LoadBanner"])) {
        // A refused load is acceptable only if the same size and layout are already held.
        // Coordinates are not recorded, so a request with them always rebuilds. DestroyBanner
        // clears the three flags, so the repeated call passes the checks and goes no deeper.
        if (xy || !BannerInMemoryType || !(size == *BannerInMemoryType) || position != BannerInMemoryLayout) {
            DestroyBanner();
            LoadBannerAt(size, position, xy, display);
        } else if (display) {
            ShowBanner(false);
        }
        return;
    }
    BannerIsLoading = true;
    BannerWantedVisible = display;
    if (BannerAdType == 0) {
        Retire(std::move(AdMobBanner));
        AdMobBanner = xy ? std::make_unique<ads::BannerView>(BannerId, size, xy->first, xy->second)
                         : std::make_unique<ads::BannerView>(BannerId, size, static_cast<ads::AdPosition>(position));
        auto& e = AdMobBanner->events;
        e.OnAdLoaded = [this] { OnBannerLoaded(); };
        e.OnAdFailedToLoad = [this](const std::string& m) { OnBannerFailedToLoad(m); };
        e.OnAdOpening = [this] { OnBannerOpening(); };
        e.OnAdClosed = [this] { OnBannerClosed(); };
        e.OnAdLeavingApplication = [this] { OnBannerLeavingApplication(); };
        AdMobBanner->LoadAd(GenerateAdRequest());
    }
    // Remembered so that ShowBanner and RetryBanner can ask for the same banner again and later
    // loads can be compared with it.
    BannerInMemoryType = size;
    BannerInMemoryLayout = position;
}

void AdMob_Manager::ShowBanner(bool ForceShow) {
    if (!EnableAdMob) return;
    DebugLog(std::string("ShowBanner") + " called");
    // Overlays nest. After two HideBanner(true) calls the depth is 2: the first ShowBanner(false)
    // lowers it to 1 and returns, the second reaches 0 and restores the wish saved by the first
    // hide. ForceShow skips this and leaves the depth unchanged.
    if (BannerOverlayDepth <= 0 || ForceShow) {
        BannerWantedVisible = true;
    } else {
        --BannerOverlayDepth;
        if (BannerOverlayDepth > 0) return;
        BannerWantedVisible = BannerPrevState;
        DebugLog("Banner wanted set to prev state: " + B(BannerPrevState));
        if (!BannerWantedVisible) return;
    }
    RefreshRequirements("ShowBanner", {!BannerIsVisible});
    if (!CanPerformAction("ShowBanner", ActionState["ShowBanner"])) return;
    if (!BannerIsReady) {
        // Requests the remembered banner if there is one. The wish is set after the load, which
        // would reset it to false, and OnBannerLoaded then shows the banner.
        if (BannerInMemoryType) LoadBanner(*BannerInMemoryType, BannerInMemoryLayout, false);
        BannerWantedVisible = true;
    } else if (BannerAdType == 0 && AdMobBanner) {
        AdMobBanner->Show();
    }
}

void AdMob_Manager::HideBanner(bool IsOverlay) {
    if (!EnableAdMob) return;
    if (IsOverlay) {
        // Only the outermost overlay saves the wish; by the next one it has already been cleared
        // below, and saving again would lose it.
        if (BannerOverlayDepth == 0) BannerPrevState = BannerWantedVisible;
        ++BannerOverlayDepth;
    }
    DebugLog("Hiding banner!");
    BannerIsVisible = false;
    BannerWantedVisible = false;
    if (bannerView) bannerView->Hide();
    if (AdMobBanner && BannerAdType == 0) AdMobBanner->Hide();
}

void AdMob_Manager::DestroyBanner() {
    BannerIsReady = BannerIsLoading = BannerIsVisible = BannerWantedVisible = false;
    // Forgetting the size also stops a pending RetryBanner from bringing the banner back.
    BannerInMemoryType.reset();
    BannerInMemoryLayout = 0;
    DebugLog("Destroying banner!");
    if (BannerAdType == 0) Retire(std::move(AdMobBanner));
}

void AdMob_Manager::LoadBBaner() { LoadBanner(ads::AdSize::SmartBanner(), BannerLoadOnStartPos, BannerShowOnStart); }

float AdMob_Manager::GetPixelToPointFactor() const {
    // At 2 pixels per point the 320-point banner is 640 pixels wide, giving 320 / 640 = 0.5. A
    // width of zero falls back to 1, avoiding the division.
    const float px = static_cast<float>(ads::AdSize::Banner().width) * ads::BannerView::PixelsPerPoint();
    return px > 0 ? 320.0f / px : 1.0f;
}

void AdMob_Manager::RequestBanner() {
    if (!EnableAdMob) return;
    const float f = GetPixelToPointFactor();
    // The offsets are half of the 300 by 250 rectangle, so its centre sits at 31.25% of the width
    // and half the height. For a 1920 by 1080 screen and factor 0.5, x = 300 - 150 = 150 and y =
    // 270 - 125 = 145.
    const int x = std::max(0, static_cast<int>(f * static_cast<float>(Screen::width) * 0.3125f)) - 150;
    const int y = static_cast<int>(f * static_cast<float>(Screen::height) * 0.5f) - 125;
    // The previous loading-page banner is hidden by now; it is released rather than kept.
    Retire(std::move(bannerView));
    // This view has no event handlers and touches none of the banner flags; HideBanner hides it
    // along with the managed one.
    bannerView = std::make_unique<ads::BannerView>(BannerId, ads::AdSize::MediumRectangle(), x, y);
    bannerView->LoadAd(ads::AdRequest{});
}

void AdMob_Manager::OnBannerLoaded() {
    BannerIsReady = true;
    BannerIsLoading = false;
    DebugLog("New banner loaded!");
    if (BannerWantedVisible)
        ShowBanner(false);
    else
        HideBanner(false);
}

void AdMob_Manager::OnBannerFailedToLoad(const std::string& message) {
    BannerIsReady = false;
    // Cleared like the interstitial's, so that the retry below may load again.
    BannerIsLoading = false;
    DebugLog("Banner failed to load - Error: " + message);
    AnalyticsEvent("Banner Load Failure", "Error: " + message);
    if (Reachability::IsReachable()) StartCoroutine(RetryBanner());
}

Routine AdMob_Manager::RetryBanner() {
    co_await Seconds{2};
    DebugLog("Retrying banner load!");
    // Does nothing if another load is running or the banner was destroyed during the wait.
    if (!BannerIsLoading && BannerInMemoryType)
        LoadBanner(*BannerInMemoryType, BannerInMemoryLayout, BannerWantedVisible);
}

void AdMob_Manager::OnBannerOpening() {
    BannerIsVisible = true;
    // A banner that opens after its wish was withdrawn is hidden again at once.
    if (!BannerWantedVisible) HideBanner(false);
}

void AdMob_Manager::OnBannerClosed() {
    BannerIsVisible = false;
    if (BannerWantedVisible) ShowBanner(false);
}

void AdMob_Manager::OnBannerLeavingApplication() { AnalyticsEvent("Banner Clicked", "CLIENT_ID"); }

}  // namespace rc
