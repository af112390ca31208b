// A soft dark patch laid on the ground under an object, the cheap stand-in for a cast shadow.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Registry.h"

namespace rc {

class BlobShadow : public Component, public Registered<BlobShadow> {
public:
    Vector2 size{2.0f, 4.0f};  // across and along the object's forward axis, world units
    float opacity = 0.55f;
    // The shadow fades out as the object rises this high above the ground.
    float maxHeight = 8.0f;

    // Finds the ground below a point: its height and normal. The game points it at its physics
    // ray cast; by default the ground is the plane y = 0. Returning false hides the shadow.
    using GroundProbe = std::function<bool(const Vector3& from, Vector3& point, Vector3& normal)>;
    static inline GroundProbe groundProbe;

    void OnEnable() override { Register(); }
    void OnDisable() override { Unregister(); }
};

}  // namespace rc
