/*
 * Holds the story missions as a constant table and turns it into the live catalogue in
 * Config::AllMissions. setAllMissions copies the table row by row into freshly allocated
 * OneMission records, so changing a record never touches the table, and a second call brings the
 * table's values back. The records keep the table's order; nothing sorts them or checks their Ids.
 * Config::currentMISSION is detached before the old records are destroyed and attached again to
 * the new record with the same Id.
 */
#include "game/core/InitMissions.h"

#include <memory>

#include "game/core/Config.h"

namespace rc {

namespace {

// One table row, filled by position: the braces in kMissions follow this field order exactly, so
// moving or inserting a field shifts the values after it in every row. Leaving values off the end
// of a row still compiles and gives them zero, false or a null pointer.
struct MissionRow {
    // Rows must stay in Id order without gaps to keep position = Id - 1 true: Id 7 has to land at
    // index 6. Ids start at 1, which leaves 0 free to mean no mission.
    int Id;
    int Type;
    const char* line1;
    const char* line2;
    const char* introCam1;
    const char* introCam2;
    const char* introCam3;
    const char* starmsg;
    const char* starunite;
    // The sign and the number after it belong together: in row 2, "<=" with 30 goes to star2 and
    // "=" with 25 to star3. They are only carried over here, not evaluated.
    const char* starsigne2;
    float star2;
    const char* starsigne3;
    float star3;
    float opt1, opt2, opt3;
    bool HasSB;
};

// The texts are the game's own, typos included; players have seen them for years.
constexpr MissionRow kMissions[] = {
    {1, Config::typeMeeting, "First Meet", "Go to the town", "Go to the town", "to meet Freddy",
     "Hurry up but drive safely", "Timeleft", "sec", ">", 75, "=", 0, 130, 0, 0, false},
    {2, Config::typeFollowMe, "Follow Freddy", "Follow the Car of Freddy", "Try to follow the car !",
     "Don't get outrun", "Go !", "Max Distance", "m", "<=", 30, "=", 25, 25, 30, 0, false},
    {3, Config::typeCheckpoint, "Performance Interview", "Finish the Slalom", "Finish the course",
     "as fast as possible", "Don't touch the cones !", "Time", "sec", "<=", 48, "<=", 0, 0, 0, 0, false},
    {4, Config::typeMeeting, "First Job", "Go help your new gang", "Your gang are robbing a shop",
     "Go and pick them up", "Hurry up, cops are comming", "Timeleft", "sec", ">", 5, "=", 0, 70, 0, 0, false},
    {5, Config::typeShakeOff, "Shake off the cops", "Put Freddy in a safe place", "Try to shake off the cops",
     "You have to outrun them", "Go !", "Arrest", "%", "<=", 60, "<=", 20, 0, 0, 0, false},
    {6, Config::typeCheckpoint, "Pimp", "Finish the Slalom", "Your car has been Pimp", "Speed is very high (220 km/h)",
     "Good luck !", "Time", "sec", "<=", 84, "<=", 0, 1, 0, 0, false},
    {7, Config::typeRace, "Race Opponent", "Finish the Race", "Be the first or the second",
     "Don't miss the checkpoints", "And get some money !", "Position", "", "=", 2, "=", 1, 1, 4, 0, false},
    {8, Config::typeArrest, "Robbery", "Chase and arrest the car", "We got robbed", "He has stole our money",
     "Chase and arrest him", "Timeleft", "sec", ">", 30, ">", 60, 160, 0, 0, false},
    {9, Config::typeFollowMeCopter, "Copter Chase", "Follow the gangster in the copter",
     "The gangster is in the copter", "Follow the copter", "Don't get outrun", "Max Distance", "m", "<=", 50, "<=", 35,
     35, 50, 1, false},
    {10, Config::typeCheckpoint, "Mountain Slalom", "Finish the Slalom", "Finish the course", "as fast as possible",
     "Don't touch the cones !", "Time", "sec", "<=", 70, "<=", 0, 0, 0, 0, false},
    {11, Config::typeDemolition, "The Diversion", "Destroy traffic cars to create a diversion", "Destroy traffic cars",
     "to distract the police", "and create a diversion", "Destroyed Cars", "", ">=", 7, ">=", 10, 100, 0, 0, true},
    {12, Config::typeFollowMe, "Escort Boss", "Follow the car of the Boss", "Escort the boss", "to his office", "Go !",
     "Max Distance", "m", "<=", 25, "=", 25, 25, 35, 0, false},
    {13, Config::typeArrest, "Theft Auto", "Arrest and theft the car", "The boss want a new car", "Arrest and theft",
     "the red car", "Timeleft", "sec", ">", 40, ">", 80, 110, 0, 0, false},
    {14, Config::typeMeeting, "Copter Rescue", "Go to the Copter to get the money", "Go fast to the copter",
     "And get back the money bag", "Hurry up there is a fire", "Timeleft", "sec", ">", 30, "=", 0, 180, 0, 0, false},
    {15, Config::typeRace, "Race Opponent", "Finish the Race", "Be the first or the second",
     "Don't miss the checkpoints", "And get some money !", "Position", "", "=", 2, "=", 1, 1, 4, 0, false},
    {16, Config::typeParcours, "Obstacle Course", "Finish the course", "Get the stars",
     "and finish the obstacle course", "without crashing", "Stars collected", "", "=", 1, "=", 2, 0, 0, 0, false},
    {17, Config::typeShakeOff, "Speed Radar", "Shake off the cops", "Speed checked by radar",
     "Try to shake off the cops", "You have to outrun them", "Arrest", "%", "<=", 60, "<=", 20, 0, 0, 0, false},
    {18, Config::typeDriveBoss, "Boss Driver", "Drive the boss to his home", "Your are the boss driver",
     "Take him to his home", "Don't commit violations", "Violation", "", "<=", 4, "<=", 2, 0, 0, 0, false},
    {19, Config::typeCheckpoint, "Performance Interview", "Finish the Slalom", "Finish the course",
     "as fast as possible", "Don't touch the cones !", "Time", "sec", "<=", 63, "<=", 0, 0, 0, 0, false},
    {20, Config::typeMeeting, "The end", "Go into hiding", "Our boss has been arrested", "Take all the evidences",
     "Go to the second home", "Timeleft", "sec", ">", 20, ">", 35, 180, 1, 0, false},
};

}  // namespace

// Destroys the old records, so a raw pointer that a caller kept to one of them dangles afterwards;
// only currentMISSION is carried over, and it becomes null if no row has its Id.
void InitMissions::setAllMissions() {
    // A rebuilt catalogue must not leave the running mission pointing at a freed record.
    const int currentId = Config::currentMISSION ? Config::currentMISSION->Id : 0;
    Config::currentMISSION = nullptr;
    Config::AllMissions.clear();
    Config::AllMissions.reserve(std::size(kMissions));
    for (const MissionRow& r : kMissions) {
        auto m = std::make_unique<OneMission>();
        m->Id = r.Id;
        m->Type = r.Type;
        m->HasSB = r.HasSB;
        // The table has no column for this, so each record gets typeSBNone, including row 11,
        // whose HasSB is true.
        m->TypeSB = Config::typeSBNone;
        m->star3 = r.star3;
        m->star2 = r.star2;
        m->starmsg = r.starmsg;
        m->starunite = r.starunite;
        m->starsigne3 = r.starsigne3;
        m->starsigne2 = r.starsigne2;
        m->introCam1 = r.introCam1;
        m->introCam2 = r.introCam2;
        m->introCam3 = r.introCam3;
        m->opt1 = r.opt1;
        m->opt2 = r.opt2;
        m->opt3 = r.opt3;
        m->line1 = r.line1;
        m->line2 = r.line2;
        // Has to come before the push_back: the move leaves m null, while the address taken here
        // stays good because only ownership changes hands. With mission 7 running, the seventh row
        // sets the pointer.
        if (m->Id == currentId) Config::currentMISSION = m.get();
        Config::AllMissions.push_back(std::move(m));
    }
}

}  // namespace rc
