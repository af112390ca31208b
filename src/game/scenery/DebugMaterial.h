// A debug panel that flips the terrain, the water and the buildings between their detailed and cheap looks.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"

namespace rc {

class GameObject;

class DebugMaterial : public Component {
public:
    std::vector<Ref<MeshRenderer>> t;  // terrain chunks
    Material low_t;                    // their cheap look
    Ref<GameObject> water;
    Ref<GameObject> low_water;
    std::vector<Ref<MeshRenderer>> building;
    Material low_building;

    void Start() override;
    void OnGUI() override;

private:
    static void Swap(std::vector<Ref<MeshRenderer>>& renderers, std::vector<Material>& saved, const Material& cheap,
                     bool cheapOn);
    std::vector<Material> terrainLook_, buildingLook_;
    bool terrainCheap_ = false, buildingCheap_ = true;
};

}  // namespace rc
