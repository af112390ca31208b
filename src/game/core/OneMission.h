// One story mission of the catalogue: its texts, kind, star thresholds and options.
#pragma once

#include <string>
#include <string_view>

namespace rc {

// Plain record; the catalogue owns every record and the rest of the game points at them.
class OneMission {
public:
    int Id = 1;
    std::string strType;
    int Type = 0;
    bool HasSB = false;
    int TypeSB = 0;
    float star3 = 0;
    float star2 = 0;
    std::string starmsg;
    std::string starunite;
    std::string starsigne3 = "<=";
    std::string starsigne2 = "<=";
    std::string introCam1;
    std::string introCam2;
    std::string introCam3;
    float opt1 = 0;
    float opt2 = 0;
    float opt3 = 0;
    std::string line1;
    std::string line2;

    // ": " + starmsg + " " + sign + " " + threshold + " " + starunite, the threshold written
    // without trailing zeros (75 -> "75", 2.5 -> "2.5").
    std::string GoalLine(std::string_view sign, float threshold) const;
    // The goal lines of the two-star and three-star results as the dialogs show them.
    std::string GoalLine2() const { return GoalLine(starsigne2, star2); }
    std::string GoalLine3() const { return GoalLine(starsigne3, star3); }
};

// A number as the dialogs print it: shortest text that reads back the same, never an exponent.
std::string FormatNumber(float value);

}  // namespace rc
