// The ad manager: owns the interstitial and banners, keeps their state flags, refuses what the state forbids, retries.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "packages/ads/AdNetwork.h"

namespace rc {

// One requirement of an action: it holds when State is true; LogMessage says why not.
struct AdMobCheck {
    bool State = false;
    std::string LogMessage;
};

class AdMob_Manager : public Component {
public:
    AdMob_Manager();
    ~AdMob_Manager() override;

    bool EnableAdMob = true;
    bool DebugLogging = false;
    bool TagForChildDirectedTreatment = false;
    std::string InterstitialId;
    std::string BannerId;
    int BannerAdType = 0;
    bool EnableTestMode = false;
    std::vector<std::string> TestDeviceIds;
    bool IntLoadOnStart = false;
    bool IntAutoReload = false;
    bool BannerLoadOnStart = false;
    bool BannerShowOnStart = false;
    int BannerLoadOnStartPos = 0;
    bool UseInterstitialWaitScreen = true;
    float InterstitialWaitTime = 1.0f;
    bool IntIsReady = false, IntIsLoading = false, IntIsVisible = false, IntWantedVisible = false;
    bool BannerIsReady = false, BannerIsLoading = false, BannerIsVisible = false, BannerWantedVisible = false;
    std::optional<ads::AdSize> BannerInMemoryType;
    int BannerInMemoryLayout = 0;
    bool BannerPrevState = false;
    int BannerOverlayDepth = 0;
    std::map<std::string, std::vector<AdMobCheck>> ActionState;
    std::unique_ptr<ads::BannerView> AdMobBanner;
    std::unique_ptr<ads::InterstitialAd> AdMobInterstitial;
    std::unique_ptr<ads::BannerView> bannerView;

    static inline Ref<AdMob_Manager> Instance;
    // The unit-identifier form of the network, as a placeholder until the settings give real units.
    static constexpr const char* kPlaceholderUnit = "pub-xxxxxxxxxxxxxxxx/xxxxxxxxxx";

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void LoadInterstitial(bool DisplayImmediately, bool UseWaitScreen);
    void ShowInterstitial(bool UseWaitScreen);
    void CancelInterstitial();
    void DestroyInterstitial();
    void RequestBanner();
    void LoadBanner(ads::AdSize size, int position, bool DisplayImmediately);
    void LoadBanner(int width, int height, int position, bool DisplayImmediately);
    void LoadBanner(ads::AdSize size, int x, int y, bool DisplayImmediately);
    void LoadBanner(int width, int height, int x, int y, bool DisplayImmediately);
    void ShowBanner(bool ForceShow);
    void HideBanner(bool IsOverlay);
    void DestroyBanner();
    void LoadBBaner();
    float GetScaleFactor() const { return GetPixelToPointFactor(); }
    // Points per pixel of this device: the standard banner's 320 points over its width in pixels.
    float GetPixelToPointFactor() const;

    bool CanPerformAction(const std::string& name, const std::vector<AdMobCheck>& checks) const;
    ads::AdRequest GenerateAdRequest() const;
    void DebugLog(const std::string& message, bool always = false) const;

    // The network's events.
    void OnInterstitialLoaded();
    void OnInterstitialFailedToLoad(const std::string& message);
    void OnInterstitialOpening();
    void OnInterstitialClosed();
    void OnInterstitialLeavingApplication();
    void OnBannerLoaded();
    void OnBannerFailedToLoad(const std::string& message);
    void OnBannerOpening();
    void OnBannerClosed();
    void OnBannerLeavingApplication();

private:
    void SetupRequirements();
    void RefreshRequirements(const std::string& name, std::vector<bool> states);
    void LoadBannerAt(ads::AdSize size, int position, std::optional<std::pair<int, int>> xy, bool display);
    void Retire(std::unique_ptr<ads::Advert> advert);
    void AnalyticsEvent(const std::string& action, const std::string& label) const;
    Routine ShowInterstitialRoutine(bool useWait);
    Routine RetryInterstitial();
    Routine RetryBanner();

    // Adverts replaced from inside their own event handlers; released on the next frame.
    std::vector<std::unique_ptr<ads::Advert>> retired_;
};

}  // namespace rc
