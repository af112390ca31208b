// Stateless helpers shared by the whole game: cheap distances, angle wrapping, smoothing steps,
// random signs, number texts, mission lookup and a few drawing shortcuts.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace rc {

class GameObject;
class GUIStyle;

class Utils {
public:
    Utils() = delete;

    // |dx| + |dz|: heights are ignored and no square root is taken; every proximity test uses it.
    static float DistanceFast(const Vector3& a, const Vector3& b) {
        return std::fabs(b.x - a.x) + std::fabs(b.z - a.z);
    }
    // Position of the first catalogue record with that Id, 0 when none has it.
    static int MissionGetPosFromId(int id);
    // Stars as dollars with ',' between thousands and no decimals: 5 -> "5,000".
    static std::string StarToDollar(int star);
    // Race position text: 1st, 2nd, 3rd, then "th" for everything else (21 -> "21th").
    static std::string NbToPos(int nb);
    // One of a (low, normal, high) triple by the current quality.
    static float QualityToV3(const Vector3& v);
    // One wrap into [-180, 180] for angles at most one turn out.
    static float Angle180(float angle) {
        if (angle > 180.0f) return angle - 360.0f;
        if (angle < -180.0f) return angle + 360.0f;
        return angle;
    }
    static float SmoothFollow(float current, float target, float smoothIncrease);
    static float DividedFollowStep(float current, float target, float InverseSpeed) {
        const float d = target - current;
        return std::fabs(d) < 0.001f ? 0.0f : d / InverseSpeed;
    }
    static Vector3 SmoothVector(const Vector3& current, const Vector3& target, float InverseSpeed) {
        return {current.x + DividedFollowStep(current.x, target.x, InverseSpeed),
                current.y + DividedFollowStep(current.y, target.y, InverseSpeed),
                current.z + DividedFollowStep(current.z, target.z, InverseSpeed)};
    }
    // [0, max), from the engine's seeded generator.
    static int nbRandom(int max);
    // -1 or +1.
    static int nbRandomSens();
    // -1, 1 or 0, each a third of the time.
    static int nbRandomSens3();
    // A line "<seconds since start> : <value>" through the engine's logger at info level.
    static void Log(std::string_view msg);
    // Without these a string literal would pick the bool overload.
    static void Log(const char* msg) { Log(std::string_view(msg)); }
    static void Log(const std::string& msg) { Log(std::string_view(msg)); }
    static void Log(float value);
    static void Log(bool value);

    static bool nbRandomIf();
    static bool IntToBool(int v) { return v != 0; }
    static int BoolToInt(bool v) { return v ? 1 : 0; }
    static Vector2 V3ToV2(const Vector3& v) { return {v.x, v.z}; }
    // Whether x lies within `end` of `start`.
    static bool IsInRange(float x, float start, float end) { return start - end <= x && x <= start + end; }
    static float DividedFollowAngleStep(float current, float target, float InverseSpeed) {
        const float d = Mathf::DeltaAngle(current, target);
        return std::fabs(d) < 0.001f ? 0.0f : d / InverseSpeed;
    }
    // 1 when facing the target, falling to 0 at `offset` degrees off.
    static float AngleTarget01(float current, float target, float offset) {
        return 1.0f - Mathf::Clamp01(std::fabs(Mathf::DeltaAngle(current, target)) / offset);
    }
    // The step (not the new value) towards target, with separate limits going up and down.
    static float LerpFollowStep(float current, float target, float InverseSpeed, float maxSpeedFwd, float maxSpeedBack);
    // As LerpFollowStep with one limit, but crossing zero moves by exactly maxSpeedChange.
    static float LerpFollowStepChangeSign(float current, float target, float InverseSpeed, float maxSpeed,
                                          float maxSpeedChange);
    // Adjusts the Euler triple pos2 by whole turns relative to pos (see the .cpp for the two modes).
    static Vector3 normalizeAngle(const Vector3& pos, const Vector3& pos2, bool shortAngle);
    static void rendererEnable(GameObject* obj, bool enable);
    static void rendererLevel2Enable(GameObject* obj, bool enable);
    // A label with an outline drawn as eight offset copies in colorOut (skipped when lowFps).
    static void drawOutline(const GUIStyle& style, std::string_view msg, const Rect& rect, const Color& colorIn,
                            const Color& colorOut, int outlineSize, bool lowFps);
};

}  // namespace rc
