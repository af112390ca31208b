// A medium-rectangle banner that lives while its screen is shown.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "game/services/ads/AdmobController.h"
#include "packages/ads/AdNetwork.h"

namespace rc {

class BannerAdCanvas : public Component {
public:
    std::string adUnitId = AdmobController::kTestBannerUnit;
    std::unique_ptr<ads::BannerView> bannerView;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace rc
