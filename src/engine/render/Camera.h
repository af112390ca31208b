// A view into the scene: projection, culling limits and the conversions between world and screen.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace rc {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags : uint8_t { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    static constexpr int kLayers = 32;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Per layer: objects of that layer farther than this are not drawn; 0 means the far plane.
    std::array<float, kLayers> layerCullDistances{};
    uint32_t cullingMask = 0xFFFFFFFFu;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // Cameras draw in increasing depth; a later one draws over an earlier one.
    float depth = 0.0f;
    // Normalised viewport on the screen, origin bottom-left.
    Rect rect{0, 0, 1, 1};

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();
    // Every enabled camera, in drawing order (increasing depth, then enabling order).
    static void GetAllCameras(std::vector<Camera*>& out);

    // Viewport in screen pixels (origin bottom-left), from Screen::width/height.
    Rect pixelRect() const;
    float aspect() const;

    // Camera space looks down -z (the GL convention); the engine's forward is +z.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Screen points are pixels, origin bottom-left; z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    // Viewport points are 0..1 over the camera's rect.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    // The distance beyond which objects of `layer` are culled: its layer distance or the far plane.
    float CullDistance(int layer) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    static std::vector<Camera*>& Registry();
};

}  // namespace rc
