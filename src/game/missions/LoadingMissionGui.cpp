/*
 * Fills and animates one dialog that serves as both the mission loading screen and the refuel
 * screen. showLoadingMission picks the panel from its type, writes the texts once and resets the
 * counters. Update then runs the dots caption until kGoDelay has passed and swaps the loading
 * label for the go button. On closing, the type that was up before the call decides which banner
 * or advert step runs.
 */
#include "game/missions/LoadingMissionGui.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/ManageDialog.h"
#include "game/missions/MissionServices.h"
#include "game/missions/MissionText.h"

namespace rc {

namespace {

void SetText(const Ref<ui::Text>& t, std::string s) {
    if (ui::Text* e = t.get()) e->text = std::move(s);
}

void SetActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}

}  // namespace

void SetStarImages(int stars, ui::Image* s1, ui::Image* s2, ui::Image* s3, const TexturePtr& on,
                   const TexturePtr& off) {
    if (s1) s1->sprite = stars >= 1 ? on : off;
    if (s2) s2->sprite = stars >= 2 ? on : off;
    if (s3) s3->sprite = stars >= 3 ? on : off;
}

const char* LoadingMissionGui::LoadingText(int type, int step) {
    static constexpr const char* kMission[] = {"LOADING",    "LOADING.",  "LOADING..",
                                               "LOADING...", "LOADING..", "LOADING."};
    static constexpr const char* kRefuel[] = {"REFUEL", "REFUEL.", "REFUEL..", "REFUEL...", "REFUEL..", "REFUEL."};
    // A step outside 0 to 5 falls back to the caption without dots, which keeps the table index in
    // range.
    const int s = step < 0 || step > 5 ? 0 : step;
    return type == typeRefuel ? kRefuel[s] : kMission[s];
}

// Checkpoint missions with opt1 0 or 1 get fixed wording here; other missions use the line they
// build themselves.
std::string LoadingMissionGui::GoalLine3(const OneMission& m) {
    if (m.Type == Config::typeCheckpoint && m.opt1 == 0) return ": No Cones touched";
    if (m.Type == Config::typeCheckpoint && m.opt1 == 1) return ": No Grass touched";
    return m.GoalLine3();
}

void LoadingMissionGui::showLoadingMission(bool yes, int type) {
    // Read before typeLoading is overwritten below, because the closing branch must know which
    // screen was up and not which type the caller passed.
    const int wasType = typeLoading;
    if (ManageDialog* d = ManageDialog::Find()) d->showLoadingMission(yes);
    // The dialog keeps the world silent for as long as it is up.
    if (yes)
        AudioListener::pause = true;
    else if (!Config::muteAll)
        AudioListener::pause = false;
    typeLoading = type;

    if (!yes) {
        animating = false;
        services::RefreshBanners(0, 1, false);
        // The refuel screen is closed with typeMission by ManageMission::onClickLoadingRefuelEnd,
        // so this is a second ShowInt call for the same refuel. Closing with typeRefuel would skip
        // it.
        if (wasType == typeRefuel && type != typeRefuel) ShowInt();
        if (wasType == typeMission) services::HideBanner(false);
        return;
    }

    // Both timers restart on each opening, so a retried mission waits the full kGoDelay again.
    countLoading = countLoading2 = 0;
    StepLoading = 0;
    animating = true;
    if (type == typeMission) {
        services::RequestBanner();
        SetActive(UILoadingMission, true);
        SetActive(UIRefuel, false);
        SetText(NbMission, "- Mission " + std::to_string(Config::nbMission) + " - ");
        // With no current mission the texts and stars keep whatever they held before.
        if (const OneMission* m = Config::currentMISSION) {
            SetText(NameMission, m->line1);
            const int saved = PlayerPrefs::GetInt("mission_" + std::to_string(m->Id), 0);
            SetStarImages(saved, Star1.get(), Star2.get(), Star3.get(), StarOn, StarOff);
            SetText(goalScore3, GoalLine3(*m));
            SetText(goalScore2, m->GoalLine2());
            SetText(goalScore1, ": Achieve the Mission");
            SetText(Label1, m->introCam1);
            SetText(Label2, m->introCam2);
            SetText(Label3, m->introCam3);
            SetText(Objective, m->line2);
        }
        SetText(Loading, LoadingText(typeMission, 0));
        SetActive(BtGo, false);
        SetActive(BtLoading, true);
    } else {
        SetActive(UILoadingMission, false);
        SetActive(UIRefuel, true);
        SetText(KMtext, "Total Distance : " + FixedText(Config::DistanceKM, 1) + " km");
        SetText(Speedtext, "Max Speed : " + FixedText(Config::MaxSpeed * Config::SpeedAdjust, 0) + " km/h");
        SetText(Startext, "Bonus stars found : " + std::to_string(PlayerPrefs::GetInt("findstars", 0)) + " / 20");
        SetText(LoadingFUEL, LoadingText(typeRefuel, 0));
        if (ui::Image* bar = foregroundProgress.get()) bar->fillAmount = 0;
        SetActive(BtGoFUEL, false);
        SetActive(BtLoadingFUEL, true);
        ShowInt();
    }
}

// The parity of nbMissionRefuel picks the action: odd only prepares an advert, even shows one.
// From 3, a call requests an advert if AdIsLoading() is false and moves to 4; the next call shows
// it and moves to 5, or stays at 4 while AdIsLoading() is still false.
void LoadingMissionGui::ShowInt() {
    if (Config::nbMissionRefuel % 2 != 0) {
        if (!MissionServices::AdIsLoading()) services::LoadInterstitial(true, false);
        ++Config::nbMissionRefuel;
        return;
    }
    if (!MissionServices::AdIsLoading()) {
        // Nothing to show yet: ask for one and try again next time.
        services::LoadInterstitial(true, false);
        return;
    }
    services::ShowInterstitial(true);
    ++Config::nbMissionRefuel;
}

void LoadingMissionGui::Update() {
    if (!animating) return;
    countLoading += Time::deltaTime;
    countLoading2 += Time::deltaTime;
    if (countLoading2 > 0.2f) {
        countLoading2 = 0;
        SetText(typeLoading == typeRefuel ? LoadingFUEL : Loading, LoadingText(typeLoading, StepLoading));
        // The caption is written before the step advances, so the first tick repeats step 0 from
        // the opening. After step 5 the cycle starts again at 0.
        StepLoading = StepLoading >= 5 ? 0 : StepLoading + 1;
    }
    // At 1.9 s of the 3.8 s the bar is half full; fmin holds it at 1 on the frame that overshoots.
    if (typeLoading == typeRefuel)
        if (ui::Image* bar = foregroundProgress.get()) bar->fillAmount = std::fmin(1.0f, countLoading / kGoDelay);
    if (countLoading >= kGoDelay) {
        // Clearing the flag makes the button swap happen once per opening, since Update returns
        // early from then on.
        animating = false;
        SetActive(typeLoading == typeRefuel ? BtGoFUEL : BtGo, true);
        SetActive(typeLoading == typeRefuel ? BtLoadingFUEL : BtLoading, false);
    }
}

}  // namespace rc
