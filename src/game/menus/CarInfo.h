// What the garage knows of one car model: name, ratings, paint, price and unlock rule.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class MeshRenderer;

class CarInfo : public Component {
public:
    std::string ID;
    std::string Name;
    float Acc100 = 50, Speed100 = 50, Hand100 = 50;  // 0..100
    Ref<MeshRenderer> MainTexture;                   // the body paint: its material colour
    Color defaultColor = Color::white();
    bool canColor = false;
    int StarToUnlock = 0;  // 0 = free
    float Price = 0;       // shop price shown nowhere in the game
    bool TimeToUnlock = false;
    int TimeToUnlockDay = 1;
    bool DateToUnlock = false;
    bool allStars = false;
};

}  // namespace rc
