// Building blocks of the mission templates: markers, gates, sensors, AI cars and road routes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace rc {
class AICarController;
class CheckWarn;
class EndMission;
class GameObject;
class WaypointsContainer;
}  // namespace rc

namespace rc::world::missions {

// Layers the mission flow and the AI cars recognise.
inline constexpr int kAiLayer = 11;

// A point of a route: where a car drives and which way the road runs there (unit, horizontal).
struct RoutePoint {
    Vector3 position;
    Vector3 direction;
};
using Route = std::vector<RoutePoint>;

// The right-hand side of a horizontal heading (+z has +x to its right).
inline Vector3 RightOf(const Vector3& dir) { return Vector3{dir.z, 0, -dir.x}.normalized(); }
// The ground or road surface under (x, z).
Vector3 Ground(float x, float z);
Vector3 Ground(const Vector3& p);
// Forward of a rotation, flattened.
Vector3 Heading(const Quaternion& q);

// ---- Scene pieces -------------------------------------------------------------------------

GameObject* Empty(const std::string& name, GameObject* parent, const Vector3& at,
                  const Quaternion& rot = Quaternion::identity());
// A visible box (no collider) under `parent`, centred at `at`.
GameObject* Block(const std::string& name, GameObject* parent, const Vector3& at, const Vector3& size,
                  const Color& colour, const Quaternion& rot = Quaternion::identity());
// A solid box the cars drive on or into.
GameObject* SolidBlock(const std::string& name, GameObject* parent, const Vector3& at, const Vector3& size,
                       const Color& colour, const Quaternion& rot = Quaternion::identity());
// An invisible trigger box centred at `at`.
GameObject* Sensor(const std::string& name, GameObject* parent, const Vector3& at, const Vector3& size,
                   const Quaternion& rot = Quaternion::identity());
// The blinking finish "EndMission" standing on the ground at `ground`; `warning` false keeps it
// closed until a controller opens it.
EndMission* EndMarker(GameObject* parent, const Vector3& ground, bool warning, float size = 10);
// The camera point pair of an intro fly-over: "CameraFirstPos" looking at "CameraFirstLook".
void IntroCamera(GameObject* parent, const Vector3& look, const Vector3& from, GameObject*& pos, GameObject*& lookAt);
// A gate across the road at `ground` facing `dir`, `width` wide, with its "torusgrand" arch.
CheckWarn* Gate(const std::string& name, GameObject* parent, const Vector3& ground, const Vector3& dir, float width);
// Links gates in order: each one's next and previous.
void Chain(const std::vector<CheckWarn*>& gates);
// The objective rings "Beacon" over `ground`.
GameObject* BeaconRings(GameObject* parent, const Vector3& ground);

// ---- AI cars --------------------------------------------------------------------------------

struct AiCarLook {
    Color paint = Color{0.8f, 0.1f, 0.1f, 1};
    bool police = false;  // light bar with the flashing lamps
};
// A computer car: body, four wheel colliders with drawn wheels, SimpleCarPhysic and its
// AICarController (fields left at their defaults for the caller to set), on the AI layer.
AICarController* AiCar(const std::string& name, GameObject* parent, const Vector3& ground, const Vector3& dir,
                       const AiCarLook& look);
// A waypoint route for AI cars from route points, each offset `offset` to the right.
WaypointsContainer* Waypoints(const std::string& name, GameObject* parent, const Route& route, float offset = 0);

// ---- Routes on the road network -------------------------------------------------------------

// Points every `step` along a polyline.
Route Resample(const Route& route, float step);
float Length(const Route& route);
// From the lane-graph node nearest `start`, leaving along `heading`, to the node nearest `goal`.
Route RoadPath(const Vector3& start, const Vector3& heading, const Vector3& goal);
// A closed lap from `start` along `heading`, about `length` long, coming back to its first point
// along other roads where it can; the last point is the first one again.
Route RoadLoop(const Vector3& start, const Vector3& heading, float length);
// Along one named road from `s` in the direction `sign` (+1 or -1) for `length`, every `step`.
Route AlongRoad(const std::string& road, float s, float sign, float length, float step);
// Index of the first point at least `distance` along the route.
size_t PointAfter(const Route& route, float distance);
// Turn in degrees over the next `span` metres after point i.
float TurnAhead(const Route& route, size_t i, float span);

}  // namespace rc::world::missions
