/*
 * Turns the player's star total into a car offer, shows it by chance, and hands the offered car to
 * the garage scene through Config::NeedCar.
 */
#include "game/missions/CarPopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"

namespace rc {

int CarPopup::CarForStars(int stars) {
    // Car 5 is a reward of its own and never offered.
    struct Step {
        int stars, car;
    };
    // Thresholds must run from high to low because the first match wins: 100 stars miss 101 and
    // get car 4 at 81.
    static constexpr Step kSteps[] = {{201, 8}, {151, 7}, {101, 6}, {81, 4}, {66, 3}, {41, 2}, {16, 1}};
    for (const Step& s : kSteps)
        if (stars >= s.stars) return s.car;
    return 0;
}

void CarPopup::CheckMoney() {
    const int c = CarForStars(Config::STARS);
    if (c == 0) return;
    car = c;
    OpenPopUP();
}

void CarPopup::OpenPopUP() {
    if (Utils::nbRandom(2) != 1) return;
    if (GameObject* p = popUpCanvas.get()) p->SetActive(true);
}

void CarPopup::HidePopUP() {
    if (GameObject* p = popUpCanvas.get(); p && p->activeSelf()) p->SetActive(false);
}

void CarPopup::GoToTheGarage() {
    // Normal time is restored first, in case the game was slowed or stopped when the player
    // accepted.
    Time::timeScale = 1;
    Config::NeedCar = car;
    SceneManager::LoadScene("Garage");
}

}  // namespace rc
