/*
 * Drives the main menu as a set of pages, where SelectUi shows one page, hides the others and
 * records its name in StepDraw for the Escape and focus handling. Start also sends a statistics
 * ping, and its reply can change the ad settings in Config. Starting the game takes three steps:
 * onClickLoading begins a held-back load, Update waits until it may be entered, and onClickPlay
 * releases it or onClickPlayAbort turns it into a reload of the menu. StepLoading tracks this as 0
 * for idle, 1 for waiting and 2 for ready.
 */
#include "game/menus/Menu46.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/net/Http.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/menus/MenuServices.h"
#include "game/menus/StatReply.h"
#include "packages/notifications/LocalNotification.h"

namespace rc {

namespace {

std::string Fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace

Menu46::Menu46() = default;
Menu46::~Menu46() = default;

void Menu46::Awake() {
    StepLoading = 0;
    showAdmobNow = false;
    if (!admobController) admobController = MenuServices::adapter;
    WriteTotals();
    // Set without notifying, so that showing the stored options does not run the toggle handlers,
    // which click and save. The sound toggle is on when the game is muted.
    if (optLefthand) optLefthand->SetIsOnWithoutNotify(Config::leftHand);
    if (optSound) optSound->SetIsOnWithoutNotify(Config::muteAll);
}

void Menu46::WriteTotals() {
    if (KMtext) KMtext->text = "Total Distance : " + Fixed(Config::DistanceKM, 1) + " km";
    if (Speedtext) Speedtext->text = "Max Speed : " + Fixed(Config::MaxSpeed * Config::SpeedAdjust, 0) + " km/h";
    if (Startext) Startext->text = "Bonus $$$ found : " + std::to_string(PlayerPrefs::GetInt("findstars", 0)) + " / 20";
    if (StarNbLabel) StarNbLabel->text = "$" + Utils::StarToDollar(Config::STARS);
}

AudioSource* Menu46::Music() const { return GetComponent<AudioSource>(); }

// Picks the track up at Config::AudioTime, the position stored when the menu or the garage was
// left.
void Menu46::OnEnable() {
    AudioSource* music = Music();
    if (!music || music->isPlaying() || Config::muteMusic) return;
    music->setTime(Config::AudioTime);
    music->Play();
}

void Menu46::Start() {
    // CarMenu creates this object in its Awake, so it can be found from Start on. It has to be
    // known before SelectUi, which shows it on the Menu page and hides it elsewhere.
    myCar = GameObject::Find("Player");
    if (!Config::muteAll) AudioListener::pause = false;
    audioClic = FindClickSound();
    // Reminders scheduled at an earlier start arrive once their day has come.
    LocalNotification::DeliverDue();
    // The flag lives in Config, not in this component, so returning to the menu scene does not
    // send another ping.
    if (!Config::StatOnce) {
        Config::StatOnce = true;
        SendStat();
    }
    SelectUi("Menu");
    setRateAndTabStar();
}

void Menu46::SendStat() {
    // 0 marks the first launch, 1 a later one; the URL and the debug log depend on it.
    int type = 1;
    if (PlayerPrefs::GetInt("firstlaunch", 0) == 0) {
        type = 0;
        // Written before the ping goes out: a failed first ping must not schedule the reminders twice.
        PlayerPrefs::SetInt("firstlaunch", 1);
        PlayerPrefs::Save();
        // The delays are 1, 7 and 14 days in seconds. They are scheduled before the host is looked
        // up, so a build without statistics still gets its reminders.
        const struct {
            int id;
            double delay;
        } reminders[] = {{1, 86400}, {2, 604800}, {3, 1209600}};
        for (const auto& r : reminders)
            LocalNotification::SendNotification(r.id, r.delay, "New Car !", "A new fantastic car is available !",
                                                Color::white(), true, true, true, "",
                                                NotificationExecuteMode::Inexact);
    }
    const std::string url = StatUrl(Settings::GetString(kStatsHostSetting), type == 0);
    if (url.empty()) return;  // this build has no statistics host
    Http* http = Http::Default();
    if (!http) {
        // Held by the component, because the request is still running when this method returns and
        // the coroutine has to go on polling the service.
        ownHttp_ = std::make_unique<Http>();
        http = ownHttp_.get();
    }
    statRequest_ = http->Get(url);
    // Set before the coroutine starts, since it clears the flag when it finishes and could do so
    // at once.
    statPending_ = true;
    StartCoroutine(WaitForGetRequest(statRequest_, type));
}

// The request is taken by value, so the coroutine's own frame keeps it alive across the waits.
Routine Menu46::WaitForGetRequest(std::shared_ptr<HttpRequest> request, int type) {
    // Polled here once a frame, so the ping moves along even where nothing else polls the service.
    Http* http = ownHttp_ ? ownHttp_.get() : Http::Default();
    while (http && !request->isDone()) {
        http->Poll();
        // Leaves right after a poll that finished the request, without waiting another frame.
        if (request->isDone()) break;
        co_await NextFrame{};
        // Looked up again after each wait, as the default service may have changed or gone in the
        // meantime; with none left the loop ends.
        http = ownHttp_ ? ownHttp_.get() : Http::Default();
    }
    statPending_ = false;
    if (!request->ok()) {
        if (Config::DEBUG) {
            // The transport's own error text comes first; without one the status is shown, such as
            // "HTTP 404".
            const std::string why =
                !request->error().empty() ? request->error() : "HTTP " + std::to_string(request->status());
            Utils::Log("Stat Error : " + why);
        }
        co_return;
    }
    if (Config::DEBUG) Utils::Log(type == 0 ? "Stat Ok : FirstLaunch" : "Stat Ok : ReLaunch");
    const StatReply reply = StatReply::Parse(request->body());
    // A value absent from the reply leaves the current setting alone. The provider is saved for
    // later runs, but the frequency below is changed only in Config.
    if (reply.provider && *reply.provider != Config::PubProvider) {
        Config::PubProvider = *reply.provider;
        PlayerPrefs::SetInt(PrefKeys::pubprovider, Config::PubProvider);
        PlayerPrefs::Save();
    }
    if (reply.frequency) Config::PubHz = *reply.frequency;
}

void Menu46::setRateAndTabStar() {
    int sum = 0;
    for (const auto& m : Config::AllMissions)
        if (m) sum += PlayerPrefs::GetInt("mission_" + std::to_string(m->Id), 0);
    // The stored mission values must add up to at least 7, and the player must not have used the
    // rate button, which sets already_rate. The Quit page uses the result to choose its buttons.
    showRate = sum > 6 && PlayerPrefs::GetInt("already_rate", 0) == 0;
}

void Menu46::ShowPanel(const Ref<GameObject>& panel, bool show) {
    if (panel) panel->SetActive(show);
}

// Hides everything first, so a page names just what it shows. An unknown name would leave all
// panels hidden and the background unchanged.
void Menu46::SelectUi(std::string_view page) {
    for (const Ref<GameObject>* p : {&uiMenu, &uiOption, &uiAbout, &uiPub, &uiPubOvo, &uiPubQuit, &uiPubQuitYN,
                                     &uiPubQuitYNR, &uiLoading, &uiAds})
        ShowPanel(*p, false);
    ShowPanel(myCar, false);
    StepDraw = std::string(page);

    const auto setBackground = [this](const TexturePtr& picture) {
        if (background) background->sprite = picture;
    };
    if (page == "Menu") {
        ShowPanel(uiMenu, true);
        ShowPanel(myCar, true);
        setBackground(background1);
        // Pub and Quit set this flag, so the banners are refreshed once on the way back, not on
        // each visit to the menu.
        if (HaveToRefreshAdsBackscreen) {
            MenuServices::RefreshBanners();
            HaveToRefreshAdsBackscreen = false;
        }
    } else if (page == "Option") {
        ShowPanel(uiOption, true);
        setBackground(background2);
        if (MenuServices::ads && MenuServices::ads->IntIsReady()) MenuServices::ads->ShowInterstitial(true);
    } else if (page == "About") {
        ShowPanel(uiAbout, true);
        setBackground(background2);
    } else if (page == "Pub") {
        ShowPanel(uiPub, true);
        ShowPanel(uiPubOvo, true);
        setBackground(background2);
        HaveToRefreshAdsBackscreen = true;
    } else if (page == "Quit") {
        ShowPanel(uiPub, true);
        ShowPanel(uiPubQuit, true);
        // Exactly one of the two button groups shows, with or without the offer to rate.
        ShowPanel(uiPubQuitYNR, showRate);
        ShowPanel(uiPubQuitYN, !showRate);
        setBackground(background2);
        HaveToRefreshAdsBackscreen = true;
    } else if (page == "Loading") {
        ShowPanel(uiLoading, true);
        setBackground(background2);
    } else if (page == "Ads") {
        ShowPanel(uiAds, true);
        setBackground(background1);
        // The way back to the menu if no focus change comes, so the page cannot stay up when no ad
        // appears. OnApplicationFocus cancels this timer and returns sooner.
        Invoke([this] { SelectUiMenu(); }, 1.5f);
        if (MenuServices::ads) MenuServices::ads->ShowInterstitial(true);
    } else if (page == "None") {
        setBackground(background1);
    }
}

void Menu46::Update() {
    if (StepLoading == 1) {
        // Runs only while the load is being waited for; in step 2 the label and timer stand still.
        if (showAdmobNow) {
            if (admobController && !admobController->isAdMini()) admobController->showAdmob();
            showAdmobNow = false;
        }
        countWait2Sec += Time::deltaTime;
        countLoadingLabel += Time::deltaTime;
        if (countLoadingLabel > 0.2f) {
            countLoadingLabel = 0;
            if (Loading) {
                switch (StepLoadingLabel) {
                    case 1:
                    case 5: Loading->text = "LOADING."; break;
                    case 2:
                    case 4: Loading->text = "LOADING.."; break;
                    case 3: Loading->text = "LOADING..."; break;
                    default: break;
                }
            }
            // The steps run 0 to 5 and wrap, giving one, two, three, two and one dots at a pace of
            // just over 0.2 s. Step 0 leaves the text as it is, so a single dot stays for three
            // ticks in a row.
            StepLoadingLabel = StepLoadingLabel >= 5 ? 0 : StepLoadingLabel + 1;
        }
        // Both conditions must hold: a fast load still waits for kMinLoadingSeconds, and a slow
        // one waits until its progress has passed 0.8.
        if (countWait2Sec > kMinLoadingSeconds && loadingLevel && loadingLevel->progress > 0.8f) {
            StepLoading = 2;
            ShowPanel(BtGo, true);
            ShowPanel(BtLoading, false);
            countWait2Sec = 0;
        }
    }

    if (Input::GetKeyDown(Key::Escape)) {
        // Escape asks about quitting from the menu, aborts a load that is waiting or ready, and
        // returns to the menu from other pages.
        if (StepDraw == "Menu" || StepDraw == "Ads") {
            PlayClick(audioClic.get());
            SelectUi("Quit");
        } else if (StepLoading != 0) {
            onClickPlayAbort();
        } else {
            PlayClick(audioClic.get());
            SelectUi("Menu");
        }
    }
}

// The argument is ignored, so gaining and losing focus act alike.
void Menu46::OnApplicationFocus(bool) {
    if (StepDraw == "Ads") {
        // Without this the timer set by the Ads page would call the menu up a second time.
        CancelInvoke();
        SelectUi("Menu");
    }
    if (MenuServices::ads) MenuServices::ads->LoadInterstitial(false, false);
}

void Menu46::OnApplicationPause(bool paused) {
    if (paused) {
        if (admobController) admobController->pauseAd();
        return;
    }
    // Coming back to the app must not bring the sound back for a player who muted it.
    if (Config::muteAll) AudioListener::pause = true;
    if (admobController) admobController->resumeAd();
}

void Menu46::onClickOption() {
    PlayClick(audioClic.get());
    SelectUi("Option");
}

void Menu46::onClickAbout() {
    PlayClick(audioClic.get());
    SelectUi("About");
}

void Menu46::onClickPub() {
    PlayClick(audioClic.get());
    SelectUi("Pub");
}

void Menu46::onClickBack() {
    PlayClick(audioClic.get());
    SelectUi("Menu");
}

void Menu46::onClickQuitNo() { onClickBack(); }

void Menu46::onClickQuitYes() { Application::Quit(); }

void Menu46::onClickQuitRate() {
    PlayClick(audioClic.get());
    PlayerPrefs::SetInt("already_rate", 1);
    // Saved before the store opens, as the game may be closed while it is in the background.
    PlayerPrefs::Save();
    MenuServices::LogEvent("Rate", "Rate the game");
    Application::OpenURL("market://details?id=" + Config::BundleID);
}

void Menu46::onClickFB() {
    MenuServices::LogEvent("Facebook", "Facebook button");
    Application::OpenURL(Settings::GetString(kSocialUrlSetting, kSocialUrlDefault));
}

void Menu46::SaveMusicPosition() {
    AudioSource* music = Music();
    if (!music) return;
    // A stopped or muted track does not overwrite the stored position, and the time is read before
    // Stop.
    if (music->isPlaying()) Config::AudioTime = music->time();
    music->Stop();
}

void Menu46::onClickLoading() {
    PlayClick(audioClic.get());
    SelectUi("Loading");
    MenuServices::LogScreen("FreeFlight");
    showAdmobNow = true;
    // Starts the waiting phase in Update. The counters below are reset with it, so time left over
    // from an earlier attempt cannot shorten this one.
    StepLoading = 1;
    countWait2Sec = 0;
    StepLoadingLabel = 0;
    countLoadingLabel = 0;
    SaveMusicPosition();
    ShowPanel(BtGo, false);
    ShowPanel(BtLoading, true);
    loadingLevel = SceneManager::LoadSceneAsync("FreeFlight");
    // Holds the finished scene back until ReleaseLoad, so the world opens when the player presses
    // the button, not when loading ends.
    loadingLevel->allowSceneActivation = false;
    if (MenuServices::ads) MenuServices::ads->RequestBanner();
}

void Menu46::ReleaseLoad() {
    if (loadingLevel) loadingLevel->allowSceneActivation = true;
    // Dropping the handle makes a second press harmless to the load, since the test above then
    // fails.
    loadingLevel = nullptr;
    if (MenuServices::ads) MenuServices::ads->HideBanner(false);
}

void Menu46::onClickPlay() { ReleaseLoad(); }

void Menu46::onClickPlayAbort() {
    // The engine cannot drop a held-back load, and a released one would open the world; pointed at
    // the menu, its release is the reload of the menu.
    if (loadingLevel) {
        // The target must change before the release, which lets the scene open.
        loadingLevel->sceneName = "Menu";
        ReleaseLoad();
    } else {
        // With no load to release, the banner is hidden here and the menu is loaded directly.
        if (MenuServices::ads) MenuServices::ads->HideBanner(false);
        SceneManager::LoadScene("Menu");
    }
    StepLoading = 0;
}

void Menu46::onClickGarage() {
    SaveMusicPosition();
    SelectUi("None");
    SceneManager::LoadScene("Garage");
}

void Menu46::onClickOptionSound() {
    if (optSound) Config::muteAll = optSound->isOn();
    PlayClick(audioClic.get());
    PlayerPrefs::SetInt(PrefKeys::muteall, Config::muteAll ? 1 : 0);
    PlayerPrefs::Save();
    // Applies the choice at once; Start and OnApplicationPause later follow the same
    // Config::muteAll.
    AudioListener::pause = Config::muteAll;
}

void Menu46::onClickOptionLefthand() {
    if (optLefthand) Config::leftHand = optLefthand->isOn();
    PlayClick(audioClic.get());
    PlayerPrefs::SetInt(PrefKeys::lefthand, Config::leftHand ? 1 : 0);
    PlayerPrefs::Save();
}

void Menu46::LoadAndDisplayInt(bool force) {
    if (!admobController) return;
    const int hz = Config::PubHz;
    // With a frequency of 3, an unforced ad is due at counts 1, 4, 7 and so on. A frequency of 0
    // or less turns these off, and testing it first also prevents a division by zero.
    if (!force && (hz <= 0 || Config::nbMissionMenu % hz != 1)) {
        // A turn without an ad still requests one in advance, so that it can be ready when its
        // turn comes.
        if (!admobController->isInterstitialLoaded()) admobController->requestInterstitial();
        ++Config::nbMissionMenu;
        return;
    }
    // An ad that is due but not loaded is requested without raising the counter, so the next call
    // finds it due again.
    if (!admobController->isInterstitialLoaded()) {
        admobController->requestInterstitial();
        return;
    }
    ++Config::nbMissionMenu;
    SelectUi("Ads");
    admobController->showInterstitial();
}

void Menu46::hideAdmob() {
    if (admobController) admobController->hideAd();
}

}  // namespace rc
