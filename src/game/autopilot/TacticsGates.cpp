#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/ai/AICarController.h"
#include "game/autopilot/SceneLists.h"
#include "game/core/Config.h"
#include "game/missions/controllers/CheckMain.h"
#include "game/missions/controllers/CheckWarn.h"
#include "packages/traffic/TrafficCar.h"

namespace rc::autopilot {

namespace {


// Distance from p to the segment a-b on the ground, and the nearest point.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b, Vector3& nearest) {
    const Vector3 ab{b.x - a.x, 0, b.z - a.z};
    const float len2 = ab.x * ab.x + ab.z * ab.z;
    const float t = len2 > 1e-6f ? std::clamp(FlatDot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    nearest = a + (b - a) * t;
    return Flat(nearest, p);
}

// A point the line must pass and the way it runs there.
struct Knot {
    Vector3 at;
    Vector3 dir;  // unit, horizontal
};

// A smooth curve through the knots along their directions, a point every `step` metres or so:
// through a gate along its facing is the line that leaves its posts and cones alone.
std::vector<Vector3> SmoothLine(const std::vector<Knot>& knots, float step) {
    std::vector<Vector3> out;
    if (knots.empty()) return out;
    out.push_back(knots.front().at);
    for (size_t k = 0; k + 1 < knots.size(); ++k) {
        const Knot& a = knots[k];
        const Knot& b = knots[k + 1];
        const float d = Flat(a.at, b.at);
        const int n = std::max(1, static_cast<int>(std::ceil(d / step)));
        const Vector3 m0 = a.dir * d, m1 = b.dir * d;
        for (int i = 1; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            const float t2 = t * t, t3 = t2 * t;
            const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
            Vector3 p = a.at * h00 + m0 * h10 + b.at * h01 + m1 * h11;
            p.y = a.at.y + (b.at.y - a.at.y) * t;
            out.push_back(p);
        }
    }
    return out;
}

// The nearest road centre line point to p within `reach`, and the way that piece of road runs.
bool NearestCentre(const RoadNetwork& roads, const Vector3& p, float reach, Vector3& at, Vector3& dir) {
    float best = reach;
    bool found = false;
    for (const RoadNetwork::Lane& lane : roads.lanes) {
        const Vector3& a = roads.nodes[static_cast<size_t>(lane.from)].position;
        const Vector3& b = roads.nodes[static_cast<size_t>(lane.to)].position;
        if (std::fabs(a.x - p.x) > 80 || std::fabs(a.z - p.z) > 80) continue;
        Vector3 n;
        if (const float d = SegmentDistance(p, a, b, n); d < best) {
            best = d;
            at = n;
            dir = FlatDir(b - a);
            found = true;
        }
    }
    return found;
}

// Moves each point of the line onto the nearest road centre line close by: a gate that spans the
// whole road is taken down the middle, and the road's own bends are followed between the gates.
void OntoCentreLines(std::vector<Vector3>& line, const RoadNetwork& roads, float reach) {
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        Vector3 at, dir;
        if (NearestCentre(roads, line[i], reach, at, dir)) line[i] = Vector3{at.x, line[i].y, at.z};
    }
}

// Pushes the line sideways off the cones it passes too close to.
void AroundCones(std::vector<Vector3>& line, const std::vector<Vector3>& cones, float clearance) {
    for (size_t i = 1; i < line.size(); ++i) {
        const Vector3 along = FlatDir(line[i] - line[i - 1]);
        const Vector3 right{along.z, 0, -along.x};
        for (const Vector3& c : cones) {
            const Vector3 to = line[i] - c;
            if (Flat(line[i], c) >= clearance) continue;
            const float side = FlatDot(to, right);
            const float push = clearance - std::fabs(side);
            if (push > 0) line[i] = line[i] + right * (side >= 0 ? push : -push);
        }
    }
}

// Drops the points where the line doubles back on itself over a few metres (where two road
// routes are joined), which would otherwise read as hairpins.
void DropKinks(std::vector<Vector3>& line) {
    for (size_t i = 1; i + 1 < line.size();) {
        const Vector3 a = line[i] - line[i - 1], b = line[i + 1] - line[i];
        const bool back = FlatDot(FlatDir(a), FlatDir(b)) < -0.2f;
        const bool tiny = Flat(line[i], line[i - 1]) < 0.5f;
        if ((back && std::min(Flat(line[i], line[i - 1]), Flat(line[i + 1], line[i])) < 12.0f) || tiny)
            line.erase(line.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

// The line every `step` metres, then eased a few times towards its neighbours: what is left of the
// small zigzags where lanes meet would otherwise read as sharp corners and cost speed.
std::vector<Vector3> Smoothed(const std::vector<Vector3>& line, float step, int passes) {
    if (line.size() < 3) return line;
    std::vector<Vector3> out{line.front()};
    float carry = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        const float len = Flat(line[i - 1], line[i]);
        float at = step - carry;
        for (; at < len; at += step) out.push_back(line[i - 1] + (line[i] - line[i - 1]) * (at / len));
        carry = len - (at - step);
    }
    out.push_back(line.back());
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<Vector3> next = out;
        for (size_t i = 2; i + 1 < out.size(); ++i) next[i] = out[i] * 0.5f + (out[i - 1] + out[i + 1]) * 0.25f;
        out = std::move(next);
    }
    return out;
}

// Bends the line ahead round the cars on it: each car closer to the line than `clearance` pushes
// the points near it sideways, fading out over a few car lengths before and after. `lengths[i]`
// is Flat(path[i], path[i + 1]), known beforehand. `room` keeps the working lists' memory from
// frame to frame.
struct AroundCarsRoom {
    std::vector<float> along;
    std::vector<Vector3> shift;
};
void AroundCars(std::vector<Vector3>& path, const float* lengths, const std::vector<Vector3>& cars, float clearance,
                AroundCarsRoom& room) {
    if (path.size() < 2) return;
    std::vector<float>& along = room.along;
    along.assign(path.size(), 0.0f);
    for (size_t i = 1; i < path.size(); ++i) along[i] = along[i - 1] + lengths[i - 1];
    std::vector<Vector3>& shift = room.shift;
    shift.assign(path.size(), Vector3{});
    for (const Vector3& c : cars) {
        // The nearest point of the first stretch of the line.
        size_t best = 0;
        float bestD = 1e30f;
        for (size_t i = 0; i < path.size() && along[i] < 90.0f; ++i)
            if (const float d = Flat(path[i], c); d < bestD) bestD = d, best = i;
        if (bestD >= clearance || along[best] < 4.0f) continue;
        const size_t j = std::min(best + 1, path.size() - 1), h = j > 0 ? j - 1 : 0;
        const Vector3 dir = FlatDir(path[j] - path[h]);
        const Vector3 right{dir.z, 0, -dir.x};
        const float side = FlatDot(c - path[best], right);
        const float push = clearance - std::fabs(side);
        for (size_t i = 0; i < path.size(); ++i) {
            const float fade = 1.0f - std::fabs(along[i] - along[best]) / 18.0f;
            if (fade <= 0 || i == 0) continue;
            // Away from the car: to the left of one on the right and the other way round.
            shift[i] = shift[i] + right * ((side >= 0 ? -push : push) * fade);
        }
    }
    for (size_t i = 0; i < path.size(); ++i) path[i] = path[i] + shift[i];
}

enum class Course { Cones, Border, HighSpeed, Race };

// Slalom and race: one line through every gate still to take, in order, then the finish.
class ThroughTheGates final : public Tactic {
public:
    explicit ThroughTheGates(float maxSpeed) : maxSpeed_(maxSpeed) {}

    Aim Plan(const Situation& s) override {
        GameObject* root = MissionRoot();
        if (!root) return {};
        CheckWarn* lit = nullptr;
        for (CheckWarn* g : gates_.Get(root))
            if (g->isActive) lit = g;
        GameObject* finish = FindFinish(root);
        if (!lit && !finish) return ToObjective(s, maxSpeed_);

        if (lit != lit_) comingBack_ = false;
        if (const bool missed = MissedLit(s.car.position, lit);
            missed || lit != lit_ || line_.empty() || OffLine(s.car.position) > 14.0f) {
            // Once gone past, every line until the gate is taken leads back to it.
            comingBack_ = comingBack_ || missed;
            if (missed && Log::Enabled(LogLevel::Debug)) {
                const Vector3 g = lit->transform()->position();
                char msg[160];
                std::snprintf(msg, sizeof msg, "autopilot: gate (%.0f %.0f %.0f) missed, the line goes back to it", g.x, g.y, g.z);
                Log::Debug(msg);
            }
            Build(s, root, lit, finish, comingBack_);
            Measure();
        }
        lit_ = lit;
        Follow(s.car.position);
        if (Log::Enabled(LogLevel::Debug) && std::floor(s.missionTime) != std::floor(s.missionTime - s.dt)) Trace(s, root);

        Aim aim;
        // Not twenty-five metres on in half a minute: the car is wedged somewhere for good.
        if (Flat(s.car.position, movedFrom_) > 25.0f) {
            movedFrom_ = s.car.position;
            movedAt_ = s.missionTime;
        }
        if (s.missionTime - movedAt_ > 30.0f) {
            aim.giveUp = true;
            return aim;
        }
        aim.go = true;
        aim.point = lit ? lit->transform()->position() : finish->transform().position();
        // Only the line's next stretch: the driver, the traffic watch and the way round the cars
        // look a few hundred metres ahead at most, and a race's line runs for kilometres.
        size_t end = at_ + 1;
        for (float run = 0; end < line_.size() && run < kHandedOn; ++end) run += lengths_[end - 1];
        end = std::min(line_.size(), end + 2);
        aim.path.assign(line_.begin() + static_cast<long>(at_), line_.begin() + static_cast<long>(end));
        if (course_ != Course::Cones) AroundCars(aim.path, lengths_.data() + at_, CarsAround(s, root), 3.2f, aroundRoom_);
        aim.style = style_;
        return aim;
    }

private:
    // Metres of the line handed on each frame: past what the driver's speed planning (which may
    // find the car a dozen points on) and the traffic watch ever read.
    static constexpr float kHandedOn = 400.0f;
    // How far past a gate not taken the car goes before the line is laid back to it.
    static constexpr float kMissedBy = 15.0f;
    // How far the line runs on through a gate that the way to the next one leaves backwards:
    // room for the turn beyond it, so the car takes the gate before turning.
    static constexpr float kTurnBeyond = 18.0f;

    static GameObject* FindFinish(GameObject* root) {
        Transform* t = root->transform().Find("EndMission");
        return t && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
    }

    // The other cars near by, as the player sees them: traffic and the opponents.
    const std::vector<Vector3>& CarsAround(const Situation& s, GameObject* root) {
        cars_.clear();
        for (const AICarController* ai : racers_.Get(root)) cars_.push_back(ai->transform()->position());
        for (const TrafficCar* c : traffic_.Get(GameObject::Find("TrafficCarsContainer"))) cars_.push_back(c->WorldPosition());
        std::erase_if(cars_, [&](const Vector3& p) { return Flat(p, s.car.position) > 90.0f; });
        return cars_;
    }

    // Once a second: the HUD's position and score, and how far each opponent is.
    static void Trace(const Situation& s, GameObject* root) {
        std::vector<AICarController*> racers;
        root->GetComponentsInChildren<AICarController>(racers);
        std::string msg = "autopilot: gates position " + std::to_string(static_cast<int>(Config::currentScore2)) +
                          " score " + std::to_string(static_cast<int>(Config::currentScore)) + " up " +
                          std::to_string(s.car.up.y).substr(0, 4);
        char one[160];
        for (const AICarController* ai : racers) {
            const Vector3 at = ai->transform()->position();
            std::snprintf(one, sizeof one, " | racer (%.0f %.0f %.0f) up %.1f %.0f km/h wp %d steer %.2f ray %.2f%s%s%s",
                          at.x, at.y, at.z, ai->transform()->up().y, ai->Speed, ai->currentWaypoint, ai->steerInput,
                          ai->rayInput, ai->inBrakeZone ? " braking" : "", ai->IsFinnished ? " done" : "",
                          ai->IsCrashed ? " crashed" : "");
            msg += one;
        }
        Log::Debug(msg);
    }

    // Whether the car has gone on along the line past the lit gate without taking it (knocked
    // aside just before it, say): the line beyond leads to gates that will not light.
    bool MissedLit(const Vector3& p, const CheckWarn* lit) const {
        if (!lit || lit != lit_ || course_ != Course::Race || litAt_ == 0 || litAt_ >= line_.size() - 1) return false;
        const Vector3 along = FlatDir(line_[litAt_ + 1] - line_[litAt_ - 1]);
        return FlatDot(p - lit->transform()->position(), along) > kMissedBy;
    }

    float OffLine(const Vector3& p) const {
        float best = 1e30f;
        for (size_t i = at_; i + 1 < line_.size() && i < at_ + 20; ++i) {
            Vector3 n;
            best = std::min(best, SegmentDistance(p, line_[i], line_[i + 1], n));
        }
        return best;
    }

    // The length of each of the line's segments on the ground, read every frame: the line only
    // changes when it is built.
    void Measure() {
        lengths_.clear();
        for (size_t i = 0; i + 1 < line_.size(); ++i) lengths_.push_back(Flat(line_[i], line_[i + 1]));
    }

    // Keeps the index of the line's segment the car is along; the line handed on starts there.
    // Never past the lit gate's point: where the line comes back by the car after the gate (the
    // way back to a gate gone past), the car is not along it yet.
    void Follow(const Vector3& p) {
        float best = 1e30f;
        size_t bestSeg = at_;
        for (size_t i = at_; i + 1 < line_.size() && i < at_ + 20 && i <= litAt_; ++i) {
            Vector3 n;
            if (const float d = SegmentDistance(p, line_[i], line_[i + 1], n); d < best - 0.01f) {
                best = d;
                bestSeg = i;
            }
        }
        at_ = bestSeg;
    }

    // `comeBack`: the car has gone past the lit gate without taking it, and the line starts
    // back to it rather than on round the course.
    void Build(const Situation& s, GameObject* root, CheckWarn* lit, GameObject* finish, bool comeBack) {
        const int type = Config::currentMISSION ? Config::currentMISSION->Type : Config::typeCheckpoint;
        std::vector<Vector3> cones;
        Course course = Course::Race;
        course_ = course;
        if (type == Config::typeCheckpoint) {
            course = Course::Border;
            for (Transform* child : root->transform().children()) {
                GameObject* go = child->gameObject();
                if (go->GetComponent<ConeTouched>()) cones.push_back(go->transform().position());
            }
            if (!cones.empty()) course = Course::Cones;
            if (CheckMain* main = InMission<CheckMain>(); main && main->HighSpeed) course = Course::HighSpeed;
            course_ = course;
        }

        // The gates still to take, from the lit one on.
        std::vector<Vector3> points;
        std::vector<Vector3> facing;
        for (CheckWarn* g = lit; g; g = g->nextCheck.get()) {
            points.push_back(g->transform()->position());
            facing.push_back(FlatDir(g->transform()->forward()));
            if (points.size() > 64) break;
        }
        if (finish && course != Course::Race) {
            points.push_back(finish->transform().position());
            facing.push_back(facing.empty() ? FlatDir(s.car.forward) : facing.back());
        }

        if (Log::Enabled(LogLevel::Debug)) {
            std::string msg = "autopilot: gates ahead";
            char one[48];
            for (const Vector3& p : points) {
                std::snprintf(one, sizeof one, " (%.0f %.0f %.0f)", p.x, p.y, p.z);
                msg += one;
            }
            Log::Debug(msg);
        }

        line_.clear();
        at_ = 0;
        litAt_ = std::numeric_limits<size_t>::max();
        if (course == Course::Race) {
            // Round the town on the roads from gate to gate. A gate spans its road, so the lane
            // itself goes through it: the gate's centre would only put a kink in the line.
            Vector3 from = s.car.position, heading = FlatDir(s.car.forward);
            if (comeBack && !points.empty() && FlatDot(points.front() - from, heading) < 0) heading = heading * -1.0f;
            line_.push_back(from);
            if (s.missionTime < 1.0f) {
                // Off the grid straight ahead, between the cars beside and in front.
                from = from + heading * 40.0f;
                line_.push_back(from);
            }
            for (size_t i = 0; i < points.size(); ++i) {
                std::vector<Vector3> leg =
                    Flat(from, points[i]) > 40.0f ? s.roads.Route(from, heading, points[i]) : std::vector{from, points[i]};
                const bool last = i + 1 == points.size();
                const size_t end = last || leg.size() <= 2 ? leg.size() : leg.size() - 1;
                for (size_t k = 1; k < end; ++k) line_.push_back(leg[k]);
                heading = facing[i];
                if (!last && FlatDot(points[i + 1] - points[i], heading) < 0) heading = heading * -1.0f;
                from = points[i];
                if (const Vector3 back = FlatDir(points[i] - s.car.position);
                    i == 0 && comeBack && !last && FlatDot(back, heading) < -0.5f) {
                    // Coming back to the gate the wrong way round: through it first, then turn,
                    // or the turn for the next gate comes short of it.
                    if (line_.back().x != points[i].x || line_.back().z != points[i].z) line_.push_back(points[i]);
                    from = points[i] + back * kTurnBeyond;
                    line_.push_back(from);
                }
            }
            DropKinks(line_);
            line_ = Smoothed(line_, 5.0f, 4);
            if (!points.empty()) {
                // The line's first pass by the gate (a way back to it passes twice).
                size_t k = 0;
                while (k < line_.size() && Flat(line_[k], points.front()) > 6.0f) ++k;
                if (k == line_.size()) {
                    float best = 1e30f;
                    for (size_t j = 0; j < line_.size(); ++j)
                        if (const float d = Flat(line_[j], points.front()); d < best) best = d, k = j;
                }
                while (k + 1 < line_.size() && Flat(line_[k + 1], points.front()) < Flat(line_[k], points.front())) ++k;
                litAt_ = k;
            }
            if (line_.size() >= 2) line_.push_back(line_.back() + FlatDir(line_.back() - line_[line_.size() - 2]) * 40.0f);
            style_ = DriveStyle{};
            style_.maxSpeed = maxSpeed_;
            style_.cornerGrip = 7.0f;
            style_.braking = 6.0f;
            style_.keepEndSpeed = true;
            return;
        }

        std::vector<Knot> knots{{s.car.position, FlatDir(s.car.forward)}};
        Vector3 road, roadDir;
        if ((course == Course::Border || course == Course::HighSpeed) && !points.empty() &&
            NearestCentre(s.roads, s.car.position, 60.0f, road, roadDir) && Flat(road, s.car.position) > 5.0f) {
            // Knocked off the road: back onto it a little way on before the next gate, not
            // across the fields at it.
            if (FlatDot(points.front() - road, roadDir) < 0) roadDir = roadDir * -1.0f;
            const Vector3 rejoin = road + roadDir * 20.0f;
            if (FlatDot(points.front() - rejoin, roadDir) > 10.0f) knots.push_back({rejoin, roadDir});
        }
        for (size_t i = 0; i < points.size(); ++i) {
            Vector3 dir = facing[i];
            // A gate is passed either way; take it the way the course runs.
            const Vector3 prev = i == 0 ? s.car.position : points[i - 1];
            if (FlatDot(points[i] - prev, dir) < 0) dir = dir * -1.0f;
            knots.push_back({points[i], dir});
        }
        line_ = SmoothLine(knots, 4.0f);
        if (course == Course::Border || course == Course::HighSpeed) OntoCentreLines(line_, s.roads, 8.0f);
        if (!cones.empty()) AroundCones(line_, cones, 2.2f);
        // On past the finish so the car does not stop short of its trigger.
        if (line_.size() >= 2) line_.push_back(line_.back() + FlatDir(line_.back() - line_[line_.size() - 2]) * 20.0f);

        style_ = DriveStyle{};
        style_.maxSpeed = course == Course::HighSpeed ? 64.0f : maxSpeed_;
        style_.cornerGrip = course == Course::Border ? 6.0f : 7.0f;
        style_.braking = 6.0f;
        style_.keepEndSpeed = true;

        if (Log::Enabled(LogLevel::Debug)) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "autopilot: gates line of %zu points through %zu gates, %zu cones",
                          line_.size(), points.size(), cones.size());
            Log::Debug(msg);
        }
    }

    float maxSpeed_;
    ComponentsUnder<CheckWarn> gates_;
    ComponentsUnder<AICarController> racers_;
    ComponentsUnder<TrafficCar> traffic_;
    std::vector<Vector3> cars_;
    AroundCarsRoom aroundRoom_;
    CheckWarn* lit_ = nullptr;
    std::vector<Vector3> line_;
    std::vector<float> lengths_;  // of line_'s segments (Measure)
    size_t at_ = 0;
    bool comingBack_ = false;  // gone past the lit gate without taking it
    size_t litAt_ = std::numeric_limits<size_t>::max();  // the line's point at the lit gate (race)
    DriveStyle style_;
    Course course_ = Course::Race;
    Vector3 movedFrom_;
    float movedAt_ = 0;
};

}  // namespace

std::unique_ptr<Tactic> MakeGatesTactic(float maxSpeed) { return std::make_unique<ThroughTheGates>(maxSpeed); }

}  // namespace rc::autopilot
