/*
 * Presents a won mission and books its stars. showWin(true) plays the sound and a second later
 * opens ShowWinDialog, which saves the result, fills in the texts and shrinks the stars to
 * nothing. ShowStars then sets animating, and Update grows the stars to full size over one second.
 * The mission, star count and score are read from Config, so they have to be set before the dialog
 * opens.
 */
#include "game/missions/WinGui.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/LoadingMissionGui.h"
#include "game/missions/ManageDialog.h"
#include "game/missions/MissionServices.h"
#include "game/missions/Write.h"

namespace rc {

void WinGui::Start() {
    if (!myWrite)
        if (GameObject* cam = GameObject::Find("Main Camera")) myWrite = cam->GetComponent<Write>();
}

void WinGui::showWin(bool yes) {
    if (!yes) {
        animating = false;
        if (ManageDialog* d = ManageDialog::Find()) d->showWin(false);
        return;
    }
    if (AudioSource* a = audioWin.get()) a->Play();
    Invoke([this] { ShowWinDialog(); }, 1.0f);
}

// Only an improvement is stored and paid for: an equal or lower count returns 0 and writes
// nothing. A first win with 2 stars pays 10 * 2 - 0 = 20, and winning again with 2 pays 0.
int WinGui::SaveResult(const OneMission& m, int winNbStar) {
    const std::string key = "mission_" + std::to_string(m.Id);
    const int p = PlayerPrefs::GetInt(key, 0);
    if (p >= winNbStar) return 0;
    PlayerPrefs::SetInt(key, winNbStar);
    // The old count itself is taken back, not ten times it: going from 1 to 3 stars pays 29.
    const int added = 10 * winNbStar - p;
    Config::STARS += added;
    PlayerPrefs::SetInt("stars", Config::STARS);
    PlayerPrefs::Save();
    return added;
}

// A checkpoint mission with another opt1, or a meeting with a nonzero opt2, falls through to the
// mission's own line.
std::string WinGui::GoalLine3(const OneMission& m) {
    if (m.Type == Config::typeCheckpoint && m.opt1 == 0) return ": No Cones touched";
    if (m.Type == Config::typeCheckpoint && m.opt1 == 1) return ": Reach 240km/h";
    if (m.Type == Config::typeMeeting && m.opt2 == 0) return ": Damages bar > 70%";
    if (m.Type == Config::typeFollowMe) return ": Damages bar > 70%";
    return m.GoalLine3();
}

void WinGui::ShowWinDialog() {
    if (ManageDialog* d = ManageDialog::Find()) d->showWin(true);
    if (Write* w = myWrite.get()) {
        w->ecrireMission("Mission  Completed !", 0);
        w->hasFailedExplication = false;
    }
    const OneMission* m = Config::currentMISSION;
    // Without a current mission nothing is saved and the texts stay as they were, but the stars
    // are still shown.
    if (m) SaveResult(*m, Config::winNbStar);
    SetStarImages(Config::winNbStar, Star1.get(), Star2.get(), Star3.get(), StarOn, StarOff);
    if (m) {
        if (ui::Text* t = myScore.get()) t->text = m->starmsg + " : " + Config::winScore + " " + m->starunite;
        if (ui::Text* t = goalScore3.get()) t->text = GoalLine3(*m);
        if (ui::Text* t = goalScore2.get()) t->text = m->GoalLine2();
        if (ui::Text* t = goalScore1.get()) t->text = ": Achieve the Mission";
    }
    // Scale 0 keeps the stars out of sight for the half second until ShowStars starts the growth.
    ScaleStars(0, 0);
    Invoke([this] { ShowStars(); }, 0.5f);
    services::LogEvent("Mission Completed", "Level " + std::to_string(Config::nbMission) + " -- " +
                                                std::to_string(Config::winNbStar) + " Star");

    // One advert every PubHz wins, preloaded on the others.
    if (Config::PubHz != 0 && Config::nbMissionJouer % Config::PubHz == 1) {
        if (!MissionServices::AdIsLoading()) {
            services::LoadInterstitial(true, false);
            return;
        }
        services::ShowInterstitial(true);
    } else if (!MissionServices::AdIsLoading()) {
        services::LoadInterstitial(true, false);
    }
    ++Config::nbMissionJouer;
}

void WinGui::ShowStars() {
    if (AudioSource* a = audioStar.get()) a->Play();
    StepDraw = 1;
    scaleStar = 0;
    animating = true;
}

void WinGui::ScaleStars(float scale, float turnDegrees) {
    for (const Ref<ui::Image>* s : {&Star1, &Star2, &Star3}) {
        ui::Image* img = s->get();
        if (!img) continue;
        Transform* t = img->transform();
        t->setLocalScale(Vector3{scale, scale, 1});
        // A zero turn means upright, not unchanged: it wipes the rotation that Rotate has added up
        // frame by frame.
        if (turnDegrees == 0)
            t->setLocalRotation(Quaternion::identity());
        else
            t->Rotate(Vector3{0, 0, turnDegrees});
    }
}

void WinGui::Update() {
    if (!animating) return;
    scaleStar += Time::deltaTime;
    if (scaleStar < 1) {
        // One clockwise turn a second while the stars grow.
        ScaleStars(scaleStar, -360.0f * Time::deltaTime);
        return;
    }
    StepDraw = 0;
    scaleStar = 0;
    // The last step overshoots 1 by part of a frame, so the exact size and an upright position are
    // set here.
    ScaleStars(1, 0);
    animating = false;
}

}  // namespace rc
