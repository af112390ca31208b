// Builds the twenty story missions into Config::AllMissions.
#pragma once

namespace rc {

class InitMissions {
public:
    InitMissions() = delete;
    // Empties the catalogue first, so calling it again never duplicates a record.
    static void setAllMissions();
};

}  // namespace rc
