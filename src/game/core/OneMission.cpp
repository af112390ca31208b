#include "game/core/OneMission.h"

#include <charconv>
#include <cmath>

namespace rc {

std::string FormatNumber(float value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    // Fixed notation with the shortest digits that read back the same float: 75 -> "75", 2.5 -> "2.5".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string OneMission::GoalLine(std::string_view sign, float threshold) const {
    std::string line = ": ";
    line += starmsg;
    line += ' ';
    line += sign;
    line += ' ';
    line += FormatNumber(threshold);
    line += ' ';
    line += starunite;
    return line;
}

}  // namespace rc
