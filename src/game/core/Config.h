// The game's global state: progression mirrored in the preference store, screen metrics, steps, the running mission.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/core/OneMission.h"

namespace rc {

class GUISkin;
class MyPlayerManager;
class DemolitionCar;
class Toast;

// A Ref<T> to a component whose class lives in a module above this one. It also keeps the target
// as a plain Object, so that a state dump can name it without the class's definition. Assign it
// where T is complete (the component itself does `Config::MyPlayer = this;`).
template <class T>
class SceneRef : public Ref<T> {
public:
    SceneRef() = default;
    SceneRef(std::nullptr_t) {}
    template <class U>
    SceneRef(U* p) : Ref<T>(p), object_(p) {}
    // The target as an Object, null once it is gone or after the handle was cleared.
    Object* object() const { return this->get() ? object_.get() : nullptr; }

private:
    Ref<Object> object_;
};

// Never instantiated: every scene reads and writes these fields directly, and they outlive scenes.
class Config {
public:
    Config() = delete;

    // Touch phases of the on-screen controls.
    static constexpr int touchNone = 0;
    static constexpr int touchDown = 1;
    static constexpr int touchMove = 2;
    static constexpr int touchUpIn = 3;
    static constexpr int touchUpOut = 4;
    static constexpr int touchUp = 5;

    // Global step (`Step`).
    static constexpr int stepRotation = 0;
    static constexpr int stepInGame = 1;
    static constexpr int stepFin = 2;
    static constexpr int stepPause = 3;
    static constexpr int stepSlowMotion = 4;
    static constexpr int stepInGameButNotReady = 5;
    static constexpr int stepFinFailed = 6;
    static constexpr int stepIntroCam = 7;
    static constexpr int stepLoadingMission = 8;
    static constexpr int stepWinMission = 9;
    static constexpr int stepRefuel = 10;

    // Mission step (`MissionStep`).
    static constexpr int mstepNone = 0;
    static constexpr int mstepLoading = 1;
    static constexpr int mstepInGame = 2;
    static constexpr int mstepEnd = 3;

    // Mission kinds (`OneMission::Type`); the gaps are kinds this game never had.
    static constexpr int typeFreeFlight = 0;
    static constexpr int typeParking = 2;
    static constexpr int typeCheckpoint = 5;
    static constexpr int typeFollowMe = 8;
    static constexpr int typeBirds = 19;
    static constexpr int typeParcours = 22;
    static constexpr int typeRace = 24;
    static constexpr int typeNoEscape = 25;
    static constexpr int typeDemolition = 26;
    static constexpr int typePedestrian = 27;
    static constexpr int typeSurvive = 28;
    static constexpr int typeDodge = 29;
    static constexpr int typeDemolitionCount = 30;
    static constexpr int typeRescue = 31;
    static constexpr int typeRadar = 32;
    static constexpr int typeTutorial = 33;
    static constexpr int typeRescueHeli = 34;
    static constexpr int typeCanadair = 35;
    static constexpr int typeTruck = 36;
    static constexpr int typeWreck = 37;
    static constexpr int typeTempest = 38;
    static constexpr int typeDockerBoat = 39;
    static constexpr int typeNoEscapeRocket = 40;
    static constexpr int typeNoEscapeMagnet = 41;
    static constexpr int typeMeeting = 42;
    static constexpr int typeShakeOff = 43;
    static constexpr int typeArrest = 44;
    static constexpr int typeFollowMeCopter = 45;
    static constexpr int typeDriveBoss = 46;

    // Second-button kinds (`OneMission::TypeSB`).
    static constexpr int typeSBNone = 0;
    static constexpr int typeSBCanadair = 1;

