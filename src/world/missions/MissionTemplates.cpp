#include "world/missions/MissionTemplates.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Flare.h"
#include "engine/render/MeshRenderer.h"
#include "game/ai/AICarController.h"
#include "game/ai/AiMove.h"
#include "game/ai/AiPhysique.h"
#include "game/ai/AiPointToPointMove.h"
#include "game/ai/BrakeZone.h"
#include "game/ai/HeliRotate.h"
#include "game/ai/ParcoursInit.h"
#include "game/ai/WaypointsContainer.h"
#include "game/controls/PadArt.h"
#include "game/core/Layers.h"
#include "game/missions/EndMission.h"
#include "game/missions/controllers/ArrestMain.h"
#include "game/missions/controllers/CheckMain.h"
#include "game/missions/controllers/CheckWarn.h"
#include "game/missions/controllers/DriverMain.h"
#include "game/missions/controllers/FollowCar.h"
#include "game/missions/controllers/MeetingMain.h"
#include "game/missions/controllers/ParcoursMain.h"
#include "game/missions/controllers/RaceCheckpoint.h"
#include "game/missions/controllers/ShakeoffMain.h"
#include "game/vehicle/DemolitionCar.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"
#include "world/missions/MissionKit.h"

namespace rc::world {

using namespace missions;

namespace {

const Color kCone{1, 0.45f, 0.05f, 1};

struct Start {
    Vector3 position;  // on the road, where the car is put when the mission starts
    Vector3 heading;
    const MissionPlacement* marker;
};

Start StartOf(int id) {
    const MissionPlacement& m = WorldLayout::Get().Mission(id);
    return {Ground(m.spawnStart.position), Heading(m.spawnStart.rotation), &m};
}

// Along the marker's road, which way the mission's start faces (+1 or -1), and its s.
float StartSign(const Start& st) {
    const Road* road = WorldMap::Get().FindRoad(st.marker->road);
    return road && Vector3::Dot(road->At(st.marker->s).direction, st.heading) < 0 ? -1.0f : 1.0f;
}
float StartS(const Start& st) { return st.marker->s + StartSign(st) * 28.0f; }

// The road in front of a named place: where a car stops for it, and the road's way there.
RoutePoint DoorOf(const char* place) {
    const Place* p = WorldLayout::Get().FindPlace(place);
    const Vector3 at = p ? p->position : kCityCenter;
    const RoadHit hit = WorldMap::Get().NearestRoad(at.x, at.z);
    if (!hit.road) return {Ground(at), Vector3::forward()};
    return {Ground(hit.point), hit.road->At(hit.s).direction};
}

float HalfWidthAt(const Vector3& p) {
    const RoadHit hit = WorldMap::Get().NearestRoad(p.x, p.z);
    return hit.road ? hit.road->halfWidth : 5.0f;
}

// The root stays at the world's origin (the manager instantiates it there); the controller's
// object stands at the mission's marker.
GameObject* Root(GameObject*& mission, int id) {
    GameObject* root = GameObject::Create("Content");
    mission = GameObject::Create("Mission", root);
    mission->transform().setPosition(Ground(WorldLayout::Get().Mission(id).marker));
    mission->AddComponent<AudioSource>();
    return root;
}

GameObject* AfterWin(GameObject* parent, const RoutePoint& at) {
    return Empty("ForcePosHeli", parent, at.position + Vector3{0, 0.6f, 0}, Quaternion::LookRotation(at.direction));
}

// ---- Meetings -------------------------------------------------------------------------------

struct MeetingPlan {
    const char* place;
    const char* msg1 = nullptr;  // null keeps the controller's own
    const char* msg2 = nullptr;
    bool hitMan = false;
    const char* firstStop = nullptr;  // two-stage meetings: the place of the first stop
    float endBack = 0;  // metres short of the door along the road: a dead end's last metres are where the traffic stands
};

GameObject* Meeting(int id, const MeetingPlan& plan) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<MeetingMain>();
    if (plan.msg1) main->Msg1 = plan.msg1;
    if (plan.msg2) main->Msg2 = plan.msg2;
    RoutePoint end = DoorOf(plan.place);
    if (plan.endBack > 0) end.position = Ground(end.position - end.direction * plan.endBack);
    main->EndMission = EndMarker(root, end.position, true)->gameObject();
    main->ForcePosHeli = AfterWin(root, end);
    const RoutePoint look = plan.firstStop ? DoorOf(plan.firstStop) : end;
    GameObject *pos = nullptr, *at = nullptr;
    IntroCamera(root, look.position + Vector3{0, 2, 0},
                look.position - look.direction * 45.0f + RightOf(look.direction) * 20.0f + Vector3{0, 28, 0}, pos, at);
    main->CameraFirstPos = pos;
    main->CameraFirstLook = at;
    main->Beacon = BeaconRings(root, plan.firstStop ? look.position : end.position);
    if (plan.firstStop) {
        main->Has2Step = true;
        main->FirstBecon = Empty("FirstBeacon", root, look.position);
        main->SecondBeacon = Empty("SecondBeacon", root, end.position);
        // Turned round along the street, the way that leads on towards the end: facing straight at
        // the end would often point the car at the block beside the street.
        const Vector3 toEnd{end.position.x - look.position.x, 0, end.position.z - look.position.z};
        const Vector3 along = Vector3::Dot(look.direction, toEnd) < 0 ? look.direction * -1.0f : look.direction;
        main->LookAtSecondStep =
            Empty("LookAtSecondStep", root, look.position, Quaternion::LookRotation(Vector3{along.x, 0, along.z}.normalized()));
        GameObject* stop = Sensor("MeetingFirst", root, look.position + Vector3{0, 2, 0}, {12, 4, 12});
        stop->AddComponent<AudioSource>();
        stop->AddComponent<MeetingFirst>();
    }
    if (plan.hitMan) {
        // Freddy waits on the pavement beside the pick-up point.
        const Vector3 side = RightOf(end.direction) * (HalfWidthAt(end.position) + 1.5f);
        GameObject* man = Sensor("HitMan", root, end.position + side + Vector3{0, 1, 0}, {1, 2, 1});
        Block("Figure", man, man->transform().position(), {0.6f, 1.8f, 0.4f}, Color{0.2f, 0.3f, 0.7f, 1});
        man->AddComponent<HitMan>()->mission = main;
    }
    return root;
}

// ---- Slaloms --------------------------------------------------------------------------------

enum class Slalom { Cones, HighSpeed, Border };

struct SlalomPlan {
    Slalom kind;
    float length;   // metres of course
    float spacing;  // between gates
    const char* begin = nullptr;
    const char* end = nullptr;
};

Route CourseFrom(const Start& st, float length, float step) {
    Route r = AlongRoad(st.marker->road, StartS(st), StartSign(st), length + 60, step);
    if (Length(r) < length * 0.7f) r = Resample(RoadLoop(st.position, st.heading, length * 2.2f), step);
    return r;
}

GameObject* SlalomCourse(int id, const SlalomPlan& plan) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<CheckMain>();
    main->audioStar = mission->GetComponent<AudioSource>();
    main->HighSpeed = plan.kind == Slalom::HighSpeed;
    if (plan.begin) main->MsgBegin = plan.begin;
    if (plan.end) main->MsgEnd = plan.end;
    const Start st = StartOf(id);
    const Route course = CourseFrom(st, plan.length, 2);
    std::vector<CheckWarn*> gates;
    float along = 40;
    int n = 0;
    const float total = std::min(plan.length, Length(course) - 40);
    for (; along <= total; along += plan.spacing, ++n) {
        const RoutePoint& p = course[PointAfter(course, along)];
        const float half = HalfWidthAt(p.position);
        const Vector3 right = RightOf(p.direction);
        if (plan.kind == Slalom::Cones) {
            // Narrow gates swinging from one side of the road to the other, cones on their posts.
            const float swing = std::clamp(half - 3.4f, 0.0f, 2.6f) * (n % 2 == 0 ? 1.0f : -1.0f);
            const float width = 5.5f;
            const Vector3 c = Ground(p.position + right * swing);
            gates.push_back(Gate("Check" + std::to_string(n + 1), root, c, p.direction, width));
            for (float side : {-1.0f, 1.0f}) {
                const Vector3 at = Ground(c + right * (side * (width * 0.5f + 0.5f)));
                GameObject* cone = Block("Cone", root, at + Vector3{0, 0.45f, 0}, {0.5f, 0.9f, 0.5f}, kCone);
                auto* box = cone->AddComponent<BoxCollider>();
                box->size = {0.6f, 1.0f, 0.6f};
                box->isTrigger = true;
                cone->AddComponent<ConeTouched>();
            }
        } else {
            gates.push_back(Gate("Check" + std::to_string(n + 1), root, Ground(p.position), p.direction, 2 * half));
        }
    }
    Chain(gates);
    main->firstCheck = gates.front();
    if (plan.kind == Slalom::Border) {
        // The grass on both sides of the course, from the start to the last gate.
        for (float d = 10; d <= total + 10; d += 10) {
            const RoutePoint& p = course[PointAfter(course, d)];
            const Vector3 right = RightOf(p.direction);
            const float off = HalfWidthAt(p.position) + 1.5f;
            for (float side : {-1.0f, 1.0f}) {
                GameObject* g = Sensor("Grass", root, Ground(p.position + right * (side * off)) + Vector3{0, 1, 0},
                                       {1.2f, 2.5f, 10.5f}, Quaternion::LookRotation(p.direction));
                g->AddComponent<GrassTouched>();
            }
        }
    }
    const RoutePoint& fin = course[PointAfter(course, total + 35)];
    EndMarker(root, Ground(fin.position), false, 2 * HalfWidthAt(fin.position));
    main->ForcePosHeli = AfterWin(root, fin);
    return root;
}

