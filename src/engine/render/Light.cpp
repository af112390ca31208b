/*
 * Finds the sun among the registered lights and restores the scene-wide render settings, which are
 * static and so keep their values until something resets them.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"

namespace rc {

Vector3 Light::direction() const { return transform()->forward(); }

Light* Light::sun() {
    for (Light* l : all())
        if (l->type == LightType::Directional && l->enabled()) return l;
    return nullptr;
}

// Repeats the initialisers in the header; change both together.
void RenderSettings::Reset() {
    ambientLight = {0.38f, 0.40f, 0.46f, 1.0f};
    fog = false;
    fogMode = FogMode::Linear;
    fogColor = {0.72f, 0.80f, 0.88f, 1.0f};
    fogStartDistance = 60.0f;
    fogEndDistance = 400.0f;
    fogDensity = 0.01f;
    skyTopColor = {0.22f, 0.42f, 0.78f, 1.0f};
    skyHorizonColor = {0.74f, 0.84f, 0.94f, 1.0f};
    skyGroundColor = {0.45f, 0.47f, 0.45f, 1.0f};
}

}  // namespace rc
