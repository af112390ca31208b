#include "game/missions/Write.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"

namespace rc {

void Write::ecrireTopLeft(std::string_view msg, int color, bool radar) {
    // Races arm the wrong-way alert; every other objective disarms it.
    radarAlert = Config::currentMISSION && Config::currentMISSION->Type == Config::typeRace;
    hasRadar = radar;
    if (GameObject* beacon = GameObject::Find("Beacon")) radarTarget = beacon;
    msgTopLeft = std::string(msg);
    colorTopLeft = color == 1 ? colorRouge : color == 2 ? colorVert : Color::white();
    labelTopLeft = true;
}

void Write::changeBeacon(GameObject* target) { radarTarget = target; }

void Write::ecrireMission(std::string_view msg, int color) {
    InstructionEnd();
    colorMission = color != 0 ? colorRouge : Color::white();
    msgMission = hasFailedExplication ? std::string(msg) + "\n" + failedExplication : std::string(msg);
    labelMission = true;
}

void Write::ecrireIntro(std::string_view msg, float time) {
    msgIntro = std::string(msg);
    deltaIntro = time;
    labelIntro = true;
}

void Write::ecrireLimit(bool write, std::string_view msg) {
    labelLimit = write;
    msgLimit = std::string(msg);
}

void Write::InstructionMsg(std::string_view msg, float time, float delay) {
    msgInstruction = std::string(msg);
    isInstruction = true;
    countTotalInstruction = time == 0 ? 99999.0f : time;
    countDelayInstruction = 0;
    delayInstruction = delay;
}

void Write::InstructionBegin() {
    msgInstruction.clear();
    isInstruction = true;
}

void Write::InstructionEnd() { isInstruction = false; }

void Write::Clear() {
    labelIntro = labelTopLeft = labelMission = labelLimit = false;
    msgLimit.clear();
    deltaIntro = 0;
    radarAlert = false;
    InstructionEnd();
}

void Write::ecrirePause() { isPause = true; }

void Write::clearPause() { isPause = false; }

void Write::Update() {
    if (deltaIntro > 0) {
        deltaIntro -= Time::deltaTime;
        if (deltaIntro <= 0) {
            deltaIntro = 0;
            labelIntro = false;
        }
    }
    if (isInstruction) {
        countDelayInstruction += Time::deltaTime;
        if (countDelayInstruction >= countTotalInstruction) InstructionEnd();
    }
}

}  // namespace rc