// ---- Races ----------------------------------------------------------------------------------

GameObject* Race(int id, float lapLength) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<RaceCheckpoint>();
    const Start st = StartOf(id);
    const Route loop = Resample(RoadLoop(st.position, st.heading, lapLength), 3);
    const float len = Length(loop);
    std::vector<CheckWarn*> gates;
    int n = 0;
    for (float d = 90; d < len - 60; d += 180)
        gates.push_back(Gate("Check" + std::to_string(++n), root, Ground(loop[PointAfter(loop, d)].position),
                             loop[PointAfter(loop, d)].direction, 2 * HalfWidthAt(loop[PointAfter(loop, d)].position)));
    const RoutePoint& line = loop[PointAfter(loop, len - 12)];
    gates.push_back(Gate("Finish", root, Ground(line.position), line.direction, 2 * HalfWidthAt(line.position)));
    Chain(gates);
    main->firstCheck = gates.front();
    // The opponents' line: from just ahead of the grid round to the finish.
    Route route;
    for (size_t i = PointAfter(loop, 12); i < loop.size(); i += 4) route.push_back(loop[i]);
    route.push_back(loop.back());
    GameObject* routes = Empty("Routes", root, st.position);
    auto* waypoints = Waypoints("RaceRoute", routes, route, 0);
    // Brake zones into the sharp bends, slower the sharper the whole bend: each starts far enough
    // out for a racer to shed its straight-line speed and reaches round to the apex. They never
    // overlap, since leaving one lets go of the brake.
    float lastZone = -100;
    float run = 0;
    for (size_t i = 1; i < loop.size(); ++i) {
        run += Vector3::Distance(loop[i - 1].position, loop[i].position);
        if (TurnAhead(loop, i, 30) < 35 || run - lastZone < 72) continue;
        lastZone = run;
        const float turn = TurnAhead(loop, i, 60);
        const size_t mid = PointAfter(loop, std::max(0.0f, run - 5));
        GameObject* zone = Sensor("BrakeZone", routes, Ground(loop[mid].position) + Vector3{0, 1.5f, 0},
                                  {2 * HalfWidthAt(loop[mid].position) + 4, 4, 70},
                                  Quaternion::LookRotation(loop[mid].direction));
        zone->AddComponent<BrakeZone>()->targetSpeed = turn > 80 ? 36.0f : turn > 50 ? 55.0f : 75.0f;
    }
    const Vector3 right = RightOf(st.heading);
    const struct {
        Vector3 at;
        float speed;
        Color paint;
    } grid[3] = {{st.position + right * 3.5f + st.heading * 14.0f, 112, Color{0.1f, 0.3f, 0.9f, 1}},
                 {st.position - right * 3.5f + st.heading * 7.0f, 104, Color{0.1f, 0.7f, 0.2f, 1}},
                 {st.position + right * 3.5f - st.heading * 2.0f, 118, Color{0.95f, 0.75f, 0.1f, 1}}};
    for (int i = 0; i < 3; ++i) {
        AICarController* ai = AiCar("Racer" + std::to_string(i + 1), root, Ground(grid[i].at), st.heading,
                                    AiCarLook{grid[i].paint, false});
        ai->waypointsContainer = waypoints;
        ai->originalMaxSpeed = ai->currentMaxSpeed = grid[i].speed;
        ai->nbLap = 1;
        // Wide enough that a racer thrown off its line at a corner takes the next point instead of
        // circling back for the one it missed.
        ai->nextWaypointPassRadius = 20;
        ai->OffsetCheckpointPos = 2;
        ai->CrashIfStoped = false;
        // Their obstacle rays look for cars and scenery only: on the hills a ray that meets the road
        // rising ahead would steer them off it.
        ai->obstacleLayers = (1 << Layers::Player) | (1 << Layers::AIRaceCar) | (1 << Layers::SmallScenery) |
                             (1 << Layers::MediumScenery) | (1 << Layers::LargeScenery) | (1 << Layers::Trees);
        // Short wide rays: in town the long ones reach the lamp posts and shop fronts along the street.
        ai->wideRayLength = 10;
        // A racer's hands: quick enough on the wheel to hold the road's bends at racing speed.
        ai->SteerACC = 2.5f;
        ai->SteerATT = 4.0f;
        main->AIcars.emplace_back(ai);
    }
    main->ForcePosHeli = AfterWin(root, line);
    return root;
}

