// The garage scene's content and the showcase car models "carModel/Car1".."carModel/Car8".
#pragma once

#include <array>
#include <string_view>

#include "engine/core/Math.h"

namespace rc::world {

// One car of the garage's lineup, in display order (position + 1 is the car's number).
struct GarageCar {
    std::string_view id;
    std::string_view name;
    float acc, speed, hand;  // 0..100
    Color paint;             // until the player repaints it
    bool canColor;
    int stars;  // price; 0 = free
    bool timeLock;
    int days;
    bool nextVersion;
    bool allMissions;
};

const std::array<GarageCar, 8>& GarageLineup();

// Registers "carModel/Car1".."carModel/Car8": a body whose paint is the CarInfo's MainTexture.
void RegisterCarModels();

void BuildGarageScene();

}  // namespace rc::world
