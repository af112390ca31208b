/*
 * Measures the gap between the player and a leader, fails the mission when it exceeds
 * DistanceFailed and rates it by the largest gap seen. FollowCar only watches its leader, an AI
 * car that reports its own arrival; it also counts damage through the car's callback and draws a
 * gauge of the gap. FollowMeCopter steers its leader as well, from one ParcoursInit node to the
 * next, and lands it when the route ends. In both, the win is sent to the ManageMission through a
 * delayed Invoke, after the leader has stopped.
 */
#include "game/missions/controllers/FollowCar.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AICarController.h"
#include "game/ai/AiMove.h"
#include "game/ai/AiPointToPointMove.h"
#include "game/ai/HeliRotate.h"
#include "game/ai/ParcoursInit.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionText.h"
#include "game/missions/Write.h"
#include "game/vehicle/CarPhysics.h"

namespace rc {

namespace {
// The optional start delay of both follow missions; false while it still holds the mission.
bool StartDelayOver(float waitBegin, float& countBegin) {
    // countBegin equal to waitBegin marks the delay as used up, which is why it is set to exactly
    // that value below. Outside stepInGame this also returns true without counting, so callers
    // still need their own step test.
    if (waitBegin == 0 || countBegin == waitBegin || Config::Step != Config::stepInGame) return true;
    countBegin += Time::deltaTime;
    if (countBegin <= waitBegin) return false;
    countBegin = waitBegin;
    return true;
}
}  // namespace

void FollowCar::OnEnable() {
    Config::CarDamage = 1;
    Config::ShowCarDamage = true;
    if (CarPhysics* car = kit::PlayerCarPhysics()) {
        subscribed_ = car;
        subscription_ = car->GetCarDamageFunc.Add([this] { GetCarDamage(); });
    }
}

void FollowCar::OnDisable() {
    Config::ShowCarDamage = false;
    // Gives back the room on the left of the HUD that Start reserved for the gauge.
    if (Write* w = myWrite.get()) w->nextAvailableLeftY = 0;
    if (CarPhysics* car = subscribed_.get()) car->GetCarDamageFunc.Remove(subscription_);
    subscribed_ = nullptr;
}

void FollowCar::Start() {
    isFinnish = false;
    Config::winScore = std::string(1, '0');
    // Stays at -1 until Update has measured a first gap.
    Config::currentScore = -1;
    distance = 0;
    maxDistance = 0;
    myWrite = kit::FindWrite();
    myCar = kit::PlayerCar();
    manageMission = kit::FindManageMission();
    v2Heli = v2Car = Vector2{0, 0};
    Write* w = myWrite.get();
    if (w) {
        w->InstructionMsg(Msg2, 8, 0.5f);
        w->ecrireTopLeft(Msg1, 0, true);
    }
    gauge_.Layout();
    const Rect left = w ? w->labelRectLeft : Rect{};
    // The height set here is provisional, as OnGUI recomputes it for each drawing; x and the sizes
    // of the frame are kept.
    rectTextureDist = Rect{static_cast<float>(Screen::width) - gauge_.w,
                           left.y + 2 * left.height + Config::WidthRatio * 6, gauge_.w, gauge_.h};
    rectTextureFillDist = Rect{rectTextureDist.x + gauge_.fillMin, rectTextureDist.y, gauge_.h * 0.26f, gauge_.h};
    if (w) w->nextAvailableLeftY = gauge_.h;
}

void FollowCar::Update() {
    if (isFinnish) return;
    if (!StartDelayOver(waitBegin, countBegin)) return;
    if (Config::Step != Config::stepInGame) return;
    AICarController* ai = aiCar.get();
    const GameObject* player = myCar.get();
    if (!ai || !player) return;
    const Vector3 p = player->transform().position(), l = ai->transform()->position();
    v2Heli = Vector2{p.x, p.z};
    v2Car = Vector2{l.x, l.z};
    distance = kit::FollowDistance(p, l);
    // Distance is tested before arrival, so a leader that finishes while too far ahead is still a
    // loss. A crashed leader counts as one that has arrived.
    if (distance > DistanceFailed) {
        ai->ForceFinnish();
        missionFailed("You have been outrun...");
    } else if (ai->IsFinnished || ai->IsCrashed) {
        // Stops Update and the damage count during the 0.8 s before missionOK, so maxDistance can
        // no longer change.
        isFinnish = true;
        Invoke([this] { missionOK(); }, 0.8f);
    } else {
        maxDistance = std::max(maxDistance, distance);
        // While driving, currentScore holds the largest gap and winScore the present one;
        // missionOK later replaces winScore with the largest.
        Config::currentScore = maxDistance;
        Config::winScore = FixedText(distance, 1);
    }
}

void FollowCar::GetCarDamage() {
    if (Config::Step != Config::stepInGame || isFinnish) return;
    // The gauge runs from 1 down to 0, so about ten hits lose the mission.
    Config::CarDamage -= 0.1f;
    if (Config::CarDamage <= 0) {
        kit::ShowObject(CrashedSmokes.get(), true);
        missionFailed("You have took too many damages...");
    }
}

void FollowCar::missionFailed(std::string_view msg) { kit::Fail(myWrite.get(), manageMission.get(), msg); }

void FollowCar::missionOK() {
    // The step may have changed during the delay since Update scheduled this call; then nothing is
    // rated or won.
    if (Config::Step != Config::stepInGame) return;
    const OneMission& m = kit::Mission();
    // Three hits leave just under 0.7, which still passes 0.69, and a fourth leaves about 0.6.
    // With star2 at 10, a largest gap of 8 gives three stars after three hits and two after four;
    // a gap of 12 gives one.
    Config::winNbStar = Config::CarDamage > 0.69f && maxDistance <= m.star2 ? 3 : maxDistance <= m.star2 ? 2 : 1;
    Config::winScore = FixedText(maxDistance, 1);
    if (Write* w = myWrite.get()) w->ecrireTopLeft("Good job !", 0, false);
    kit::ForcePosition(ForcePosHeli.get());
    if (ManageMission* mm = manageMission.get()) mm->WinMission();
}

void FollowCar::OnGUI() {
    const Write* w = myWrite.get();
    if (kit::SideGauge::Hidden(w)) return;
    rectTextureDist.y = kit::SideGauge::DrawY(*w);
    rectTextureFillDist.y = rectTextureDist.y;
    // A limit of 0 would divide by zero, so it is shown as a full gauge.
    const float share = DistanceFailed != 0 ? Mathf::Clamp01(distance / DistanceFailed) : 1.0f;
    // The marker's centre moves left from fillMin to fillMax as the gap grows. At a width ratio of
    // 1 and half the allowed distance it lies about 86.9 from the right edge; subtracting half the
    // width turns the centre into the left side.
    rectTextureFillDist.x = static_cast<float>(Screen::width) - gauge_.fillMin - rectTextureFillDist.width * 0.5f -
                            (gauge_.fillMax - gauge_.fillMin) * share;
    GUI::DrawTexture(rectTextureDist, JaugeDist);
    GUI::DrawTexture(rectTextureFillDist, JaugeFill);
}

void FollowMeCopter::Start() {
    wait1sec = 0;
    Config::winScore = std::string(1, '0');
    Config::currentScore = -1;
    isFinnished = false;
    // Stands in until Update finds both helicopters and measures a real gap.
    distance = 1000;
    maxDistance = 0;
    if (AudioSource* a = GetComponent<AudioSource>()) a->volume = 0.8f;
    once = false;
    if (GameObject* n = GameObject::Find("ParcoursPos1")) currentPos = n->GetComponent<ParcoursInit>();
    aiHeli = GameObject::Find("AI");
    myHeli = GameObject::Find("Player");
    myPointToPointMove = GetComponent<AiPointToPointMove>();
    aiMove = GetComponent<AiMove>();
    if (ParcoursInit* n = currentPos.get()) vGoal = n->transform()->position();
    myWrite = kit::FindWrite();
    if (GameObject* r = GameObject::Find("ai_pale1")) rotatePale1 = r->GetComponent<HeliRotateY>();
    if (GameObject* r = GameObject::Find("ai_pale2")) rotatePale2 = r->GetComponent<HeliRotateX>();
    manageMission = kit::FindManageMission();
    v2Heli = v2Car = Vector2{0, 0};
    if (Write* w = myWrite.get()) {
        w->ecrireTopLeft(Msg1, 0, true);
        w->InstructionMsg("The last few gangsters are getting away. Follow the helicopter!", 10, 0.5f);
    }
}

void FollowMeCopter::Update() {
    if (!StartDelayOver(waitBegin, countBegin)) return;
    if (Config::Step == Config::stepInGame && !isFinnished) {
        // The leader's sound starts on the first driven frame after any start delay, and once
        // keeps it from being restarted on the following ones.
        if (!once) {
            once = true;
            if (GameObject* heli = aiHeli.get())
                if (AudioSource* a = heli->GetComponent<AudioSource>()) a->Play();
        }
        const GameObject* player = myHeli.get();
        const GameObject* heli = aiHeli.get();
        if (player && heli) {
            const Vector3 p = player->transform().position(), h = heli->transform().position();
            v2Heli = Vector2{h.x, h.z};
            v2Car = Vector2{p.x, p.z};
            distance = kit::FollowDistance(p, h);
        }
        // For the first 3 s of driving the gap is measured but neither judged nor recorded, so a
        // wide start does not lose the mission or spoil the rating.
        if (wait1sec < 3) {
            wait1sec += Time::deltaTime;
        } else {
            if (distance > DistanceFailed) missionFailed();
            maxDistance = std::max(maxDistance, distance);
            Config::currentScore = maxDistance;
            Config::winScore = FixedText(distance, 1);
        }
        AiPointToPointMove* pilot = myPointToPointMove.get();
        ParcoursInit* node = currentPos.get();
        // go is called on each driven frame and its result decides when the node counts as
        // reached, using that node's own minDistanceOK. Without a pilot or a node the leader is
        // not steered and the route cannot end.
        if (pilot && node && pilot->go(vGoal) < node->minDistanceOK) {
            // currentPos and vGoal must change together, since the arrival test pairs the goal
            // with the node's tolerance. A null result means the route is over.
            if (ParcoursInit* next = node->ChooseNext()) {
                currentPos = next;
                vGoal = next->transform()->position();
            } else {
                isFinnished = true;
                if (AiMove* move = aiMove.get()) move->AllStop();
                if (Rigidbody* rb = GetComponent<Rigidbody>()) rb->isKinematic = true;
                // The source is reused for the stop sound, so looping is turned off and the clip
                // plays once.
                if (AudioSource* a = GetComponent<AudioSource>()) {
                    a->clip = heliStop;
                    a->volume = 0.8f;
                    a->loop = false;
                    a->pitch = 1;
                    a->Play();
                }
                if (Write* w = myWrite.get()) w->ecrireTopLeft(Msg10, 2, false);
                const OneMission& m = kit::Mission();
                // The rating is fixed at landing and only the win is delayed by 2 s. With star3 at
                // 10 and star2 at 15, a largest gap of 12 gives two stars.
                Config::winNbStar = maxDistance <= m.star3 ? 3 : maxDistance <= m.star2 ? 2 : 1;
                Config::winScore = FixedText(maxDistance, 1);
                Invoke([this] { Endmission(); }, 2);
                kit::ForcePosition(ForcePosHeli.get());
                vGoal = node->transform()->position();
            }
        }
        return;
    }
    // Past this point the leader has landed. Both rotors then ease towards a speed of 20, and go
    // on doing so after the step has left stepInGame.
    if (Config::Step != Config::stepInGame && !isFinnished) return;
    const float dt = Time::deltaTime;
    if (HeliRotateY* r = rotatePale1.get())
        r->rotationSpeed = Mathf::SmoothDamp(r->rotationSpeed, 20, velocity2, 1.8f, dt);
    if (HeliRotateX* r = rotatePale2.get())
        r->rotationSpeed = Mathf::SmoothDamp(r->rotationSpeed, 20, velocity3, 1.8f, dt);
}

void FollowMeCopter::missionFailed() { kit::Fail(myWrite.get(), manageMission.get(), "You have been outrun..."); }

void FollowMeCopter::Endmission() {
    if (ManageMission* mm = manageMission.get()) mm->WinMission();
}

}  // namespace rc