// ---- Follow the leader ----------------------------------------------------------------------

struct FollowPlan {
    const char* destination;
    float speed;  // km/h
    Color paint;
    const char* msg1;
    const char* msg2;
};

// The leader's or runner's driving: the wheel turns in within a fraction of a second, not three,
// or the car weaves along a straight street and brakes at every swing; its obstacle rays look
// for buildings, props and cars, not for the ground, which a dip in the road puts in front of
// them (the car would then steer by the rays alone and leave its route).
void ChaseDriver(AICarController* ai) {
    ai->SteerACC = ai->SteerATT = 5.0f;
    ai->obstacleLayers = ~((1 << 0) | (1 << Layers::Water) | (1 << Layers::Detail));
}

// Waypoints for an AI car along a road path from point `from`: every 12 m on the straight, every
// 3 m through turns, so that the car does not cut a corner into the buildings on its inside.
Route ChaseWaypoints(const Route& path, size_t from) {
    Route route;
    size_t last = from;
    for (size_t i = from + 1; i < path.size(); ++i) {
        const bool turning = TurnAhead(path, i, 9) > 12 || (i > 3 && TurnAhead(path, i - 3, 9) > 12);
        if (turning || i >= last + 4) {
            route.push_back(path[i]);
            last = i;
        }
    }
    if (route.empty() || Vector3::Distance(route.back().position, path.back().position) > 0.5f)
        route.push_back(path.back());
    return route;
}

