// The menu's older adapter over the ad manager.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace rc {

class AdmobController : public Component {
public:
    std::string adUnitId = kTestBannerUnit;
    // The network's published test banner unit.
    static constexpr const char* kTestBannerUnit = "pub-0000000000000000/1000000001";

    void reloadAd();
    void killAd();
    void showAd();
    void hideAd();
    void pauseAd();
    void resumeAd();
    void initInterstitial();
    bool isInterstitielLoaded();
    bool isAdMini();
    void showInterstitial();
    void loadInterstitial();
    void ReloadIntAdmob();

    // Whether this build runs the ads network (every build but the editor's).
    static bool ShipsAds();
};

}  // namespace rc
