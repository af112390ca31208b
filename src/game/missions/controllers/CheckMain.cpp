/*
 * Runs a gate-to-gate course against the clock and keeps its score in Config. CheckMain lights the
 * first gate, then each pass a gate reports through validCheckPoint moves currentCheck along the
 * nextCheck links until a gate has no successor. That last pass freezes the time and sets the
 * stars. Stars, cones and grass are separate trigger components that find the controller and call
 * getStar or TouchCone, so their effects meet in Config::currentScore and isTouchCone.
 */
#include "game/missions/controllers/CheckMain.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/Clignote.h"
#include "game/missions/MissionCar.h"
#include "game/missions/MissionText.h"
#include "game/missions/Write.h"
#include "game/missions/controllers/CheckWarn.h"
#include "game/missions/controllers/ControllerKit.h"
#include "game/vehicle/CarPhysics.h"

namespace rc {

namespace {
void Play(AudioSource* a) {
    if (a) a->Play();
}
// Gives null when the scene has no "Mission" object or it carries no CheckMain. The touch triggers
// therefore ask in Awake and again on a touch if the first try found nothing.
CheckMain* MissionSlalom() {
    GameObject* m = GameObject::Find("Mission");
    return m ? m->GetComponent<CheckMain>() : nullptr;
}
}  // namespace

void CheckMain::Awake() {
    mytime = 0;
    isFinnished = isTouchCone = false;
    Config::winScore = std::string(1, '0');
    Config::currentScore = 0;
    currentCheck = firstCheck;
    if (GameObject* end = GameObject::Find("EndMission")) myWarn = end->GetComponent<Clignote>();
    myWrite = kit::FindWrite();
}

void CheckMain::Start() {
    if (!currentCheck) currentCheck = firstCheck;
    Write* w = myWrite.get();
    if (CheckWarn* c = currentCheck.get()) {
        // CheckWarn::Awake leaves its gate inactive, so the first gate has to be lit after that
        // has run; lit earlier, it would be switched off again.
        c->startClignote();
        if (w) w->changeBeacon(c->gameObject());
    }
    if (w) {
        w->InstructionMsg(MsgBegin, 10, 0.5f);
        w->ecrireTopLeft("Finish the slalom", 0, true);
    }
    // The car's own limit is read before it is overwritten, and raised records that the change
    // took place, so OnDisable restores a limit only if one was saved here.
    if (HighSpeed)
        if (CarPhysics* car = kit::PlayerCarPhysics()) {
            lastMaxRealSpeed = car->GetRealMaxspeed();
            car->SetRealMaxspeed(300);
            raised = true;
        }
}

void CheckMain::OnDisable() {
    if (!HighSpeed || !raised) return;
    if (CarPhysics* car = kit::PlayerCarPhysics()) car->SetRealMaxspeed(lastMaxRealSpeed);
    raised = false;
}

void CheckMain::Update() {
    if (Config::Step == Config::stepInGame && !isFinnished) {
        mytime += Time::deltaTime;
        Config::winScore = FixedText(mytime, 1);
    }
    // isReach200 latches in ReachSpeed, so the bonus point and its sound come once however often
    // the car crosses 200.
    if (HighSpeed && !isReach200 && MissionCar::Speed() * Config::SpeedAdjust >= 200) ReachSpeed();
}

void CheckMain::ReachSpeed() {
    isReach200 = true;
    Config::currentScore += 1;
    Play(audioStar.get());
}

// Stars and the speed bonus also add to Config::currentScore, so the count alone cannot tell a
// touch from a pickup. isTouchCone keeps that fact for the rating at the last gate.
void CheckMain::TouchCone() {
    Config::currentScore += 1;
    isTouchCone = true;
}

void CheckMain::getStar() {
    Play(audioStar.get());
    Config::currentScore += 1;
}

void CheckMain::validCheckPoint() {
    if (Config::Step != Config::stepInGame) return;
    CheckWarn* gate = currentCheck.get();
    if (!gate) return;
    passFirstCheck = true;
    // The passed gate's object is switched off, yet its nextCheck link is still read on the next
    // line to find the successor.
    gate->stopClignote(true);
    if (CheckWarn* n = gate->nextCheck.get()) {
        Play(GetComponent<AudioSource>());
        currentCheck = n;
        n->startClignote();
        if (Write* w = myWrite.get()) w->changeBeacon(n->gameObject());
        return;
    }
    if (Clignote* warn = myWarn.get()) warn->setWarning(true);
    // Stops the clock in Update, which would otherwise go on overwriting Config::winScore with the
    // running time.
    isFinnished = true;
    Play(GetComponent<AudioSource>());
    if (Write* w = myWrite.get()) w->ecrireTopLeft(MsgEnd, 2, false);
    if (!isCheckpointMainMission) return;
    const OneMission& m = kit::Mission();
    // The time is rounded before it is compared, so the stars agree with the tenth that is shown:
    // 60.04 becomes 60.0 and still meets a star2 of 60. Within star2, three stars need a run
    // without touches or the 200 reached; a touch without that speed gives two, and a slower time
    // gives one.
    const float t = kit::RoundTenthHalfEven(mytime);
    Config::winNbStar = t <= m.star2 && (!isTouchCone || isReach200) ? 3 : t <= m.star2 ? 2 : 1;
    Config::winScore = FixedText(t, 1);
    kit::ForcePosition(ForcePosHeli.get());
}

void CheckMain::MissionOK() {
    isFinnished = true;
    const OneMission& m = kit::Mission();
    // Here a higher score is better, so the test starts with star3: with star3 at 5 and star2 at
    // 3, a score of 4 gives two stars.
    Config::winNbStar = Config::currentScore >= m.star3 ? 3 : Config::currentScore >= m.star2 ? 2 : 1;
    Config::winScore = FormatNumber(Config::currentScore);
}

// The controller is looked for on the direct parent only. A star placed elsewhere still vanishes
// when taken but adds nothing to the score.
void CheckStar::Start() {
    if (Transform* p = transform()->parent()) myMission = p->gameObject()->GetComponent<CheckMain>();
}

void CheckStar::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->layer() != 8) return;
    // Switching the object off makes the star a single pickup.
    gameObject()->SetActive(false);
    if (CheckMain* c = myMission.get()) c->getStar();
}

void ConeTouched::Awake() { myCheckmain = MissionSlalom(); }

void ConeTouched::OnTriggerEnter(Collider& other) {
    if (Config::Step != Config::stepInGame || other.gameObject()->layer() != 8) return;
    if (!myCheckmain) myCheckmain = MissionSlalom();
    if (CheckMain* c = myCheckmain.get()) c->TouchCone();
}

void GrassTouched::Awake() { myCheckmain = MissionSlalom(); }

void GrassTouched::OnTriggerEnter(Collider& other) {
    if (Config::Step != Config::stepInGame || other.gameObject()->layer() != 8) return;
    if (!myCheckmain) myCheckmain = MissionSlalom();
    if (CheckMain* c = myCheckmain.get()) c->TouchCone();
}

}  // namespace rc