// Brake zones where a chase route turns sharply, so the AI car leading or fleeing takes its
// corners instead of overshooting them into the buildings: `slow` km/h for bends, `slower` for
// square turns.
void ChaseBrakeZones(GameObject* parent, const Route& path, float slow, float slower) {
    float lastZone = -100;
    float run = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        run += Vector3::Distance(path[i - 1].position, path[i].position);
        // The turn lies within the next 24 m: slow down over the 16 m before, and keep the
        // speed down until the car is out of it, as a driver with someone behind would.
        const float turn = TurnAhead(path, i, 24);
        if (turn < 35 || run - lastZone < 48) continue;
        lastZone = run;
        const size_t at = PointAfter(path, std::max(0.0f, run + 6));
        GameObject* zone = Sensor("BrakeZone", parent, Ground(path[at].position) + Vector3{0, 1.5f, 0},
                                  {2 * HalfWidthAt(path[at].position) + 4, 4, 44},
                                  Quaternion::LookRotation(path[at].direction));
        zone->AddComponent<BrakeZone>()->targetSpeed = turn > 65 ? slower : slow;
    }
}

// The side gauges' pictures, which the controllers draw under the HUD's damage gauge: the
// distance to the leader and to the police slide a marker along the frame, the arrest's damage
// fills it from the right.
void SlidingGauge(TexturePtr& frame, TexturePtr& marker, const Color& rim, const char* name) {
    frame = PadArt::GaugeFrame(rim, name);
    marker = PadArt::GaugeMarker(Color{1.0f, 0.85f, 0.2f, 1}, "JaugeMarker");
}

GameObject* Follow(int id, const FollowPlan& plan) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<FollowCar>();
    SlidingGauge(main->JaugeDist, main->JaugeFill, Color{0.95f, 0.95f, 0.95f, 1}, "JaugeDist");
    main->Msg1 = plan.msg1;
    main->Msg2 = plan.msg2;
    // About 70 m of gap before the leader is lost: room for a mistake at a crossing.
    main->DistanceFailed = 46;
    main->waitBegin = 1;
    const Start st = StartOf(id);
    const RoutePoint goal = DoorOf(plan.destination);
    const Route path = Resample(RoadPath(st.position, st.heading, goal.position), 3);
    // The leader waits just ahead of the player, so the two take the first corner together.
    const size_t first = PointAfter(path, 12);
    // Near the middle of its lane: the lane's inside edge at a right turn is where the ground
    // rises between two roads that meet at different heights.
    auto* waypoints = Waypoints("LeaderRoute", root, ChaseWaypoints(path, first), 1.2f);
    AICarController* ai = AiCar("Leader", root, Ground(path[first].position + RightOf(path[first].direction) * 2.5f),
                                path[first].direction, AiCarLook{plan.paint, false});
    ai->waypointsContainer = waypoints;
    ai->originalMaxSpeed = ai->currentMaxSpeed = plan.speed;
    ai->nbLap = 1;
    ai->nextWaypointPassRadius = 8;
    ChaseDriver(ai);
    ai->CrashIfStoped = false;
    ChaseBrakeZones(root, path, 38, 25);
    main->aiCar = ai;
    main->ForcePosHeli = AfterWin(root, path.back());
    return root;
}

// ---- Police, arrests ------------------------------------------------------------------------

