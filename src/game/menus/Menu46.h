// The main menu: its pages, the player's totals, sound and left-hand settings, free roam behind a
// loading page, the garage, rating, quitting, the statistics ping and the first-launch reminders.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Texture2D.h"

namespace rc {

class AudioSource;
class Http;
class HttpRequest;
class MenuAdAdapter;
namespace ui {
class Image;
class Text;
class Toggle;
}  // namespace ui

class Menu46 : public Component {
public:
    // Settings-file keys of the statistics host and of the social page.
    static constexpr const char* kStatsHostSetting = "menu.statsHost";
    static constexpr const char* kSocialUrlSetting = "menu.socialUrl";
    static constexpr const char* kSocialUrlDefault = "https://social.orvatune.example/ridgecrawl";
    // The loading page stays at least this long, however fast the world loads.
    static constexpr float kMinLoadingSeconds = 3.8f;

    Ref<GameObject> uiMenu, uiOption, uiAbout, uiPub, uiPubOvo, uiPubQuit, uiPubQuitYN, uiPubQuitYNR, uiLoading, uiAds;
    Ref<ui::Image> background;
    TexturePtr background1, background2;
    Ref<ui::Toggle> optSound, optLefthand;
    Ref<ui::Text> Loading, KMtext, Speedtext, Startext, StarNbLabel;
    Ref<GameObject> BtGo, BtLoading;
    Ref<AudioSource> audioClic;
    std::string StepDraw;
    int StepLoading = 0;
    float countWait2Sec = 0;
    int StepLoadingLabel = 0;
    float countLoadingLabel = 0;
    Ref<GameObject> myCar;
    // Null: no adapter in this build, and its calls are skipped.
    MenuAdAdapter* admobController = nullptr;
    bool showAdmobNow = false;
    bool showRate = false;
    bool HaveToRefreshAdsBackscreen = false;

    // The held-back background load of the world, or none.
    static inline std::shared_ptr<AsyncOperation> loadingLevel;

    Menu46();
    ~Menu46() override;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;

    void SelectUi(std::string_view page);
    void SelectUiMenu() { SelectUi("Menu"); }

    void onClickOption();
    void onClickAbout();
    void onClickPub();
    void onClickBack();
    void onClickQuitNo();
    void onClickQuitYes();
    void onClickQuitRate();
    void onClickFB();
    void onClickLoading();
    void onClickPlay();
    void onClickPlayAbort();
    void onClickGarage();
    void onClickOptionSound();
    void onClickOptionLefthand();
    void LoadAndDisplayInt(bool force);
    void hideAdmob();

    void SendStat();
    void setRateAndTabStar();

    // The request of the running ping, for tests and state dumps; null when none ran.
    const std::shared_ptr<HttpRequest>& statRequest() const { return statRequest_; }
    bool statPending() const { return statPending_; }

private:
    Routine WaitForGetRequest(std::shared_ptr<HttpRequest> request, int type);
    void WriteTotals();
    void ShowPanel(const Ref<GameObject>& panel, bool show);
    void SaveMusicPosition();
    void ReleaseLoad();
    AudioSource* Music() const;

    std::unique_ptr<Http> ownHttp_;  // when the app registered none
    std::shared_ptr<HttpRequest> statRequest_;
    bool statPending_ = false;
};

}  // namespace rc
