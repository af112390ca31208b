// The sun and the scene-wide lighting, fog and sky settings.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Registry.h"

namespace rc {

enum class LightType : uint8_t { Directional };

// A directional light shining along its object's forward axis.
class Light : public Component, public Registered<Light> {
public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;

    // Direction the light travels, in world space.
    Vector3 direction() const;

    // The first enabled directional light; null when none.
    static Light* sun();

    void OnEnable() override { Register(); }
    void OnDisable() override { Unregister(); }
};

enum class FogMode : uint8_t { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    static inline Color ambientLight{0.38f, 0.40f, 0.46f, 1.0f};
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::Linear;
    static inline Color fogColor{0.72f, 0.80f, 0.88f, 1.0f};
    static inline float fogStartDistance = 60.0f;
    static inline float fogEndDistance = 400.0f;
    static inline float fogDensity = 0.01f;  // exponential modes
    // The sky gradient drawn behind everything by cameras that clear to the skybox.
    static inline Color skyTopColor{0.22f, 0.42f, 0.78f, 1.0f};
    static inline Color skyHorizonColor{0.74f, 0.84f, 0.94f, 1.0f};
    static inline Color skyGroundColor{0.45f, 0.47f, 0.45f, 1.0f};

    static void Reset();
};

}  // namespace rc