GameObject* Arrest(int id, float speed, const Color& paint, const char* msg) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<ArrestMain>();
    main->JaugeDist = PadArt::GaugeFrame(Color{0.95f, 0.95f, 0.95f, 1}, "JaugeDist");
    main->JaugeFill = PadArt::Solid(Color{0.9f, 0.1f, 0.1f, 1}, "JaugeFill");
    if (msg) main->Msg1 = msg;
    const Start st = StartOf(id);
    const Route loop = Resample(RoadLoop(st.position, st.heading, 1800), 3);
    const size_t first = PointAfter(loop, 35);
    // Round the lap and on past the start again, for as many laps as the chase lasts.
    Route route = ChaseWaypoints(loop, first);
    const Route back = ChaseWaypoints(Route(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(first) + 1), 0);
    route.insert(route.end(), back.begin(), back.end());
    // The fleeing car and its route live under the controller, which hears of every contact.
    auto* waypoints = Waypoints("EscapeRoute", mission, route, 1.2f);
    AICarController* ai = AiCar("Target", mission, Ground(loop[first].position + RightOf(loop[first].direction) * 2.5f),
                                loop[first].direction, AiCarLook{paint, false});
    ai->waypointsContainer = waypoints;
    ai->originalMaxSpeed = ai->currentMaxSpeed = speed;
    ai->nbLap = 1000;
    ai->nextWaypointPassRadius = 8;
    ai->CrashIfStoped = false;
    ChaseDriver(ai);
    ChaseBrakeZones(mission, loop, 45, 32);
    main->aiCar = ai;
    GameObject *pos = nullptr, *at = nullptr;
    const Vector3 car = loop[first].position;
    IntroCamera(root, car + Vector3{0, 1, 0}, car + loop[first].direction * 25.0f + RightOf(loop[first].direction) * 12.0f +
                                                  Vector3{0, 9, 0},
                pos, at);
    main->CameraFirstPos = pos;
    main->CameraFirstLook = at;
    // Onlookers' barrier at the scene of the robbery, cleared when the chase begins.
    GameObject* decor = Empty("DecorsIntro", root, car);
    for (float side : {-1.0f, 1.0f})
        Block("Barrier", decor, Ground(car - loop[first].direction * 12.0f + RightOf(loop[first].direction) * (side * 7.5f)) +
                                    Vector3{0, 0.5f, 0},
              {0.4f, 1, 3}, Color{0.9f, 0.9f, 0.2f, 1});
    main->DecorsIntro = decor;
    main->ForcePosHeli = AfterWin(root, loop[first]);
    return root;
}

GameObject* ShakeOff(int id, bool radars, const char* msg) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<ShakeoffMain>();
    SlidingGauge(main->JaugeDist, main->JaugeFill, Color{0.3f, 0.55f, 1.0f, 1}, "JaugeDist");
    if (msg) main->MSG1 = msg;
    // About 180 m ahead of the police car is far enough.
    main->DistanceWin = 120;
    const Start st = StartOf(id);
    Route behind = AlongRoad(st.marker->road, StartS(st), -StartSign(st), 40, 40);
    const Vector3 at = behind.size() > 1 ? behind.back().position : st.position - st.heading * 40.0f;
    AICarController* police = AiCar("Police", mission, Ground(at), st.heading, AiCarLook{Color::white(), true});
    police->_AIType = AIType::ChasePlayer;
    police->originalMaxSpeed = police->currentMaxSpeed = 112;
    police->waitBegin = 2;
    police->CrashIfStoped = false;
    police->TimeBeforeGiveUp = 1000;
    main->aiCar = police;
    const RoutePoint house = DoorOf("BossHouse");
    EndMission* end = EndMarker(root, house.position, true);
    end->gameObject()->setName("Endmission");
    end->gameObject()->SetActive(false);
    main->Endmission = end->gameObject();
    main->ForcePosHeli = AfterWin(root, house);
    if (radars) {
        for (float d : {150.0f, 650.0f, 1150.0f}) {
            Route ahead = AlongRoad(st.marker->road, StartS(st), StartSign(st), d, d);
            if (ahead.size() < 2) continue;
            const RoutePoint& p = ahead.back();
            const Vector3 side = RightOf(p.direction) * (HalfWidthAt(p.position) + 2.0f);
            GameObject* post = Block("Radar", root, Ground(p.position + side) + Vector3{0, 1.5f, 0}, {0.5f, 3, 0.5f},
                                     Color{0.3f, 0.3f, 0.3f, 1});
            post->AddComponent<AudioSource>();
            auto* radar = post->AddComponent<RadarFlash>();
            GameObject* lamp = GameObject::Create("Flash", post);
            lamp->transform().setLocalPosition({0, 1.6f, 0});
            auto* flare = lamp->AddComponent<Flare>();
            flare->brightness = 0;
            flare->color = Color::white();
            radar->white = flare;
        }
    }
    return root;
}

// ---- The rest -------------------------------------------------------------------------------

GameObject* Demolition(int id) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<DemolitionCar>();
    const Start st = StartOf(id);
    main->ForcePosHeli = AfterWin(root, {st.position, st.heading});
    return root;
}

