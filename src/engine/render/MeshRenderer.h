// Mesh drawing components: the mesh an object shows (MeshFilter) and how it is shaded (MeshRenderer).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"
#include "engine/core/Renderer.h"
#include "engine/core/Texture2D.h"
#include "engine/render/Registry.h"

namespace rc {

enum class BlendMode : uint8_t { Opaque, AlphaBlend, Additive };

// Render queues: lower draws first. Blended queues draw after every opaque one, far to near.
struct RenderQueue {
    static constexpr int Background = 1000;
    static constexpr int Geometry = 2000;
    static constexpr int Transparent = 3000;
    static constexpr int Overlay = 4000;
    // From this queue on, objects are drawn after the opaque ones and sorted back to front.
    static constexpr int FirstBlended = 2500;
};

struct Material {
    Color color = Color::white();
    TexturePtr mainTexture;  // none: vertex colour and `color` only
    // Texture coordinates are uv × mainTextureScale + mainTextureOffset (scrolling water, signs).
    Vector2 mainTextureOffset{0, 0};
    Vector2 mainTextureScale{1, 1};
    BlendMode blendMode = BlendMode::Opaque;
    int renderQueue = -1;  // -1: Geometry when opaque, Transparent when blended
    bool lit = true;       // false: unaffected by the sun (signs, lamps, the sky dome)
    bool fog = true;
    bool doubleSided = false;

    int queue() const {
        if (renderQueue >= 0) return renderQueue;
        return blendMode == BlendMode::Opaque ? RenderQueue::Geometry : RenderQueue::Transparent;
    }
    bool blended() const { return blendMode != BlendMode::Opaque || queue() >= RenderQueue::FirstBlended; }
};

// A coarser stand-in for a MeshFilter's mesh, drawn from `distance` on (camera to the bounds of
// `mesh`, times QualitySettings::lodBias).
struct MeshLod {
    float distance = 0;
    MeshPtr mesh;
};

class MeshFilter : public Component {
public:
    MeshPtr mesh;
    // Ascending by distance; empty: `mesh` at every distance. Culling uses the bounds of `mesh`.
    std::vector<MeshLod> lods;
};

// Draws the MeshFilter's mesh of its object. The final colour is vertex colour × material colour ×
// Renderer::color (× texture).
class MeshRenderer : public Renderer, public Registered<MeshRenderer> {
public:
    Material material;

    void OnEnable() override { Register(); }
    void OnDisable() override {
        Unregister();
        isVisible = wasVisible_ = false;
    }

private:
    friend class RenderSystem;
    // Local bounds of the mesh last seen; recomputed when the mesh or its version changes.
    const Mesh* boundsMesh_ = nullptr;
    uint32_t boundsVersion_ = 0;
    Vector3 boundsMin_, boundsMax_;
    Ref<MeshFilter> filter_;
    bool wasVisible_ = false;  // for OnBecameVisible/OnBecameInvisible
};

}  // namespace rc
