// The mission loading dialog, which doubles as the refuel screen: the mission's goals, then a go button.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/ui/UI.h"

namespace rc {

class GameObject;

class LoadingMissionGui : public Component {
public:
    static constexpr int typeMission = 0;
    static constexpr int typeRefuel = 1;
    // The go button appears after this long, whatever the loading does.
    static constexpr float kGoDelay = 3.8f;

    Ref<ui::Text> NbMission, NameMission, goalScore3, goalScore2, goalScore1, Label1, Label2, Label3, Objective,
        Loading;
    Ref<ui::Image> Star1, Star2, Star3;
    TexturePtr StarOn, StarOff;
    Ref<GameObject> BtGo, BtLoading, UILoadingMission, UIRefuel;
    Ref<ui::Image> foregroundProgress;
    Ref<GameObject> BtGoFUEL, BtLoadingFUEL;
    Ref<ui::Text> LoadingFUEL, KMtext, Speedtext, Startext;
    float countLoading = 0, countLoading2 = 0;
    int StepLoading = 0;
    int typeLoading = typeMission;
    bool animating = false;

    void showLoadingMission(bool yes, int type);
    // Paces the full-screen adverts around the refuel screen.
    void ShowInt();

    // The loading caption for a step of the dots animation.
    static const char* LoadingText(int type, int step);
    // The three-star goal line as the loading dialog words it.
    static std::string GoalLine3(const class OneMission& m);

    void Update() override;
};

// Star sprites for a saved or earned star count: 0 none, 1, 2, then 3 or more all three.
void SetStarImages(int stars, ui::Image* s1, ui::Image* s2, ui::Image* s3, const TexturePtr& on, const TexturePtr& off);

}  // namespace rc
