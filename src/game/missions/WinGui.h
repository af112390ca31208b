// The win dialog: stars earned with their animation, score and goals, and saving an improved result.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/ui/UI.h"

namespace rc {

class AudioSource;
class OneMission;
class Write;

class WinGui : public Component {
public:
    Ref<ui::Image> Star1, Star2, Star3;
    TexturePtr StarOn, StarOff;
    Ref<AudioSource> audioWin, audioStar;
    Ref<ui::Text> myScore, goalScore2, goalScore1, goalScore3;
    Ref<Write> myWrite;
    int StepDraw = 0;
    float scaleStar = 0;
    bool animating = false;

    // yes: the win sound now, the dialog 1 s later; no: hidden.
    void showWin(bool yes);
    void ShowWinDialog();
    void ShowStars();

    // Stores an improved star count and pays for it; returns the stars added to Config::STARS.
    static int SaveResult(const OneMission& m, int winNbStar);
    // The three-star goal line as the win dialog words it.
    static std::string GoalLine3(const OneMission& m);

    void Start() override;
    void Update() override;

private:
    void ScaleStars(float scale, float turnDegrees);
};

}  // namespace rc
