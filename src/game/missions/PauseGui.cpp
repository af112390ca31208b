#include "game/missions/PauseGui.h"

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "game/core/Config.h"

namespace rc {

void PauseGui::askForPause() {
    const int step = Config::Step;
    if (step == Config::stepPause) {
        // Resuming an intro flight would leave the flight's camera state behind: restart the wait.
        Config::Step = Config::LastStep == Config::stepIntroCam ? Config::stepRotation : Config::LastStep;
        Time::timeScale = 1;
        if (!Config::muteAll) AudioListener::pause = false;
        isShown = false;
        return;
    }
    if (step == Config::stepFin || step == Config::stepFinFailed || step == Config::stepLoadingMission ||
        step == Config::stepWinMission || step == Config::stepRefuel)
        return;
    Config::LastStep = step;
    Config::Step = Config::stepPause;
    Time::timeScale = 0;
    AudioListener::pause = true;
    isShown = true;
}

}  // namespace rc
