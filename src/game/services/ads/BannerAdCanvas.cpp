/*
 * Shows a banner while its component is enabled: each OnEnable builds and loads a new view,
 * replacing the previous one, and OnDisable hides it.
 */
#include "game/services/ads/BannerAdCanvas.h"

#include "engine/core/Log.h"

namespace rc {

void BannerAdCanvas::Start() { ads::MobileAds::Initialize(adUnitId); }

void BannerAdCanvas::OnEnable() {
    bannerView = std::make_unique<ads::BannerView>(adUnitId, ads::AdSize::MediumRectangle(), ads::AdPosition::TopLeft);
    bannerView->LoadAd(ads::AdRequest{});
    Log::Info("I show");
}

void BannerAdCanvas::OnDisable() {
    if (bannerView) bannerView->Hide();
    Log::Info("I show");
}

}  // namespace rc
