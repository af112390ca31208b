// The pop-up that proposes a car the player can now afford, with a way to the garage.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

class CarPopup : public Component {
public:
    Ref<GameObject> popUpCanvas;
    // The proposed car number.
    int car = 0;

    // After a won mission: picks the best car the stars can buy and maybe opens the pop-up.
    void CheckMoney();
    // Shows the panel one time in two.
    void OpenPopUP();
    void HidePopUP();
    void GoToTheGarage();

    // The car offered for an amount of stars, 0 when none.
    static int CarForStars(int stars);
};

}  // namespace rc