GameObject* BossDriver(int id) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    mission->AddComponent<DriverMain>();
    const RoutePoint house = DoorOf("BossHouse");
    EndMarker(root, house.position, true);
    BeaconRings(root, house.position);
    return root;
}

GameObject* ObstacleCourse(int id) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    auto* main = mission->AddComponent<ParcoursMain>();
    const Pad* pad = WorldMap::Get().FindPad("Factory");
    // The open east half of the yard, south of the hall: the containers stand in the west half
    // and the gate is at the south-west, so the first run is lined up straight from the gate.
    const Vector3 yard = pad ? Vector3{pad->center.x, pad->height, pad->center.y} : Ground(820, -780);
    const Vector3 c = yard + Vector3{37, 0, -25};
    const Color concrete{0.6f, 0.6f, 0.58f, 1}, steel{0.35f, 0.4f, 0.45f, 1};
    const float h = 3, rampLen = 12, platLen = 16, width = 6;
    const float slope = std::atan2(h, rampLen) * Mathf::Rad2Deg;
    const float rampRun = std::sqrt(h * h + rampLen * rampLen);
    // Two raised runs side by side across the yard: up, along, down; the second run the other way.
    for (int run = 0; run < 2; ++run) {
        const float z = c.z - 20 + 14.0f * static_cast<float>(run);
        const float dir = run == 0 ? 1.0f : -1.0f;
        const float x0 = c.x - dir * (platLen * 0.5f + rampLen);
        auto ramp = [&](float xStart, float up) {
            const float mid = xStart + dir * rampLen * 0.5f;
            const Quaternion rot = Quaternion::Euler(0, dir > 0 ? 90.0f : -90.0f, 0) * Quaternion::Euler(-slope * up, 0, 0);
            SolidBlock("Ramp", root, {mid, c.y + h * 0.5f - 0.2f, z}, {width, 0.4f, rampRun}, steel, rot);
        };
        ramp(x0, 1);
        SolidBlock("Platform", root, {c.x, c.y + h * 0.5f - 0.2f, z}, {platLen, h, width}, concrete);
        // The way down starts where the platform ends.
        ramp(c.x + dir * platLen * 0.5f, -1);
        GameObject* star = Sensor("ParcoursStar", mission, {c.x, c.y + h + 1.2f, z}, {2, 2, 2});
        Block("Star", star, star->transform().position(), {1, 1, 0.3f}, Color{1, 0.85f, 0.1f, 1});
        star->AddComponent<ParcoursStar>();
        // Falling off the platform, on either side, breaks the car.
        for (float side : {-1.0f, 1.0f}) {
            GameObject* fall = Sensor("FallTrigger", root, {c.x, c.y + 0.8f, z + side * (width * 0.5f + 2.2f)},
                                      {platLen, 1.6f, 3.6f});
            fall->AddComponent<FallTrigger>()->mission = main;
        }
    }
    const Vector3 endAt = Ground(c.x - (platLen * 0.5f + rampLen + 10), c.z - 6);
    main->EndMission = EndMarker(root, endAt, true, 8)->gameObject();
    GameObject *pos = nullptr, *at = nullptr;
    IntroCamera(root, c + Vector3{0, 2, -13}, c + Vector3{-30, 16, -48}, pos, at);
    main->CameraFirstPos = pos;
    main->CameraFirstLook = at;
    return root;
}

// Points along a road at most `step` apart and on each of its bends: the straight line from one
// to the next never strays more than `within` off the road, so a flight between them stays over
// it instead of cutting across the blocks at a crossing.
Route ByBends(const Route& road, float step, float within) {
    const Route fine = Resample(road, 5);
    if (fine.size() < 3) return fine;
    Route out{fine.front()};
    size_t from = 0;
    while (from + 1 < fine.size()) {
        size_t to = from + 1;
        for (size_t j = from + 2; j < fine.size(); ++j) {
            const Vector3 a = fine[from].position, b = fine[j].position;
            if (std::hypot(b.x - a.x, b.z - a.z) > step) break;
            bool straight = true;
            for (size_t k = from + 1; k < j && straight; ++k) {
                const Vector3 ab{b.x - a.x, 0, b.z - a.z}, ak{fine[k].position.x - a.x, 0, fine[k].position.z - a.z};
                const float len = std::sqrt(ab.x * ab.x + ab.z * ab.z);
                straight = len < 1e-3f || std::fabs(ab.x * ak.z - ab.z * ak.x) / len <= within;
            }
            if (!straight) break;
            to = j;
        }
        out.push_back(fine[to]);
        from = to;
    }
    return out;
}

