#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/autopilot/Tactics.h"
#include "game/missions/controllers/ParcoursMain.h"

namespace rc::autopilot {

namespace {

// A way along the ground even for a vertical v: the course's pieces always have one.
Vector3 FlatUnit(const Vector3& v) {
    const Vector3 d = FlatDir(v);
    return d.sqrMagnitude() > 0 ? d : Vector3{0, 0, 1};
}

// One raised run of the course as a player sees it: a ramp up, the platform, a ramp down.
struct Run {
    Vector3 footA, footB;  // where each ramp meets the ground
    Vector3 top;           // the platform's centre
    GameObject* star = nullptr;  // the star over the platform, null once taken
};

// Obstacle course: the runs are read off the course's ramps and platforms, each driven straight
// over its middle at a climbing pace (the stars hang over the platforms' centres), one after the
// other; from the end of one run to the start of the next the car swings round in a half circle
// wide of the ramps, and after the last run it goes to the end marker. The whole line is planned
// once, when the course shows after the intro.
class CourseLine final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        ParcoursMain* m = InMission<ParcoursMain>();
        GameObject* end = m ? m->EndMission.get() : nullptr;
        Aim aim;
        if (!m || !end || !end->activeInHierarchy()) return aim;  // still in the intro
        if (line_.empty()) line_ = PlanLine(s, *m, end->transform().position());
        TrimPassed(line_, s.car.position);
        aim.go = true;
        aim.point = line_.back();
        aim.path.push_back(s.car.position);
        aim.path.insert(aim.path.end(), line_.begin() + 1, line_.end());
        aim.style.maxSpeed = kPace;
        aim.style.endSpeed = 0;
        // Tight turns are driven slowly; corners are judged with less grip than on a road.
        aim.style.cornerGrip = 4.0f;
        aim.style.braking = 3.0f;
        return aim;
    }

private:
    // Fast enough to climb a ramp, slow enough to stay on a platform six metres wide.
    static constexpr float kPace = 8.0f;
    // Straight run-up before a ramp, so the car meets it square.
    static constexpr float kRunUp = 18.0f;
    // After a half circle the car is already slow and square: a shorter one keeps the turn in the yard.
    static constexpr float kTurnRunUp = 14.0f;

    static std::vector<Run> ReadRuns(const ParcoursMain& m) {
        std::vector<Run> runs;
        Transform* parent = m.transform()->parent();
        if (!parent) return runs;
        std::vector<GameObject*> ramps, platforms, stars;
        for (Transform* t : parent->children()) {
            GameObject* g = t->gameObject();
            if (g->name() == "Ramp") ramps.push_back(g);
            if (g->name() == "Platform") platforms.push_back(g);
        }
        for (Transform* t : m.transform()->children())
            if (t->gameObject()->name() == "ParcoursStar" && t->gameObject()->activeSelf()) stars.push_back(t->gameObject());
        for (GameObject* p : platforms) {
            const Vector3 pc = p->transform().position();
            std::sort(ramps.begin(), ramps.end(), [&](GameObject* a, GameObject* b) {
                return Flat(a->transform().position(), pc) < Flat(b->transform().position(), pc);
            });
            if (ramps.size() < 2) break;
            Run r;
            r.top = pc;
            Vector3* feet[2] = {&r.footA, &r.footB};
            for (int k = 0; k < 2; ++k) {
                const Transform& rt = ramps[static_cast<size_t>(k)]->transform();
                const BoxCollider* box = ramps[static_cast<size_t>(k)]->GetComponent<BoxCollider>();
                const float len = box ? box->size.z : 12.0f;
                const float f = rt.forward().y;
                const float half = 0.5f * len * std::sqrt(std::max(0.0f, 1.0f - f * f));
                const Vector3 out = FlatUnit(rt.position() - pc);
                Vector3 foot = rt.position() + out * half;
                foot.y = pc.y;
                *feet[k] = foot;
            }
            for (GameObject* st : stars)
                if (Flat(st->transform().position(), pc) < 3.0f) r.star = st;
            runs.push_back(r);
        }
        return runs;
    }

    // From `from` heading `dir` round to `to` heading back the other way: straight on until level
    // with `to`, then a half circle.
    static void HalfCircle(std::vector<Vector3>& line, Vector3 from, const Vector3& to, const Vector3& dir) {
        from = from + dir * std::max(0.0f, Vector3::Dot(to - from, dir));
        line.push_back(from);
        const Vector3 centre = (from + to) * 0.5f;
        const Vector3 across = FlatUnit(from - centre);
        const float r = Flat(from, to) * 0.5f;
        for (int k = 1; k < 8; ++k) {
            const float a = Mathf::PI * static_cast<float>(k) / 8.0f;
            line.push_back(centre + across * (r * std::cos(a)) + dir * (r * std::sin(a)));
        }
        line.push_back(to);
    }

    static std::vector<Vector3> PlanLine(const Situation& s, const ParcoursMain& m, const Vector3& endAt) {
        std::vector<Run> runs = ReadRuns(m);
        std::vector<Vector3> line{s.car.position};
        Vector3 at = s.car.position, heading = FlatUnit(s.car.forward);
        bool first = true;
        while (!runs.empty()) {
            // The next run: the nearest ramp foot, entered there.
            size_t best = 0;
            bool fromA = true;
            float bestD = 1e9f;
            for (size_t i = 0; i < runs.size(); ++i)
                for (int k = 0; k < 2; ++k) {
                    const float d = Flat(k == 0 ? runs[i].footA : runs[i].footB, at);
                    if (runs[i].star && d < bestD) bestD = d, best = i, fromA = k == 0;
                }
            if (bestD >= 1e8f) break;  // no stars left to fetch
            const Run r = runs[best];
            runs.erase(runs.begin() + static_cast<long>(best));
            const Vector3 entry = fromA ? r.footA : r.footB, exit = fromA ? r.footB : r.footA;
            const Vector3 dir = FlatUnit(exit - entry);
            if (!first && Vector3::Dot(heading, dir) < -0.5f) {
                HalfCircle(line, at, entry - dir * kTurnRunUp, heading);
            } else {
                line.push_back(entry - dir * kRunUp);
            }
            line.push_back(entry - dir * 6.0f);
            line.push_back(entry);
            line.push_back(r.top);
            line.push_back(exit);
            at = exit + dir * 9.0f;
            line.push_back(at);
            heading = dir;
            first = false;
        }
        line.push_back(endAt);
        if (Log::Enabled(LogLevel::Debug)) {
            std::string text = "autopilot: course line";
            char p[48];
            for (const Vector3& v : line) {
                std::snprintf(p, sizeof p, " (%.0f %.0f)", v.x, v.z);
                text += p;
            }
            Log::Debug(text);
        }
        return line;
    }

    std::vector<Vector3> line_;
};

}  // namespace

std::unique_ptr<Tactic> MakeCourseTactic() { return std::make_unique<CourseLine>(); }

}  // namespace rc::autopilot
