/*
 * Holds the longer routines for smoothing, quaternions and 4x4 matrices. Rotations are built from
 * angles or direction vectors, blended, and mostly brought back to unit length before they are
 * returned; angles are degrees at the interface and radians only inside. Degenerate input, such as
 * a zero quaternion or parallel directions, is caught by small thresholds and answered with the
 * identity or a substitute axis. Matrices act on column vectors, so the right-hand factor of a
 * product is applied first. Nothing is remembered between calls: the velocity that SmoothDamp
 * needs lives with the caller.
 */
#include "engine/core/Math.h"

namespace rc {

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    // Critically damped spring (Game Programming Gems 4, ch. 1.10).
    smoothTime = std::max(0.0001f, smoothTime);
    // velocity must be the same variable from step to step, since it carries the motion on; a
    // fresh motion starts it at 0.
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits the distance the spring sees: with smoothTime 0.5 and maxSpeed 10 it is held to 5
    // either way. The target is then moved to match, and originalTo keeps the real one.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True once output has passed the real target, from either side. Going from 0 to 10 with
    // output 10.2, both tests are true and the value snaps to 10.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        // output equals originalTo by now, so the velocity becomes 0 and the next step starts at
        // rest.
        velocity = dt > 0 ? (output - originalTo) / dt : 0.0f;
    }
    return output;
}

Quaternion Quaternion::Euler(float pitchX, float yawY, float rollZ) {
    Quaternion qx = AngleAxis(pitchX, Vector3::right());
    Quaternion qy = AngleAxis(yawY, Vector3::up());
    Quaternion qz = AngleAxis(rollZ, Vector3::forward());
    // The rightmost factor turns a vector first. eulerAngles() undoes exactly this order, so the
    // two must change together.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    // The axis may have any length above 1e-5; below that normalized() returns zero and the axis
    // is lost. 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    Vector3 n = axis.normalized();
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    // Something this close to zero has no usable direction, and dividing by m would blow up.
    if (m < 1e-12f) return identity();
    return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
    Vector3 f = forwardIn.normalized();
    if (f.sqrMagnitude() < 1e-12f) return identity();
    // With up along +y and forward along +z this gives +x, the right-hand side.
    Vector3 r = Vector3::Cross(upIn, f);
    // An up vector parallel to forward leaves no sideways direction, so a world axis stands in.
    // For f = (0, 1, 0) the cross with world forward gives r = (-1, 0, 0).
    if (r.sqrMagnitude() < 1e-12f) r = Vector3::Cross(Vector3::right().x != f.x ? Vector3::forward() : Vector3::up(), f);
    // Still zero when f lies along z, the axis just tried; world right is then perpendicular to
    // it.
    if (r.sqrMagnitude() < 1e-12f) r = Vector3::Cross(Vector3::right(), f);
    r = r.normalized();
    // f and r are perpendicular unit vectors, so u already has length 1.
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix columns: r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // In each branch s is four times one component, chosen to be well away from zero because the
    // others are divided by it. The identity has trace 3, so s = 4 and w = 1; a half turn about y
    // has trace -1 and takes the m11 branch, with y = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d > 0.999999f) return identity();
    // For opposite directions the cross product vanishes and 1 + d is near 0, so the formula below
    // has nothing to work with. A half turn about any perpendicular axis will do.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        // The first choice fails when a lies along x.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin and the last part is 1 + cos, so normalising yields the
    // half angle without trigonometry. From x to y it is (0, 0, 1, 1), which becomes 90 degrees
    // about z. A zero input vector gives (0, 0, 0, 1), no rotation.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    // q and -q are the same rotation; flipping b when the dot product is negative blends along the
    // shorter way.
    float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;
    Quaternion q{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
                 a.w + (b.w * sign - a.w) * t};
    return q.normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = Mathf::Clamp01(t);
    Quaternion b = bIn;
    float cosom = Dot(a, b);
    if (cosom < 0.0f) { cosom = -cosom; b = {-b.x, -b.y, -b.z, -b.w}; }
    // For nearly equal rotations sin(omega) nears zero and would be a poor divisor. The limit is
    // about 3.6 degrees of rotation, where the straight blend is as good.
    if (cosom > 0.9995f) return Lerp(a, b, t);
    float omega = std::acos(cosom);
    float so = std::sin(omega);
    float s0 = std::sin((1.0f - t) * omega) / so, s1 = std::sin(t * omega) / so;
    return Quaternion{a.x * s0 + b.x * s1, a.y * s0 + b.y * s1, a.z * s0 + b.z * s1, a.w * s0 + b.w * s1}.normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value treats q and -q as equal, and the cap at 1 keeps rounding from pushing
    // acos out of its domain.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // Rotations less than about 0.16 degrees apart count as equal.
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    // Avoids the division by zero below and lands exactly on the target. Otherwise, at 90 degrees
    // apart with a limit of 30, a third of the way is taken.
    if (angle == 0.0f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

namespace {

// Inverse of Euler(): q = qy * qx * qz. The sine of the angle about x, clamped.
float EulerSinX(const Quaternion& q) { return Mathf::Clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f); }

// Within about a quarter of a degree of straight up or down, turns about y and z have the same
// effect and can't be told apart.
bool EulerAtPole(float sinx) { return std::fabs(sinx) > 0.99999f; }

// The angle about y in radians (at the poles, with the angle about z taken as 0).
float EulerYRadians(const Quaternion& q, float sinx) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return EulerAtPole(sinx) ? std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z))
                             : std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
}

