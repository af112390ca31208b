// Vector, rotation, colour and rectangle types of the engine (y up, left-handed, degrees at the API).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rc {

// Scalar helpers. Angles are in degrees unless a value is explicitly converted with Deg2Rad.
struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive float, far below the rounding of ordinary values, so it is no use as a
    // tolerance; Approximately() works out its own.
    static constexpr float Epsilon = 1.401298e-45f;

    // Expects lo <= hi. A NaN fails both comparisons and is passed through.
    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // t is held to 0..1, so Lerp(0, 10, 1.5) stays at 10, where LerpUnclamped carries on to 15.
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Also works for a descending range: from 10 to 0, the value 3 gives 0.7. Equal ends give 0
    // instead of a division by zero.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    // Zero counts as positive, so the result can be used as a factor without wiping out a value.
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    static float Abs(float v) { return std::fabs(v); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static float MoveTowards(float cur, float target, float maxDelta) {
        // Returning the target itself once it is in reach makes the value land exactly, without
        // swinging around it. A negative maxDelta moves away from the target.
        if (std::fabs(target - cur) <= maxDelta) return target;
        return cur + Sign(target - cur) * maxDelta;
    }
    // floor rounds down for negatives too, so Repeat(-30, 360) is 330. The clamp catches rounding
    // at the ends; length must be positive.
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    // Shortest signed difference between two angles in degrees, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        // From 350 to 10 the raw difference of -340 wraps to 20; from 10 to 350 it is 340, which
        // the next line turns into -20.
        float d = Repeat(target - current, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    // The result is not wrapped: going from 350 to 10 with t = 1 gives 370.
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    static bool Approximately(float a, float b) {
        // The tolerance is a millionth of the larger value, about 0.001 at 1000. Near zero it
        // shrinks along with the values, so 0 and 1e-6 count as different; the tiny constant only
        // lets true zeros match.
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1754944e-38f * 8.0f);
    }
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                            float maxSpeed = INFINITY);
};

// A plain value, zero by default, that is copied freely.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares the components exactly, without tolerance.
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    // A vector shorter than 1e-5 gives zero rather than a wild direction, so the result is not
    // always of length 1.
    Vector2 normalized() const { float m = magnitude(); return m > 1e-5f ? *this / m : Vector2{}; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 zero() { return {0, 0}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    // There is no range check, and any index but 0 and 1 means z; keep i within 0 to 2.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root. A limit compared with it must be squared as well, as ClampMagnitude
    // does.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    // Callers that need a direction must allow for a zero result, which stands for a vector too
    // short to have one.
    Vector3 normalized() const { float m = magnitude(); return m > 1e-5f ? *this / m : Vector3{}; }

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Swapping the arguments flips the sign. Right crossed with up gives forward: (1, 0, 0) and
    // (0, 1, 0) make (0, 0, 1).
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    static Vector3 MoveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        // The second test keeps the division by m below from meeting zero, even when maxDelta is
        // negative.
        if (m <= maxDelta || m < 1e-6f) return target;
        return cur + d / m * maxDelta;
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float m2 = v.sqrMagnitude();
        // Squares are compared, so the root is taken only when the vector is too long. (3, 4, 0)
        // held to 2 becomes (1.2, 1.6, 0).
        return m2 > maxLength * maxLength ? v.normalized() * maxLength : v;
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
        float n2 = normal.sqrMagnitude();
        // Dividing by the squared length lets the normal have any size: (1, -1, 0) against (0, 2,
        // 0) gives (1, 0, 0). A normal near zero defines no plane, and v comes back unchanged.
        return n2 < 1e-12f ? v : v - normal * (Dot(v, normal) / n2);
    }
    // Unsigned angle in degrees between two directions.
    static float Angle(const Vector3& a, const Vector3& b) {
        float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        // A zero vector has no direction, and the angle to it is reported as 0.
        if (d < 1e-15f) return 0.0f;
        // Rounding can push the cosine of parallel vectors just past 1, where acos would return
        // NaN.
        return std::acos(Mathf::Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
};
constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

// Unit quaternion. Euler angles are degrees, applied z, then x, then y (roll, pitch, yaw).
struct Quaternion {
    // w = 1 makes the default the identity; four zeros would not be a rotation.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quaternion&) const = default;

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion Euler(float pitchX, float yawY, float rollZ);
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
    // Flipping the vector part inverts only a quaternion of unit length, as there is no division
    // by the squared length.
    static Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
    // For unit quaternions this is the cosine of half the angle between them, up to sign, since q
    // and -q mean the same rotation.
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(const Quaternion& a, const Quaternion& b);

    Quaternion normalized() const;
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
    // eulerAngles().y alone (a heading), without working out the other two.
    float eulerAngleY() const;

    // a * b applies b first and then a, so the order matters.
    Quaternion operator*(const Quaternion& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vector3 operator*(const Vector3& v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        Vector3 q{x, y, z};
        // Two cross products do the work of building a rotation matrix, provided the quaternion
        // has unit length. For 90 degrees about y and v = (0, 0, 1), t is (1.4142, 0, 0) and the
        // result is (1, 0, 0): forward turns to right.
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
};

// Channels are plain floats that no operation here limits to 0..1, and alpha is opaque by default.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // Alpha is scaled too: white times 0.5 is half transparent as well as half as bright.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static Color Lerp(const Color& p, const Color& q, float t) {
        // Held to 0..1, so a blend can't leave the range between the two colours.
        t = Mathf::Clamp01(t);
        return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Not equal to Color(1, 1, 0): green is slightly below 1 and blue slightly above 0.
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
};

// Screen rectangle: x, y is the top-left corner in GUI space (y grows downwards).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so of two
    // touching rectangles just one claims a point on the shared edge. A width or height of zero or
    // less contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// Column-major 4x4 matrix, used for the GUI matrix and by the renderer.
struct Matrix4x4 {
    // Starts as the identity, which Ortho() and the singular case of inverse() rely on.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Columns lie one after another, so the translation at(0, 3), at(1, 3), at(2, 3) sits in m[12]
    // to m[14]. Indices are not checked and must be 0 to 3.
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(const Vector3& p) const;
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    Vector3 MultiplyVector(const Vector3& v) const;
    Matrix4x4 inverse() const;
    bool operator==(const Matrix4x4& o) const;
};

}  // namespace rc
