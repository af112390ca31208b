/*
 * Draws buttons that switch parts of the scene between looks while the game runs. Start saves each
 * renderer's material, and Swap later applies either the saved one or the shared cheap one, so
 * Start must run before the first press.
 */
#include "game/scenery/DebugMaterial.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"
#include "game/core/Config.h"

namespace rc {

void DebugMaterial::Start() {
    // A missing renderer still gets an entry, as Swap pairs renderers and saved materials by
    // index.
    for (const auto& r : t) terrainLook_.push_back(r ? r->material : Material{});
    for (const auto& r : building) buildingLook_.push_back(r ? r->material : Material{});
}

void DebugMaterial::Swap(std::vector<Ref<MeshRenderer>>& renderers, std::vector<Material>& saved,
                         const Material& cheap, bool cheapOn) {
    for (size_t i = 0; i < renderers.size() && i < saved.size(); ++i)
        if (MeshRenderer* r = renderers[i].get()) r->material = cheapOn ? cheap : saved[i];
}

void DebugMaterial::OnGUI() {
    const float wr = Config::WidthRatio;
    const float x = static_cast<float>(Screen::width) / 2, w = 100 * wr, h = 70 * wr;
    if (GUI::Button(Rect{x, 0, w, h}, "Terrain")) {
        terrainCheap_ = !terrainCheap_;
        Swap(t, terrainLook_, low_t, terrainCheap_);
    }
    if (GUI::Button(Rect{x, 70 * wr, w, h}, "Water"))
        if (GameObject* wtr = water.get()) wtr->SetActive(!wtr->activeSelf());
    // The cheap building look comes first, as it is the one a slow device runs with.
    if (GUI::Button(Rect{x, 140 * wr, w, h}, "Water")) {
        // Swaps before flipping, unlike the terrain, because buildingCheap_ starts true and the
        // first press has to apply the cheap look.
        Swap(building, buildingLook_, low_building, buildingCheap_);
        buildingCheap_ = !buildingCheap_;
    }
}

}  // namespace rc