// Radians to degrees in [0, 360).
float WrapDegrees(float rad) {
    float d = rad * Mathf::Rad2Deg;
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // Adding 360 to a tiny negative such as -1e-6 rounds to exactly 360 in float, which would fall
    // outside the range.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

}  // namespace

Vector3 Quaternion::eulerAngles() const {
    const float sinx = EulerSinX(*this);
    const float ex = std::asin(sinx);
    const float ey = EulerYRadians(*this, sinx);
    const float ez = EulerAtPole(sinx) ? 0.0f : std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    // Negative angles come back wrapped: a pitch of -30 is returned as 330.
    return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

float Quaternion::eulerAngleY() const { return WrapDegrees(EulerYRadians(*this, EulerSinX(*this))); }

Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    Matrix4x4 out;
    // The columns are the scaled axes after rotation, so a point is scaled first, then rotated,
    // then moved.
    Vector3 cx = r * Vector3{s.x, 0, 0};
    Vector3 cy = r * Vector3{0, s.y, 0};
    Vector3 cz = r * Vector3{0, 0, s.z};
    float v[16] = {cx.x, cx.y, cx.z, 0, cy.x, cy.y, cy.z, 0, cz.x, cz.y, cz.z, 0, t.x, t.y, t.z, 1};
    std::copy(v, v + 16, out.m);
    return out;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    Matrix4x4 p;
    float f = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    std::fill(p.m, p.m + 16, 0.0f);
    // Right-handed clip space for GL; the renderer flips z when building the view matrix.
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    // The depth row sends z = -zNear to -1 and z = -zFar to +1 after the divide by w. zNear and
    // zFar must differ.
    p.at(2, 2) = (zFar + zNear) / (zNear - zFar);
    p.at(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
    // Makes w equal to -z, so the later divide shrinks things with distance.
    p.at(3, 2) = -1.0f;
    return p;
}

Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
    Matrix4x4 o;
    o.at(0, 0) = 2.0f / (r - l);
    o.at(1, 1) = 2.0f / (t - b);
    o.at(2, 2) = -2.0f / (f - n);
    // The offsets centre the box on the origin: for l = 0 and r = 800, x = 0 maps to -1 and x =
    // 800 to +1. The entries not written here keep the identity values of a new matrix.
    o.at(0, 3) = -(r + l) / (r - l);
    o.at(1, 3) = -(t + b) / (t - b);
    o.at(2, 3) = -(f + n) / (f - n);
    return o;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(r, k) * o.at(k, c);
            out.at(r, c) = s;
        }
    return out;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // A w of 0 has no finite point, so x, y and z are returned undivided.
    if (w != 0.0f && w != 1.0f) return {x / w, y / w, z / w};
    return {x, y, z};
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    // Leaves out the bottom row and the divide, so it suits matrices whose last row is (0, 0, 0,
    // 1), such as those from TRS.
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    // The fourth column is left out, so translation does not move a direction.
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion (as in MESA's gluInvertMatrix).
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant reuses the cofactors already worked out, along one line of the matrix.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 out;
    // A singular matrix yields the identity rather than an error. The limit applies to the
    // determinant, so a uniform scale of 1e-7, with determinant 1e-21, also counts as singular.
    if (std::fabs(det) < 1e-20f) return out;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * det;
    return out;
}

// Exact comparison of all sixteen values; a NaN makes a matrix unequal even to itself.
bool Matrix4x4::operator==(const Matrix4x4& o) const { return std::equal(m, m + 16, o.m); }

}  // namespace rc