    static inline float debugint = 1;
    static inline bool DEBUG = false;
    static inline std::string ID = "ridgecrawl";
    static inline std::string BundleID = "com.orvatune.RidgecrawlRally";
    static inline std::string GameName = "Ridgecrawl Rally";
    static inline int STARS = 0;
    static inline int CAR = 0;
    static inline bool MODE_DRIFT = false;
    static inline Color COLORCAR{0, 0, 0, 0};
    static inline float DistanceKM = 0;
    static inline float MaxSpeed = 0;
    static inline bool missionTutorial = true;
    static inline Vector3 ForcePositionCopter{0, 0, 0};
    static inline Quaternion ForceRotationCopter = Quaternion::identity();
    static inline SceneRef<MyPlayerManager> MyPlayer;
    static inline Ref<GameObject> AllControl;
    static inline bool ShowCarDamage = false;
    static inline float CarDamage = 1;
    static inline SceneRef<DemolitionCar> mDemolitionCar;
    static inline int NeedCar = 0;
    static inline bool allMissionsCompleted = false;
    static inline int constLowFps1 = 30;
    static inline int constLowFps2 = 20;
    static inline bool PauseBecauseInterstitial = false;
    static inline bool isInitailzed = false;
    static inline bool showIntro = true;
    static inline bool comeFromOpengl = false;
    static inline int nbMissionMenu = 0;
    static inline int nbMissionJouer = 0;
    static inline int nbMissionRefuel = 0;
    static inline int SelectPage = 0;
    static inline bool refreshObjectQuality = false;
    static inline float refreshObjectQualityTime = 0;
    static inline float StoneDistance = 0;
    static inline float StoneBillboard = 0;
    static inline float ObjectDistance = 0;
    static inline SceneRef<Toast> myToast;
    static inline bool Tablette = false;
    static inline bool MiniTablette = false;
    static inline bool Mini = false;
    static inline float FictifWidth = 800;
    static inline float FictifHeight = 480;
    static inline float HeightRealRatio = 480;
    static inline float WidthRealRatio = 1;
    static inline int Pad = 1;
    static inline int Quality = 0;
    static inline std::shared_ptr<GUISkin> guiskin;
    static inline float TwoPi = 6.2831855f;
    static inline float WidthRatio = 1;
    static inline float HeightRatio = 1;
    static inline float screenDPI = 1;
    static inline bool showGUI = false;
    static inline int winNbStar = 0;
    static inline float currentScore = 0;
    static inline float currentScore2 = 0;
    static inline float currentScore3 = 0;
    static inline std::string winScore;
    static inline bool LOW_FPS = false;
    static inline bool LOWMENU_FPS = false;
    static inline bool VERY_LOW_FPS = false;
    static inline bool forceLOWFPS = false;
    static inline bool leftHand = false;
    static inline int PadMode = 0;
    static inline bool CloseWhenAwake = false;
    static inline int isCockpit = 0;
    // Points into AllMissions; the records never move, so it stays valid while the catalogue lives.
    static inline OneMission* currentMISSION = nullptr;
    static inline int nbMission = 0;
    // Owned records in Id order (position = Id - 1); empty until the catalogue is built.
    static inline std::vector<std::unique_ptr<OneMission>> AllMissions;
    static inline float AudioTime = 0;
    static inline int Step = 0;
    static inline int LastStep = 0;
    static inline int MissionStep = 0;
    static inline float SpeedAdjust = 4;
    static inline float StarToDollar = 1000;
    static inline float slowMotionSpeed = 0.2f;
    static inline bool StatOnce = false;
    static inline bool muteAll = false;
    static inline bool muteMusic = false;
    static inline int PubProvider = 0;
    static inline int PubHz = 2;

    // Back to the values of a fresh run: the catalogue is emptied and every reference cleared.
    static void Reset();

    // Every field under its own name, for state dumps: colours, vectors and rotations as arrays,
    // references as the referenced object's name (or null), currentMISSION as its Id (or null).
    static nlohmann::json ToJson();
};

// Preference store keys read at start-up, with the value a fresh install reads.
struct PrefKeys {
    static constexpr const char* stars = "stars";
    static constexpr const char* car = "car";
    static constexpr int carDefault = 1;
    static constexpr const char* colorR = "color-r";
    static constexpr const char* colorG = "color-g";
    static constexpr const char* colorB = "color-b";
    static constexpr float colorRDefault = 0.4862745f;
    static constexpr float colorGDefault = 0.0f;
    static constexpr float colorBDefault = 0.0f;
    static constexpr const char* maxspeed = "maxspeed";
    static constexpr const char* distancekm = "distancekm";
    static constexpr const char* lastposX = "lastposX";
    static constexpr const char* lastposY = "lastposY";
    static constexpr const char* lastposZ = "lastposZ";
    static constexpr float lastposXDefault = -1113.0f;
    static constexpr float lastposYDefault = 41.0f;
    static constexpr float lastposZDefault = -1456.0f;
    static constexpr const char* lowfps = "lowfps";
    static constexpr const char* forcelowfps = "forcelowfps";
    static constexpr const char* lefthand = "lefthand";
    static constexpr const char* pad = "pad";
    static constexpr int padDefault = 1;
    static constexpr const char* quality = "quality";
    static constexpr const char* tutorial = "tutorial";
    static constexpr int tutorialDefault = 1;
    static constexpr const char* muteall = "muteall";
    static constexpr const char* mutemusic = "mutemusic";
    static constexpr const char* pubprovider = "pubprovider";
};

}  // namespace rc
