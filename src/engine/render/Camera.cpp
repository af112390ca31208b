/*
 * Keeps one shared list of enabled cameras, in enabling order, and converts points between world,
 * viewport and pixels for each. World to screen runs through the view matrix, the projection, the
 * viewport and then the pixel rect. The way back inverts no matrix: it rebuilds a direction from
 * the field of view and aspect, so both paths must agree on those two values.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

namespace rc {

// The list is built on first call, so it exists whichever code asks for it first.
std::vector<Camera*>& Camera::Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

void Camera::OnEnable() { Registry().push_back(this); }

void Camera::OnDisable() {
    auto& r = Registry();
    // Closes the gap without reordering the rest, since main() and GetAllCameras break ties by
    // enabling order.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Registry()) {
        if (!c->enabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

void Camera::GetAllCameras(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Registry())
        if (c->enabled()) out.push_back(c);
    // Insertion sort: stable like the enabling order, and unlike std::stable_sort it never allocates.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = *transform();
    const Quaternion q = t.rotation();
    const Vector3 p = t.position();
    const Vector3 r = q * Vector3::right(), u = q * Vector3::up(), f = q * Vector3::forward();
    Matrix4x4 m;
    m.at(0, 0) = r.x, m.at(0, 1) = r.y, m.at(0, 2) = r.z, m.at(0, 3) = -Vector3::Dot(r, p);
    m.at(1, 0) = u.x, m.at(1, 1) = u.y, m.at(1, 2) = u.z, m.at(1, 3) = -Vector3::Dot(u, p);
    // The forward row is negated so points ahead get negative z: unrotated at (0, 0, -10), the
    // world origin maps to z = -10.
    m.at(2, 0) = -f.x, m.at(2, 1) = -f.y, m.at(2, 2) = -f.z, m.at(2, 3) = Vector3::Dot(f, p);
    return m;
}

Matrix4x4 Camera::projectionMatrix() const {
    const float n = std::max(1e-3f, nearClipPlane);
    // Keeping far beyond near, and near above zero, stops the depth range from collapsing.
    const float f = std::max(n * 1.001f, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Matrix4x4 p = projectionMatrix();
    const float cx = p.at(0, 0) * v.x + p.at(0, 2) * v.z;
    const float cy = p.at(1, 1) * v.y + p.at(1, 2) * v.z;
    const float w = -v.z;
    // A point level with the camera has no projection and lands at the centre, 0.5. Behind the
    // camera w is negative and x and y come out mirrored, so callers must check that z is
    // positive.
    const float iw = std::fabs(w) > 1e-9f ? 1.0f / w : 0.0f;
    return {cx * iw * 0.5f + 0.5f, cy * iw * 0.5f + 0.5f, -v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 vp = WorldToViewportPoint(world);
    const Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

namespace {
// Direction through a viewport point, with unit length along the camera's forward axis.
Vector3 ViewportDirection(const Camera& cam, float vx, float vy) {
    const float t = std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f);
    const Quaternion q = cam.transform()->rotation();
    const float x = (vx * 2.0f - 1.0f) * t * cam.aspect();
    const float y = (vy * 2.0f - 1.0f) * t;
    // Left unnormalised so that scaling by a depth moves exactly that far along forward, not along
    // the slanted ray.
    return q * Vector3{x, y, 1.0f};
}
}  // namespace

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Rect r = pixelRect();
    // An empty viewport falls back to its centre instead of dividing by zero.
    const float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
    const float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
    return transform()->position() + ViewportDirection(*this, vx, vy) * screen.z;
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 d = ViewportDirection(*this, viewport.x, viewport.y);
    // The ray starts on the near plane, not at the camera position.
    return {transform()->position() + d * nearClipPlane, d.normalized()};
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    const Rect r = pixelRect();
    const float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
    const float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
    return ViewportPointToRay({vx, vy, 0});
}

float Camera::CullDistance(int layer) const {
    if (layer < 0 || layer >= kLayers) return farClipPlane;
    const float d = layerCullDistances[static_cast<size_t>(layer)];
    // A layer can only shorten the range: with far at 1000, 200 gives 200 but 1500 gives 1000.
    return d > 0 ? std::min(d, farClipPlane) : farClipPlane;
}

}  // namespace rc