GameObject* CopterChase(int id) {
    GameObject* mission = nullptr;
    GameObject* root = Root(mission, id);
    const Place* pad = WorldLayout::Get().FindPlace("Helipad");
    const Vector3 start = pad ? pad->position : kCityCenter;
    // The helicopter is the controller's own object: it flies the path the controller hands it.
    mission->transform().setPosition(Ground(start) + Vector3{0, 2, 0});
    auto* body = mission->AddComponent<Rigidbody>();
    body->useGravity = false;
    auto* hull = mission->AddComponent<BoxCollider>();
    hull->size = {2.6f, 2.4f, 8};
    // It flies over the town by its path alone: a solid hull caught on the way would hold it
    // hovering short of a node for good.
    hull->isTrigger = true;
    // About 55 km/h: a town car on its streets can keep up, one that misses a turn cannot.
    mission->AddComponent<AiPhysique>()->ratioSpeed = 1.6f;
    mission->AddComponent<AiMove>();
    mission->AddComponent<AiPointToPointMove>();
    auto* main = mission->AddComponent<FollowMeCopter>();
    main->DistanceFailed = 80;
    GameObject* ai = GameObject::Create("AI", mission);
    ai->transform().setLocalPosition({});
    ai->AddComponent<AudioSource>()->loop = true;
    GameObject* model = GameObject::Create("AIModele", ai);
    model->transform().setLocalPosition({});
    Block("Cabin", model, mission->transform().position(), {2.4f, 2.2f, 4.5f}, Color{0.15f, 0.15f, 0.18f, 1});
    Block("Tail", model, mission->transform().position() + Vector3{0, 0.5f, -4}, {0.5f, 0.5f, 4}, Color{0.15f, 0.15f, 0.18f, 1});
    GameObject* rotor = Block("ai_pale1", model, mission->transform().position() + Vector3{0, 1.4f, 0}, {11, 0.08f, 0.4f},
                              Color{0.1f, 0.1f, 0.1f, 1});
    rotor->AddComponent<HeliRotateY>();
    GameObject* tail = Block("ai_pale2", model, mission->transform().position() + Vector3{0.35f, 0.6f, -6}, {0.08f, 1.8f, 0.25f},
                             Color{0.1f, 0.1f, 0.1f, 1});
    tail->AddComponent<HeliRotateX>();

    // Its flight: over the roads towards the factory yard, by either of two ways, low enough to follow.
    const Start st = StartOf(id);
    const Pad* yard = WorldMap::Get().FindPad("Factory");
    const Vector3 land = yard ? Vector3{yard->center.x - 15, yard->height, yard->center.y + 5} : Ground(800, -760);
    const Route road = RoadPath(st.position, st.heading, land);
    // Each way is flown from just past the first leg's end (below), not back over the crossing.
    const auto pastLift = [](const Route& way) {
        const Route fine = Resample(way, 5);
        return fine.empty() ? fine : ByBends(Route(fine.begin() + static_cast<std::ptrdiff_t>(PointAfter(fine, 45)), fine.end()), 90, 4);
    };
    const Route direct = pastLift(road);
    // The other way bends out to one side halfway.
    const Vector3 mid = Vector3::Lerp(st.position, land, 0.5f);
    Vector3 across = RightOf((land - st.position).normalized());
    // To the side away from the town centre: out on the open roads, not through its crossings.
    const Vector3 town{kCityCenter.x, mid.y, kCityCenter.z};
    Vector3 side = mid + across * 260.0f;
    const Vector3 other = mid - across * 260.0f;
    const bool inside = std::fabs(other.x) <= kPlayHalf - 100 && std::fabs(other.z) <= kPlayHalf - 100;
    if ((inside && Vector3::Distance(other, town) > Vector3::Distance(side, town)) ||
        std::fabs(side.x) > kPlayHalf - 100 || std::fabs(side.z) > kPlayHalf - 100)
        side = other;
    Route bend = RoadPath(st.position, st.heading, side);
    if (!bend.empty()) {
        const Route rest = RoadPath(bend.back().position, bend.back().direction, land);
        bend.insert(bend.end(), rest.begin(), rest.end());
    }
    bend = pastLift(bend);
    auto node = [mission](const std::string& name, const Vector3& at, float reach) {
        GameObject* go = Empty(name, mission->transform().parent()->gameObject(), at);
        go->AddComponent<ParcoursInit>()->minDistanceOK = reach;
        return go;
    };
    // The first leg: up off the pad to just over the player's first turn on the way, so the
    // chase starts the way it goes on instead of doubling back.
    const Route fine = Resample(road, 5);
    const Vector3 lift = fine.empty() ? st.position + st.heading * 60.0f : fine[PointAfter(fine, 45)].position;
    GameObject* first = node("ParcoursPos1", Ground(lift) + Vector3{0, 30, 0}, 12);
    GameObject* pad2 = node("LandingPad", Ground(land) + Vector3{0, 1.5f, 0}, 4);
    Block("LandingMark", pad2, Ground(land) + Vector3{0, 0.05f, 0}, {10, 0.06f, 10}, Color{0.9f, 0.9f, 0.9f, 1});
    GameObject* approach = node("Approach", Ground(land) + Vector3{0, 18, 0}, 8);
    approach->GetComponent<ParcoursInit>()->nextId = {pad2};
    std::vector<GameObject*> heads;
    for (const Route* way : std::initializer_list<const Route*>{&direct, &bend}) {
        GameObject* prev = nullptr;
        const int branch = way == &direct ? 1 : 2;
        for (size_t i = 1; i + 1 < way->size(); ++i) {
            const Vector3 p = (*way)[i].position;
            if (Vector3::Distance(p, land) < 60) break;
            GameObject* n = node("Way" + std::to_string(branch) + "_" + std::to_string(i), Ground(p) + Vector3{0, 28, 0}, 14);
            if (prev)
                prev->GetComponent<ParcoursInit>()->nextId = {n};
            else
                heads.push_back(n);
            prev = n;
        }
        if (prev) prev->GetComponent<ParcoursInit>()->nextId = {approach};
    }
    auto* p1 = first->GetComponent<ParcoursInit>();
    for (GameObject* h2 : heads) p1->nextId.emplace_back(h2);
    if (p1->nextId.empty()) p1->nextId = {approach};
    main->ForcePosHeli = AfterWin(root, {Ground(land + Vector3{12, 0, 0}), Vector3::forward()});
    return root;
}

