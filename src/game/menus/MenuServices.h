// What the menu and the garage ask of the advert, cross-promotion and analytics services, each optional.
#pragma once

#include <cstdint>
#include <string>

namespace rc {

class AudioSource;

// The full-screen and loading-page adverts.
class MenuAdManager {
public:
    virtual ~MenuAdManager() = default;
    virtual bool IntIsReady() const = 0;
    virtual void ShowInterstitial(bool forced) = 0;
    virtual void LoadInterstitial(bool showWhenLoaded, bool forced) = 0;
    // The medium-rectangle banner of the loading page.
    virtual void RequestBanner() = 0;
    virtual void HideBanner(bool isOverlay) = 0;
};

// The older advert adapter the menu still drives for its banner and paced interstitials.
class MenuAdAdapter {
public:
    virtual ~MenuAdAdapter() = default;
    virtual bool isAdMini() const = 0;
    virtual void showAdmob() = 0;
    virtual void hideAd() = 0;
    virtual void pauseAd() = 0;
    virtual void resumeAd() = 0;
    virtual bool isInterstitialLoaded() const = 0;
    virtual void requestInterstitial() = 0;
    // Also marks Config::PauseBecauseInterstitial, so the advert's pause opens no pause dialog.
    virtual void showInterstitial() = 0;
};

class MenuCrossPromo {
public:
    virtual ~MenuCrossPromo() = default;
    virtual void RefreshBanners(int first, int count, bool forced) = 0;
};

class MenuAnalytics {
public:
    virtual ~MenuAnalytics() = default;
    virtual void LogScreen(const std::string& name) = 0;
    virtual void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                          int64_t value) = 0;
};

// The services the menus reach. Each is null until the app installs an adapter over the real
// service (the service objects live across scenes and may be missing); a null one skips the call,
// exactly as a missing service does.
struct MenuServices {
    static inline MenuAdManager* ads = nullptr;
    static inline MenuAdAdapter* adapter = nullptr;
    static inline MenuCrossPromo* crossPromo = nullptr;
    static inline MenuAnalytics* analytics = nullptr;

    static void Reset() {
        ads = nullptr;
        adapter = nullptr;
        crossPromo = nullptr;
        analytics = nullptr;
    }

    static void LogScreen(const std::string& name) {
        if (analytics) analytics->LogScreen(name);
    }
    static void LogEvent(const std::string& category, const std::string& action) {
        if (analytics) analytics->LogEvent(category, action, "", 0);
    }
    static void RefreshBanners() {
        if (crossPromo) crossPromo->RefreshBanners(0, 1, false);
    }
};

// The click sound: the audio source of the persistent object "ClicButton", or null.
AudioSource* FindClickSound();
void PlayClick(AudioSource* click);

}  // namespace rc
