/*
 * Clears all layer distances to 0 before setting the three scenery ones, so nothing from an
 * earlier table remains; without a main camera, Start does nothing.
 */
#include "game/core/CameraCulling.h"

#include "engine/render/Camera.h"
#include "game/core/Layers.h"

namespace rc {

void CameraCulling::Apply(Camera& cam) {
    cam.layerCullDistances.fill(0);
    cam.layerCullDistances[Layers::SmallScenery] = 100;
    cam.layerCullDistances[Layers::MediumScenery] = 200;
    cam.layerCullDistances[Layers::LargeScenery] = 400;
}

void CameraCulling::Start() {
    if (Camera* cam = Camera::main()) Apply(*cam);
}

}  // namespace rc
