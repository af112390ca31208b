// The HUD writer on "Main Camera": objective line with its direction arrow, intro and result labels, warning banner, message box.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

class Write : public Component {
public:
    std::string msgTopLeft, msgIntro, msgMission, msgLimit, msgInstruction;
    Color colorTopLeft = Color::white();
    Color colorMission = Color::white();
    Color colorRouge{0.88f, 0, 0, 1};
    Color colorVert{0, 0.88f, 0, 1};
    bool isPause = false;
    bool hasFailedExplication = false;
    std::string failedExplication;
    float nextAvailableLeftY = 0;
    bool labelTopLeft = false, labelIntro = false, labelMission = false, labelLimit = false;
    bool hasRadar = false;
    Ref<GameObject> radarTarget;
    float deltaIntro = 0;
    bool radarAlert = false;
    bool isInstruction = false;
    float countTotalInstruction = 0, countDelayInstruction = 0, delayInstruction = 0;

    void ecrireTopLeft(std::string_view msg, int color, bool radar);
    void changeBeacon(GameObject* target);
    void ecrireMission(std::string_view msg, int color);
    void ecrireIntro(std::string_view msg, float time);
    void ecrireLimit(bool write, std::string_view msg);
    void InstructionMsg(std::string_view msg, float time, float delay);
    void InstructionBegin();
    void InstructionEnd();
    void Clear();
    void ecrirePause();
    void clearPause();

    void Update() override;
};

}  // namespace rc