void Register(int id, std::function<GameObject*()> build) {
    Resources::RegisterTemplate("mission/M" + std::to_string(id) + "-prefab", std::move(build));
}

}  // namespace

void RegisterMissionTemplates() {
    Register(1, [] { return Meeting(1, {"Coffee"}); });
    Register(2, [] {
        return Follow(2, {"BossHouse", 62, Color{0.95f, 0.55f, 0.1f, 1}, "Follow Freddy's car !",
                          "Freddy: Let's see how you drive. Follow my car to the boss and don't get outrun !"});
    });
    Register(3, [] { return SlalomCourse(3, {Slalom::Cones, 520, 30}); });
    Register(4, [] {
        return Meeting(4, {"Shop",
                           "Freddy here! The gang is robbing the shop and the cops are on their way. Pick the boys up "
                           "in front of the shop, quick, and mind me on the pavement!",
                           "Go to the Shop to pick up the gang", true});
    });
    Register(5, [] { return ShakeOff(5, false, nullptr); });
    Register(6, [] {
        return SlalomCourse(6, {Slalom::HighSpeed, 1500, 150,
                                "Your car has been tuned up. Take the gates along the straight and push it past 200 "
                                "km/h!",
                                "What a speed !!"});
    });
    Register(7, [] { return Race(7, 1700); });
    Register(8, [] { return Arrest(8, 86, Color{0.3f, 0.3f, 0.3f, 1}, nullptr); });
    Register(9, [] { return CopterChase(9); });
    Register(10, [] {
        return SlalomCourse(10, {Slalom::Border, 900, 60,
                                 "Up in the mountains now. Take every gate along the pass and keep your wheels off "
                                 "the grass!",
                                 "Nice line through the pass !!"});
    });
    Register(11, [] { return Demolition(11); });
    Register(12, [] {
        return Follow(12, {"Office", 58, Color{0.08f, 0.08f, 0.08f, 1}, "Escort the boss",
                           "The boss is going to his office. Stay right behind his car all the way there."});
    });
    Register(13, [] {
        return Arrest(13, 80, Color{0.85f, 0.05f, 0.05f, 1},
                      "The boss has his eye on that red car. Ram it until it gives up, then it is ours!");
    });
    Register(14, [] {
        return Meeting(14, {"IslandHouse",
                            "The copter landed on the helipad with our money bag and the building is on fire! Stop "
                            "next to the copter to grab the bag, then take it to the Island House.",
                            "Go to the copter on the helipad", false, "Helipad", 14});
    });
    Register(15, [] { return Race(15, 1900); });
    Register(16, [] { return ObstacleCourse(16); });
    Register(17, [] {
        return ShakeOff(17, true, "A speed camera flashed you and the police are on your tail. Shake them off, then "
                                  "hide at the boss house !");
    });
    Register(18, [] { return BossDriver(18); });
    Register(19, [] {
        return SlalomCourse(19, {Slalom::Cones, 620, 30,
                                 "The boss wants to see it for himself: one more slalom along the lake. Go through "
                                 "the checkpoints and leave every cone standing!",
                                 "The boss is impressed !!"});
    });
    Register(20, [] {
        return Meeting(20, {"SecondHome",
                            "The boss has been arrested. Take all the evidence and get to the second home before the "
                            "police work it out. Don't stop for anything!",
                            "Go to the second home"});
    });
}

}  // namespace rc::world
