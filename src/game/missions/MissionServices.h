// The advert, cross-promotion and analytics calls made by the mission flow, each skipped while its service is missing.
#pragma once

#include <functional>
#include <string>

namespace rc {

// The mission flow asks the publisher's services for adverts and reports screens and events; the
// services live in their own module and are created after the world. Each call goes through a
// hook that the services install when their instance appears and clear when it goes, so a
// missing service is simply a null hook. Tests install recorders here.
struct MissionServices {
    // Ad manager.
    static inline std::function<void()> RequestBanner;
    static inline std::function<void(bool isOverlay)> HideBanner;
    static inline std::function<void(bool displayImmediately, bool useWaitScreen)> LoadInterstitial;
    static inline std::function<void(bool useWaitScreen)> ShowInterstitial;
    static inline std::function<bool()> IntIsLoading;
    // Cross-promotion manager.
    static inline std::function<void(int jsonFileId, int wantedSlot, bool forceChangeActive)> RefreshBanners;
    static inline std::function<void(int jsonFileId, int wantedSlot, int index)> OnImpression;
    // Analytics.
    static inline std::function<void(const std::string& title)> LogScreen;
    static inline std::function<void(const std::string& category, const std::string& action)> LogEvent;

    static bool AdsPresent() { return LoadInterstitial != nullptr; }
    static bool AdIsLoading() { return IntIsLoading && IntIsLoading(); }

    static void Reset() {
        RequestBanner = nullptr;
        HideBanner = nullptr;
        LoadInterstitial = nullptr;
        ShowInterstitial = nullptr;
        IntIsLoading = nullptr;
        RefreshBanners = nullptr;
        OnImpression = nullptr;
        LogScreen = nullptr;
        LogEvent = nullptr;
    }
};

// Shorthands that skip the call when the hook is missing.
namespace services {
inline void RequestBanner() {
    if (MissionServices::RequestBanner) MissionServices::RequestBanner();
}
inline void HideBanner(bool isOverlay) {
    if (MissionServices::HideBanner) MissionServices::HideBanner(isOverlay);
}
inline void LoadInterstitial(bool displayImmediately, bool useWaitScreen) {
    if (MissionServices::LoadInterstitial) MissionServices::LoadInterstitial(displayImmediately, useWaitScreen);
}
inline void ShowInterstitial(bool useWaitScreen) {
    if (MissionServices::ShowInterstitial) MissionServices::ShowInterstitial(useWaitScreen);
}
inline void RefreshBanners(int jsonFileId, int wantedSlot, bool forceChangeActive) {
    if (MissionServices::RefreshBanners) MissionServices::RefreshBanners(jsonFileId, wantedSlot, forceChangeActive);
}
inline void LogScreen(const std::string& title) {
    if (MissionServices::LogScreen) MissionServices::LogScreen(title);
}
inline void LogEvent(const std::string& category, const std::string& action) {
    if (MissionServices::LogEvent) MissionServices::LogEvent(category, action);
}
}  // namespace services

}  // namespace rc
