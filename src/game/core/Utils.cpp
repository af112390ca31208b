/*
 * Gathers helpers that keep no state of their own, though some read Config for the quality level,
 * the mission list or the dollar rate. The smoothing helpers come in two kinds: SmoothFollow
 * returns the new value, while the LerpFollowStep pair returns an increment that the caller has to
 * add. All logging ends in the string_view overload of Log, which puts the time in front.
 */
#include "game/core/Utils.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Renderer.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUIStyle.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"

namespace rc {

int Utils::MissionGetPosFromId(int id) {
    for (size_t i = 0; i < Config::AllMissions.size(); ++i)
        if (Config::AllMissions[i]->Id == id) return static_cast<int>(i);
    // 0 is also the position of the first record, so the result alone does not tell an unknown Id
    // from that one.
    return 0;
}

std::string Utils::StarToDollar(int star) {
    // Grouping is done here rather than through the C locale, so the text is the same on every device.
    const float dollars = Config::StarToDollar * static_cast<float>(star);
    const long long n = std::llround(static_cast<double>(dollars));
    // Negating in unsigned arithmetic keeps even the lowest long long from overflowing.
    unsigned long long mag = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char buf[40];
    char* p = buf + sizeof buf;
    int digits = 0;
    // Digits are written backwards from the end of the buffer, with a comma before every fourth
    // one: 1234567 gives 7, 6, 5, comma, 4 and so on, hence "1,234,567". Testing at the bottom
    // makes 0 print as "0".
    do {
        if (digits > 0 && digits % 3 == 0) *--p = ',';
        *--p = static_cast<char>('0' + mag % 10);
        mag /= 10;
        ++digits;
    } while (mag > 0);
    if (n < 0) *--p = '-';
    return std::string(p, buf + sizeof buf);
}

std::string Utils::NbToPos(int nb) {
    switch (nb) {
        case 0:
            return "0";
        case 1:
            return "1st";
        case 2:
            return "2nd";
        case 3:
            return "3rd";
        default:
            return std::to_string(nb) + "th";
    }
}

float Utils::QualityToV3(const Vector3& v) {
    switch (Config::Quality) {
        case -1:
            return v.x;
        case 0:
            return v.y;
        // Every level other than -1 and 0 takes the high value, unknown ones included.
        default:
            return v.z;
    }
}

float Utils::SmoothFollow(float current, float target, float smoothIncrease) {
    // Zero counts as positive. Crossing zero is done in one jump so a value never lingers on the
    // wrong side (a throttle that keeps pushing forward while the player asks for reverse).
    const bool currentPositive = current >= 0.0f;
    // From 0.5 towards -1 the result is -0.0001, just negative enough that the next call sees
    // matching signs and ramps on. Upwards, 0 is enough because it counts as positive.
    if (currentPositive != (target >= 0.0f)) return currentPositive ? -0.0001f : 0.0f;
    if (current < target) return std::min(current + smoothIncrease, target);
    return std::max(current - smoothIncrease, target);
}

int Utils::nbRandom(int max) { return Random::Range(0, max); }

int Utils::nbRandomSens() { return Random::Range(0, 2) == 0 ? -1 : 1; }

int Utils::nbRandomSens3() {
    switch (Random::Range(0, 3)) {
        case 0:
            return -1;
        case 1:
            return 1;
        default:
            return 0;
    }
}

bool Utils::nbRandomIf() { return Random::Range(0, 2) == 1; }

void Utils::Log(std::string_view msg) {
    std::string line = FormatNumber(Time::realtimeSinceStartup);
    line += " : ";
    line += msg;
    rc::Log::Info(line);
}

// The temporary string lives until the call ends, so the view into it stays valid.
void Utils::Log(float value) { Log(std::string_view(FormatNumber(value))); }

void Utils::Log(bool value) { Log(std::string_view(value ? "True" : "False")); }

float Utils::LerpFollowStep(float current, float target, float InverseSpeed, float maxSpeedFwd, float maxSpeedBack) {
    if (Mathf::Approximately(current, target)) return 0.0f;
    // The rate follows the gap in magnitude, so a value that changes sign starts from a slow step.
    float s = std::fabs(std::fabs(current) - std::fabs(target)) / InverseSpeed;
    // From 2 to 10 with InverseSpeed 4 the rate is 8 / 4 = 2, and a maxSpeedFwd of 1.5 cuts it to
    // 1.5. The next line stops a step larger than the gap, possible when InverseSpeed is below 1,
    // from overshooting.
    if (current < target) {
        s = std::min(maxSpeedFwd, s);
        return target - current < s ? target - current : s;
    }
    s = std::min(maxSpeedBack, s);
    return current - s < target ? target - current : -s;
}

float Utils::LerpFollowStepChangeSign(float current, float target, float InverseSpeed, float maxSpeed,
                                      float maxSpeedChange) {
    if (Mathf::Approximately(current, target)) return 0.0f;
    // A target of zero is left to LerpFollowStep, so the value eases into it instead of moving at
    // the crossing rate.
    if (!Mathf::Approximately(target, 0.0f) && Mathf::Sign(current) != Mathf::Sign(target)) {
        const float d = target - current;
        // With a limit of 2, going from -3 to 5 steps by 2, while -0.5 to 0.5 steps by the whole
        // gap of 1 and lands on the target.
        return std::fabs(d) < maxSpeedChange ? d : Mathf::Sign(d) * maxSpeedChange;
    }
    return LerpFollowStep(current, target, InverseSpeed, maxSpeed, maxSpeed);
}

Vector3 Utils::normalizeAngle(const Vector3& pos, const Vector3& pos2, bool shortAngle) {
    Vector3 out = pos2;
    for (int i = 0; i < 3; ++i) {
        const float d = out[i] - pos[i];
        // From 350 to 10 the difference is -340, so the target becomes 370 and the turn is 20
        // degrees. Results may leave the 0 to 360 range, which keeps interpolation from pos
        // continuous.
        if (shortAngle) {
            // Take the short way round: never more than half a turn from pos.
            if (std::fabs(d) > 180.0f) out[i] += d > 0 ? -360.0f : 360.0f;
        } else if (std::fabs(d) < 180.0f && out[i] != pos[i]) {
            // The long way round, for a spin that must go a full turn.
            out[i] += 360.0f;
        }
    }
    return out;
}

namespace {

// Starts at the children, so the renderer on obj itself keeps its state; levels counts how many
// generations below are switched.
void EnableChildRenderers(GameObject* obj, bool enable, int levels) {
    for (Transform* child : obj->transform().children()) {
        GameObject* go = child->gameObject();
        if (Renderer* r = go->GetComponent<Renderer>()) r->setEnabled(enable);
        if (levels > 1) EnableChildRenderers(go, enable, levels - 1);
    }
}

}  // namespace

void Utils::rendererEnable(GameObject* obj, bool enable) {
    if (obj) EnableChildRenderers(obj, enable, 1);
}

void Utils::rendererLevel2Enable(GameObject* obj, bool enable) {
    if (obj) EnableChildRenderers(obj, enable, 2);
}

void Utils::drawOutline(const GUIStyle& style, std::string_view msg, const Rect& rect, const Color& colorIn,
                        const Color& colorOut, int outlineSize, bool lowFps) {
    // Works on a copy because the text colour changes between passes and the caller's style must
    // stay as it was.
    GUIStyle s = style;
    if (!lowFps) {
        s.normal.textColor = colorOut;
        const float o = static_cast<float>(outlineSize);
        const Vector2 offsets[8] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-o, 0}, {o, 0}, {0, -o}, {0, o}};
        for (const Vector2& d : offsets) GUI::Label(Rect{rect.x + d.x, rect.y + d.y, rect.width, rect.height}, msg, s);
    }
    // The fill is drawn last so that it lies over the outline copies.
    s.normal.textColor = colorIn;
    GUI::Label(rect, msg, s);
}

}  // namespace rc
