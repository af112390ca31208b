/*
 * Walks twice over the game's shared static state: Reset gives each field its start value, and
 * ToJson writes the same fields out under their own names. A field added to one needs a line in
 * the other, or it keeps its old value over a reset or is absent from the dump. Scene objects are
 * written as names, missions as flat records and the skin as a yes or no, so the dump does not
 * hold the whole state.
 */
#include "game/core/Config.h"

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/gui/GUIStyle.h"

namespace rc {

void Config::Reset() {
    debugint = 1;
    DEBUG = false;
    ID = "ridgecrawl";
    BundleID = "com.orvatune.RidgecrawlRally";
    GameName = "Ridgecrawl Rally";
    STARS = 0;
    CAR = 0;
    MODE_DRIFT = false;
    COLORCAR = Color{0, 0, 0, 0};
    DistanceKM = 0;
    MaxSpeed = 0;
    missionTutorial = true;
    ForcePositionCopter = Vector3{0, 0, 0};
    ForceRotationCopter = Quaternion::identity();
    MyPlayer = nullptr;
    // Empty until ManageGUI::Awake registers its object again, so a reset belongs before the
    // scene's controls wake.
    AllControl = nullptr;
    ShowCarDamage = false;
    CarDamage = 1;
    mDemolitionCar = nullptr;
    NeedCar = 0;
    allMissionsCompleted = false;
    constLowFps1 = 30;
    constLowFps2 = 20;
    PauseBecauseInterstitial = false;
    isInitailzed = false;
    showIntro = true;
    comeFromOpengl = false;
    nbMissionMenu = 0;
    nbMissionJouer = 0;
    nbMissionRefuel = 0;
    SelectPage = 0;
    refreshObjectQuality = false;
    refreshObjectQualityTime = 0;
    StoneDistance = 0;
    StoneBillboard = 0;
    ObjectDistance = 0;
    myToast = nullptr;
    // With the three screen flags off and WidthRatio at 1, ManageGUI::ComputeSizes returns its
    // plain sizes of 198, 96 and 32.
    Tablette = false;
    MiniTablette = false;
    Mini = false;
    FictifWidth = 800;
    FictifHeight = 480;
    HeightRealRatio = 480;
    WidthRealRatio = 1;
    Pad = 1;
    Quality = 0;
    guiskin.reset();
    TwoPi = 6.2831855f;
    WidthRatio = 1;
    HeightRatio = 1;
    screenDPI = 1;
    showGUI = false;
    winNbStar = 0;
    currentScore = 0;
    currentScore2 = 0;
    currentScore3 = 0;
    winScore.clear();
    LOW_FPS = false;
    LOWMENU_FPS = false;
    VERY_LOW_FPS = false;
    forceLOWFPS = false;
    leftHand = false;
    // In InputTactil, 0 steers by tilt, 1 by the horizontal pad and 2 by the wheel.
    PadMode = 0;
    CloseWhenAwake = false;
    isCockpit = 0;
    // Let go before the list is cleared, so it never points at a mission that has just left the
    // list.
    currentMISSION = nullptr;
    nbMission = 0;
    AllMissions.clear();
    AudioTime = 0;
    Step = 0;
    LastStep = 0;
    MissionStep = 0;
    SpeedAdjust = 4;
    StarToDollar = 1000;
    slowMotionSpeed = 0.2f;
    StatOnce = false;
    muteAll = false;
    muteMusic = false;
    PubProvider = 0;
    PubHz = 2;
}

namespace {

// A null pointer becomes a JSON null. A component with no game object falls through to its own
// name, as does any other object.
nlohmann::json ObjectName(const Object* o) {
    if (!o) return nullptr;
    // Components are named after the object they sit on.
    if (auto* c = dynamic_cast<const Component*>(o); c && c->gameObject()) return c->gameObject()->name();
    return o->name();
}

nlohmann::json MissionJson(const OneMission& m) {
    // Every inner pair starts with a string, which is what makes nlohmann::json build an object
    // here; a single entry of another shape would turn the whole list into an array.
    return {{"Id", m.Id},
            {"strType", m.strType},
            {"Type", m.Type},
            {"HasSB", m.HasSB},
            {"TypeSB", m.TypeSB},
            {"star3", m.star3},
            {"star2", m.star2},
            {"starmsg", m.starmsg},
            {"starunite", m.starunite},
            {"starsigne3", m.starsigne3},
            {"starsigne2", m.starsigne2},
            {"introCam1", m.introCam1},
            {"introCam2", m.introCam2},
            {"introCam3", m.introCam3},
            {"opt1", m.opt1},
            {"opt2", m.opt2},
            {"opt3", m.opt3},
            {"line1", m.line1},
            {"line2", m.line2}};
}

}  // namespace

nlohmann::json Config::ToJson() {
    // Starts as null and turns into an object at the first key. nlohmann::json sorts the keys, so
    // the output does not follow the order of these lines: BundleID comes before debugint.
    nlohmann::json j;
    j["debugint"] = debugint;
    j["DEBUG"] = DEBUG;
    j["ID"] = ID;
    j["BundleID"] = BundleID;
    j["GameName"] = GameName;
    j["STARS"] = STARS;
    j["CAR"] = CAR;
    j["MODE_DRIFT"] = MODE_DRIFT;
    // A list of plain numbers becomes an array, here in the order r, g, b, a; after Reset it holds
    // four zeros.
    j["COLORCAR"] = {COLORCAR.r, COLORCAR.g, COLORCAR.b, COLORCAR.a};
    j["DistanceKM"] = DistanceKM;
    j["MaxSpeed"] = MaxSpeed;
    j["missionTutorial"] = missionTutorial;
    j["ForcePositionCopter"] = {ForcePositionCopter.x, ForcePositionCopter.y, ForcePositionCopter.z};
    // w comes last, so the identity rotation reads 0, 0, 0, 1.
    j["ForceRotationCopter"] = {ForceRotationCopter.x, ForceRotationCopter.y, ForceRotationCopter.z,
                                ForceRotationCopter.w};
    j["MyPlayer"] = ObjectName(MyPlayer.object());
    j["AllControl"] = ObjectName(AllControl.get());
    j["ShowCarDamage"] = ShowCarDamage;
    j["CarDamage"] = CarDamage;
    j["mDemolitionCar"] = ObjectName(mDemolitionCar.object());
    j["NeedCar"] = NeedCar;
    j["allMissionsCompleted"] = allMissionsCompleted;
    j["constLowFps1"] = constLowFps1;
    j["constLowFps2"] = constLowFps2;
    j["PauseBecauseInterstitial"] = PauseBecauseInterstitial;
    j["isInitailzed"] = isInitailzed;
    j["showIntro"] = showIntro;
    j["comeFromOpengl"] = comeFromOpengl;
    j["nbMissionMenu"] = nbMissionMenu;
    j["nbMissionJouer"] = nbMissionJouer;
    j["nbMissionRefuel"] = nbMissionRefuel;
    j["SelectPage"] = SelectPage;
    j["refreshObjectQuality"] = refreshObjectQuality;
    j["refreshObjectQualityTime"] = refreshObjectQualityTime;
    j["StoneDistance"] = StoneDistance;
    j["StoneBillboard"] = StoneBillboard;
    j["ObjectDistance"] = ObjectDistance;
    j["myToast"] = ObjectName(myToast.object());
    j["Tablette"] = Tablette;
    j["MiniTablette"] = MiniTablette;
    j["Mini"] = Mini;
    j["FictifWidth"] = FictifWidth;
    j["FictifHeight"] = FictifHeight;
    j["HeightRealRatio"] = HeightRealRatio;
    j["WidthRealRatio"] = WidthRealRatio;
    j["Pad"] = Pad;
    j["Quality"] = Quality;
    // A skin is an asset, not a scene object: the dump only tells whether one is loaded.
    j["guiskin"] = guiskin != nullptr;
    j["TwoPi"] = TwoPi;
    j["WidthRatio"] = WidthRatio;
    j["HeightRatio"] = HeightRatio;
    j["screenDPI"] = screenDPI;
    j["showGUI"] = showGUI;
    j["winNbStar"] = winNbStar;
    j["currentScore"] = currentScore;
    j["currentScore2"] = currentScore2;
    j["currentScore3"] = currentScore3;
    j["winScore"] = winScore;
    j["LOW_FPS"] = LOW_FPS;
    j["LOWMENU_FPS"] = LOWMENU_FPS;
    j["VERY_LOW_FPS"] = VERY_LOW_FPS;
    j["forceLOWFPS"] = forceLOWFPS;
    j["leftHand"] = leftHand;
    j["PadMode"] = PadMode;
    j["CloseWhenAwake"] = CloseWhenAwake;
    j["isCockpit"] = isCockpit;
    // Only the Id goes here; full records go under AllMissions. Both branches are wrapped in json
    // because the conditional needs one common type.
    j["currentMISSION"] = currentMISSION ? nlohmann::json(currentMISSION->Id) : nlohmann::json(nullptr);
    j["nbMission"] = nbMission;
    // An explicit array, so that an empty mission list is written as [] and not as null.
    nlohmann::json missions = nlohmann::json::array();
    // Each entry is dereferenced without a test, so AllMissions must hold no null.
    for (const auto& m : AllMissions) missions.push_back(MissionJson(*m));
    j["AllMissions"] = std::move(missions);
    j["AudioTime"] = AudioTime;
    j["Step"] = Step;
    j["LastStep"] = LastStep;
    j["MissionStep"] = MissionStep;
    j["SpeedAdjust"] = SpeedAdjust;
    j["StarToDollar"] = StarToDollar;
    j["slowMotionSpeed"] = slowMotionSpeed;
    j["StatOnce"] = StatOnce;
    j["muteAll"] = muteAll;
    j["muteMusic"] = muteMusic;
    j["PubProvider"] = PubProvider;
    j["PubHz"] = PubHz;
    return j;
}

}  // namespace rc
