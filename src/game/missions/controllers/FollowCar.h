// The follow missions: stay within a distance of a leader until it arrives (a car) or lands
// (a helicopter); rated by the largest distance reached.
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "game/missions/controllers/ControllerKit.h"

namespace rc {

class AICarController;
class AiMove;
class AiPointToPointMove;
class CarPhysics;
class HeliRotateX;
class HeliRotateY;
class ManageMission;
class ParcoursInit;
class Write;

// Needs aiCar set and a player car present: while either is missing, Update measures nothing and
// can neither win nor lose.
class FollowCar : public Component {
public:
    // In units of kit::FollowDistance, not raw distance. With 2, a horizontal gap of 3.9 floors to
    // 3 and gives 2, still allowed; a gap of 4 gives 2.67 and loses.
    float DistanceFailed = 2;
    Ref<AICarController> aiCar;
    std::string Msg1 = "Try to follow the Bobby !";
    std::string Msg2 = "Ok go test your skill driving. Follow my car, and don't get outrun !";
    Ref<GameObject> CrashedSmokes;
    float waitBegin = 0;  // s
    TexturePtr JaugeDist, JaugeFill;
    Ref<GameObject> ForcePosHeli;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

    void GetCarDamage();
    void missionFailed(std::string_view msg);
    void missionOK();
    void CollisionAi() {}

    float currentDistance() const { return distance; }
    float largestDistance() const { return maxDistance; }
    const Rect& markerRect() const { return rectTextureFillDist; }
    const Rect& frameRect() const { return rectTextureDist; }

private:
    Ref<GameObject> myCar;
    // Start resets this to 0 here, whereas FollowMeCopter starts again from 1000.
    float distance = 1000;
    float maxDistance = 0;
    Ref<Write> myWrite;
    Vector2 v2Heli, v2Car;
    bool isFinnish = false;
    float countBegin = 0;
    Ref<ManageMission> manageMission;
    Rect rectTextureDist, rectTextureFillDist;
    kit::SideGauge gauge_;
    // The car holding the damage handler, paired with the id needed to remove it.
    Ref<CarPhysics> subscribed_;
    int subscription_ = 0;
};

// Belongs on the leader's own object, where it looks for the pilot, the AiMove, the rigid body and
// the sound of the landing.
class FollowMeCopter : public Component {
public:
    float DistanceFailed = 2;
    AudioClipPtr heliStop;
    float waitBegin = 0;  // s
    Ref<GameObject> ForcePosHeli;

    void Start() override;
    void Update() override;

    void missionFailed();
    void Endmission();

    float currentDistance() const { return distance; }
    float largestDistance() const { return maxDistance; }
    bool landed() const { return isFinnished; }
    ParcoursInit* node() const { return currentPos.get(); }

private:
    Ref<ParcoursInit> currentPos;
    Ref<AiPointToPointMove> myPointToPointMove;
    Ref<AiMove> aiMove;
    // Position of currentPos, copied when the node changes, so moving a node during its leg has no
    // effect.
    Vector3 vGoal;
    Ref<GameObject> myHeli;
    Ref<GameObject> aiHeli;
    float distance = 1000;
    float maxDistance = 0;
    // Set on landing only; a loss leaves it false.
    bool isFinnished = false;
    Ref<Write> myWrite;
    bool once = false;
    // Counts driven seconds up to 3, in spite of its name.
    float wait1sec = 0;
    Vector2 v2Heli, v2Car;
    Ref<HeliRotateY> rotatePale1;
    Ref<HeliRotateX> rotatePale2;
    // Smoothing state that SmoothDamp carries from frame to frame, one value for each rotor.
    float velocity2 = 0, velocity3 = 0;
    float countBegin = 0;
    std::string Msg10 = "Great job";
    std::string Msg1 = "Try to follow the copter!";
    Ref<ManageMission> manageMission;
};

}  // namespace rc
