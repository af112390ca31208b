/*
 * Turns the scene and interface into packets for the backend. Render opens the frame and, for each
 * camera, gathers meshes and quads into shared lists, sorts the items and sends a view.
 * DrawOverlay then layers GUI commands and canvases and completes the frame. RenderFrame does both
 * in one call, while the GUI hooks let the overlay follow a separate Render and end with EndGUI.
 * The statistics add up from the opening of the frame to the overlay, and each camera reuses the
 * item and quad lists.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Flare.h"
#include "engine/render/Frustum.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/TextMesh.h"

namespace rc {

namespace {

// A white disc whose alpha falls off from the centre as `falloff(r)` (r = 0 centre, 1 rim).
template <class F>
TexturePtr RadialTexture(const char* name, const Color& rgb, F falloff) {
    constexpr int N = 64;
    auto t = std::make_shared<Texture2D>(N, N, name);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Samples pixel centres mapped to -1..1: x = 0 gives about -0.984 and x = 31 about
            // -0.016, so the disc is symmetric. Corners beyond the rim get alpha 0.
            const float dx = (static_cast<float>(x) + 0.5f) / N * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / N * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            t->SetPixel(x, y, {rgb.r, rgb.g, rgb.b, r >= 1 ? 0.0f : Mathf::Clamp01(falloff(r))});
        }
    return t;
}

// A late queue is enough: an opaque material placed there is sorted with the blended items.
bool Blended(const DrawItem& d) { return d.blend != BlendMode::Opaque || d.queue >= RenderQueue::FirstBlended; }

// Opaque before blended, then by queue, and only then by distance or texture. Queue outranks
// distance, which is how the shadows, with their lower queue, precede the other quads whatever
// their distance.
bool DrawOrder(const DrawItem& a, const DrawItem& b) {
    const bool ab = Blended(a), bb = Blended(b);
    if (ab != bb) return !ab;
    if (a.queue != b.queue) return a.queue < b.queue;
    if (ab) return a.distance > b.distance;
    // Opaque: untextured items first (the backend's cheapest program, once), then by texture, each
    // run near to far so that the depth test spares the shading of whatever lies behind.
    const void* ta = a.texture ? a.texture->get() : nullptr;
    const void* tb = b.texture ? b.texture->get() : nullptr;
    if (ta != tb) return ta < tb;
    return a.distance < b.distance;
}

bool LayerVisible(const Camera& cam, int layer) {
    // The range is tested before the shift because shifting by a negative or too large count is
    // undefined.
    return layer >= 0 && layer < Camera::kLayers && (cam.cullingMask & (1u << static_cast<unsigned>(layer))) != 0;
}

// Default ground for blob shadows when the game gives no probe: the plane y = 0.
const RenderSystem* gLastDrawn = nullptr;

bool FlatGround(const Vector3& from, Vector3& point, Vector3& normal) {
    // Keeps x and z and drops the height: {3, 5, -2} lands on {3, 0, -2}. It always reports a hit.
    point = {from.x, 0.0f, from.z};
    normal = Vector3::up();
    return true;
}

}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(backend ? std::move(backend) : CreateNullBackend()) {
    // The factor 1.4 exceeds 1 at the centre and is clamped, so the dot is fully opaque out to
    // about r = 0.15 before it fades.
    softDot_ = RadialTexture("particle", Color::white(), [](float r) { return (1 - r) * (1 - r) * 1.4f; });
    // The cube keeps the shadow dark for most of its radius: alpha is still 0.875 at r = 0.5.
    blob_ = RadialTexture("blob shadow", Color::black(), [](float r) { return 1 - r * r * r; });
    flare_ = RadialTexture("flare", Color::white(), [](float r) {
        // A narrow bright core that reaches zero at r = 0.25, over a wide faint halo that starts
        // at 0.6.
        const float core = std::max(0.0f, 1 - r * 4);
        return core + (1 - r) * (1 - r) * 0.6f;
    });
}

RenderSystem::~RenderSystem() {
    // LastFrameStats reads through this pointer, so it must not outlive the system it points to.
    if (gLastDrawn == this) gLastDrawn = nullptr;
}

RenderStats RenderSystem::LastFrameStats() { return gLastDrawn ? gLastDrawn->stats_ : RenderStats{}; }

void RenderSystem::BeginBackendFrame() {
    // Render and DrawOverlay both call this, and whichever comes first opens the frame. The second
    // call must not reset the statistics already gathered.
    if (frameOpen_) return;
    gLastDrawn = this;
    stats_ = {};
    backend_->BeginFrame(Screen::width, Screen::height);
    frameOpen_ = true;
}

void RenderSystem::Render() {
    BeginBackendFrame();
    if (Application::isBatchMode) return;  // nothing is shown: the views would be thrown away
    // Cleared once, before all cameras: a camera only ever sets the flag, so a renderer counts as
    // visible when at least one of them sees it.
    for (MeshRenderer* r : MeshRenderer::all()) r->isVisible = false;
    Camera::GetAllCameras(cameras_);
    stats_.cameras = static_cast<int>(cameras_.size());
    for (Camera* cam : cameras_) DrawCamera(*cam);
    NotifyVisibilityChanges();
}

void RenderSystem::NotifyVisibilityChanges() {
    // Collected first: a handler may enable or disable renderers, which reorders the registry.
    visibilityChanged_.clear();
    for (MeshRenderer* r : MeshRenderer::all())
        if (r->isVisible != r->wasVisible_) {
            // Recorded before any handler runs, so each change is reported once.
            r->wasVisible_ = r->isVisible;
            visibilityChanged_.push_back(r);
        }
    for (MeshRenderer* r : visibilityChanged_) {
        // Copied so that all components of the object receive the same kind of call, even if a
        // handler touches the flag.
        const bool visible = r->isVisible;
        GameObject* go = r->gameObject();
        // By index: a handler may add components.
        for (size_t i = 0; i < go->components().size(); ++i) {
            Component* c = go->components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            if (visible) c->OnBecameVisible();
            else c->OnBecameInvisible();
        }
    }
}

void RenderSystem::RenderFrame(const DrawList* gui) {
    Render();
    DrawOverlay(gui);
    // Closes the frame, so the next Render or overlay opens a new one and resets the statistics.
    frameOpen_ = false;
}

void RenderSystem::BeginGUI() {
    if (driveGUI) gui_.BeginGUI();
}

void RenderSystem::BeforeComponentGUI() {
    if (driveGUI) gui_.BeforeComponentGUI();
}

void RenderSystem::EndGUI() {
    if (driveGUI) gui_.EndGUI();
    // Taken after the GUI pass has ended. The overlay is drawn even when this system does not
    // drive the GUI.
    DrawOverlay(&GUI::LastFrame());
    frameOpen_ = false;
}

void RenderSystem::DrawOverlay(const DrawList* gui) {
    BeginBackendFrame();
    overlay_.Clear({static_cast<float>(Screen::width), static_cast<float>(Screen::height)});
    // Headless nobody sees the interface: its pictures and texts are not laid out into quads.
    if (Application::isBatchMode) {
        backend_->DrawOverlay(overlay_.packet());
        return;
    }
    // Greater depths are drawn first, so they lie under the canvases, while commands at
    // kOverCanvasesDepth or below go on top. Both bounds are inclusive, hence the + 1: were the
    // constant 5, depth 6 would go under, depth 5 over, and neither twice.
    if (gui) overlay_.AddDrawList(*gui, GUI::kOverCanvasesDepth + 1);
    if (drawCanvases) overlay_.AddCanvases();
    if (gui) overlay_.AddDrawList(*gui, INT_MIN, GUI::kOverCanvasesDepth);
    const auto batches = overlay_.batches();
    stats_.overlayDrawCalls = static_cast<int>(batches.size());
    stats_.overlayQuads = static_cast<int>(overlay_.quads().size() / 4);
    // Added to what the cameras counted, so the totals cover the whole frame.
    stats_.drawCalls += stats_.overlayDrawCalls;
    stats_.triangles += 2 * stats_.overlayQuads;
    // Called even with nothing to draw: the backend's frame is complete only after it.
    backend_->DrawOverlay(overlay_.packet());
}

void RenderSystem::DrawCamera(Camera& cam) {
    // The lists are members so that their storage is reused. The packet's spans point into them
    // and are valid only until the next camera clears them.
    items_.clear();
    quads_.clear();
    ViewPacket v;
    v.viewport = cam.pixelRect();
    v.clear = cam.clearFlags;
    v.background = cam.backgroundColor;
    v.view = cam.worldToCameraMatrix();
    v.projection = cam.projectionMatrix();
    // The view matrix is applied first, then the projection. CollectMeshes builds its culling
    // frustum from this same product.
    v.viewProjection = v.projection * v.view;
    v.cameraPosition = cam.transform()->position();
    // Without a sun the packet keeps its defaults, a black light pointing down, which leaves only
    // the ambient light.
    if (Light* sun = Light::sun()) {
        v.lightDirection = sun->direction().normalized();
        v.lightColor = sun->color * sun->intensity;
        // Intensity is meant for the colour alone, so alpha is set back to 1.
        v.lightColor.a = 1;
    }
    v.ambient = RenderSettings::ambientLight;
    v.fog = {RenderSettings::fog, RenderSettings::fogMode, RenderSettings::fogColor,
             RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, RenderSettings::fogDensity};
    v.skyTop = RenderSettings::skyTopColor;
    v.skyHorizon = RenderSettings::skyHorizonColor;
    v.skyGround = RenderSettings::skyGroundColor;

    CollectMeshes(cam, v.viewProjection, v.cameraPosition);
    CollectQuads(cam, v.cameraPosition);
    // Sorting moves only the items. Quads stay where they are, because each item refers to its run
    // by index.
    std::sort(items_.begin(), items_.end(), DrawOrder);

    // The sky is counted as one draw of one triangle.
    if (cam.clearFlags == CameraClearFlags::Skybox) {
        ++stats_.drawCalls;
        ++stats_.triangles;
    }
    stats_.drawCalls += static_cast<int>(items_.size());
    for (const DrawItem& d : items_) stats_.triangles += d.triangles();
    // The spans are taken once both lists are complete, since further growth could move their
    // storage.
    v.items = items_;
    v.quads = quads_;
    backend_->DrawView(v);
}

void RenderSystem::CollectMeshes(const Camera& cam, const Matrix4x4& viewProj, const Vector3& camPos) {
    const Frustum frustum(viewProj);
    for (MeshRenderer* r : MeshRenderer::all()) {
        // The filter is remembered on the renderer, so the component search runs only while none
        // is known.
        MeshFilter* f = r->filter_.get();
        if (!f) {
            f = r->GetComponent<MeshFilter>();
            if (f) r->filter_ = f;
        }
        // Objects with nothing to draw are skipped before the layer test and do not count as
        // culled.
        if (!f || !f->mesh || f->mesh->triangles.empty()) continue;
        GameObject& go = *r->gameObject();
        const int layer = go.layer();
        if (!LayerVisible(cam, layer)) {
            ++stats_.culledObjects;
            continue;
        }
        const Mesh* mesh = f->mesh.get();
        // Local bounds are recomputed only for another mesh or a new version number. Code that
        // edits vertices must therefore change the version, or culling goes on using the old box.
        if (r->boundsMesh_ != mesh || r->boundsVersion_ != mesh->version) {
            mesh->Bounds(r->boundsMin_, r->boundsMax_);
            r->boundsMesh_ = mesh;
            r->boundsVersion_ = mesh->version;
        }
        const Matrix4x4 model = go.transform().localToWorldMatrix();
        Vector3 center, extents;
        TransformBounds(model, r->boundsMin_, r->boundsMax_, center, extents);
        // Distance to the box, not its centre, so that a large ground chunk under the camera stays.
        const Vector3 gap{std::max(0.0f, std::fabs(camPos.x - center.x) - extents.x),
                          std::max(0.0f, std::fabs(camPos.y - center.y) - extents.y),
                          std::max(0.0f, std::fabs(camPos.z - center.z) - extents.z)};
        const float gapDistance = gap.magnitude();
        if (gapDistance > cam.CullDistance(layer) || !frustum.Intersects(center, extents)) {
            ++stats_.culledObjects;
            continue;
        }
        r->isVisible = true;
        ++stats_.visibleObjects;
        const Material& m = r->material;
        DrawItem d;
        // Points at the filter's own handle rather than copying it, so the filter must stay put
        // until the view has been drawn.
        d.mesh = &f->mesh;
        if (!f->lods.empty()) {
            const float bias = QualitySettings::lodBias > 0 ? QualitySettings::lodBias : 1.0f;
            // Expects the levels in increasing distance, as the loop stops at the first one not
            // reached. With levels at 20 and 50 and bias 2 the switches fall at 40 and 100, so a
            // gap of 70 picks the first level. A level with an empty mesh keeps the previous
            // choice.
            for (const MeshLod& lod : f->lods) {
                if (gapDistance < lod.distance * bias) break;
                if (lod.mesh && !lod.mesh->triangles.empty()) d.mesh = &lod.mesh;
            }
        }
        d.model = model;
        d.color = m.color * r->color;
        d.texture = m.mainTexture ? &m.mainTexture : nullptr;
        d.uvScale = m.mainTextureScale;
        d.uvOffset = m.mainTextureOffset;
        d.blend = m.blendMode;
        d.lit = m.lit;
        d.fog = m.fog;
        d.doubleSided = m.doubleSided;
        d.queue = m.queue();
        d.depthWrite = !m.blended();
        // Measured to the centre, unlike the culling distance, which would be zero for every box
        // around the camera.
        d.distance = (center - camPos).magnitude();
        items_.push_back(d);
    }
}

void RenderSystem::CollectQuads(const Camera& cam, const Vector3& camPos) {
    const Quaternion camRot = cam.transform()->rotation();
    const Vector3 camRight = camRot * Vector3::right(), camUp = camRot * Vector3::up();
    // Corners run top left, top right, bottom right, bottom left, the order the packet's 0-1-2,
    // 0-2-3 split relies on. The top corners take v1 because texture coordinates start at the
    // bottom.
    auto quad = [&](const Vector3& c, const Vector3& halfRight, const Vector3& halfUp, const Rect& uv, uint32_t col) {
        const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
        quads_.push_back({c - halfRight + halfUp, {u0, v1}, col});
        quads_.push_back({c + halfRight + halfUp, {u1, v1}, col});
        quads_.push_back({c + halfRight - halfUp, {u1, v0}, col});
        quads_.push_back({c - halfRight - halfUp, {u0, v0}, col});
    };
    auto quadCount = [&] { return static_cast<uint32_t>(quads_.size() / 4); };
    auto inRange = [&](const GameObject& go, const Vector3& p) {
        return LayerVisible(cam, go.layer()) && (p - camPos).magnitude() <= cam.CullDistance(go.layer());
    };
    // Wraps all quads added since `first` into one item: with first = 12 and 20 quads now present,
    // the count is 8. Call it before adding quads of another kind. An empty run adds no item.
    auto blendedItem = [&](const TexturePtr* tex, BlendMode blend, uint32_t first, float distance, int queue,
                           bool fog) {
        DrawItem d;
        d.texture = tex;
        d.blend = blend;
        d.lit = false;
        d.fog = fog;
        d.doubleSided = true;
        d.depthWrite = false;
        d.queue = queue;
        d.firstQuad = first;
        d.quadCount = quadCount() - first;
        d.distance = distance;
        if (d.quadCount > 0) items_.push_back(d);
    };

    // Shadows lie on the ground, under every other blended thing.
    {
        const uint32_t first = quadCount();
        for (BlobShadow* s : BlobShadow::all()) {
            GameObject& go = *s->gameObject();
            const Transform& t = go.transform();
            const Vector3 pos = t.position();
            if (!inRange(go, pos)) continue;
            Vector3 ground, normal;
            const bool hit = BlobShadow::groundProbe ? BlobShadow::groundProbe(pos, ground, normal)
                                                     : FlatGround(pos, ground, normal);
            if (!hit) continue;
            const float height = std::max(0.0f, pos.y - ground.y);
            // Fades linearly with height: maxHeight 4 at height 1 gives 0.75, which opacity 0.6
            // turns into alpha 0.45. A maxHeight of zero or less disables the fade.
            const float fade = s->maxHeight > 0 ? 1.0f - height / s->maxHeight : 1.0f;
            if (fade <= 0 || s->opacity <= 0) continue;
            normal = normal.normalized();
            Vector3 fwd = Vector3::ProjectOnPlane(t.forward(), normal).normalized();
            // An object pointing along the normal leaves no direction within the ground plane, so
            // the world's forward axis orients the shadow instead.
            if (fwd.sqrMagnitude() < 0.5f) fwd = Vector3::ProjectOnPlane(Vector3::forward(), normal).normalized();
            const Vector3 right = Vector3::Cross(normal, fwd);
            // Lifted slightly along the normal, because a quad in the same plane as the ground
            // would flicker in the depth test.
            quad(ground + normal * 0.04f, right * (s->size.x * 0.5f), fwd * (s->size.y * 0.5f), {0, 0, 1, 1},
                 PackColor({1, 1, 1, s->opacity * fade}));
        }
        blendedItem(&blob_, BlendMode::AlphaBlend, first, 0, RenderQueue::Transparent - 100, true);
    }

    for (ParticleEmitter* e : ParticleEmitter::all()) {
        // Range and layer are judged by the emitter alone, so all its particles appear or vanish
        // together, wherever they have drifted.
        if (e->particleCount() == 0 || !inRange(*e->gameObject(), e->transform()->position())) continue;
        const uint32_t first = quadCount();
        for (const ParticleEmitter::Particle& p : e->particles()) {
            const float h = p.size * 0.5f;
            quad(p.position, camRight * h, camUp * h, {0, 0, 1, 1}, PackColor(e->ColorAt(p)));
        }
        stats_.particles += e->particleCount();
        blendedItem(&softDot_, e->blendMode, first, (e->transform()->position() - camPos).magnitude(),
                    RenderQueue::Transparent, true);
    }

    // Additive glows do not depend on order: one batch for all of them.
    {
        const uint32_t first = quadCount();
        for (Flare* f : Flare::all()) {
            const Vector3 pos = f->transform()->position();
            if (f->brightness <= 0 || !inRange(*f->gameObject(), pos)) continue;
            const float h = f->size * 0.5f;
            // Brightness scales the colour, and packing clamps each channel: at brightness 2, 0.4
            // becomes 0.8 and 0.7 becomes 1.
            Color c = f->color * f->brightness;
            c.a = 1;
            quad(pos, camRight * h, camUp * h, {0, 0, 1, 1}, PackColor(c));
        }
        blendedItem(&flare_, BlendMode::Additive, first, 0, RenderQueue::Transparent, false);
    }

    for (TextMesh* tm : TextMesh::all()) {
        if (tm->text.empty()) continue;
        const Transform& t = *tm->transform();
        const Vector3 pos = t.position();
        if (!inRange(*tm->gameObject(), pos)) continue;
        std::shared_ptr<Font> font = tm->font ? tm->font : Font::Default(FontStyle::Bold);
        if (!font) continue;
        const GlyphAtlas& atlas = font->Atlas(tm->fontSize);
        // characterSize is the world length of one glyph pixel: at 0.05 a glyph 20 pixels wide
        // covers one unit. A billboard takes the camera's axes instead of its own.
        const Vector3 right = (tm->billboard ? camRight : t.right()) * tm->characterSize;
        const Vector3 up = (tm->billboard ? camUp : t.up()) * tm->characterSize;
        const uint32_t first = quadCount();
        // Laid out once: an outlined text draws the same glyphs nine times.
        glyphs_.clear();
        font->Layout(tm->text, tm->fontSize, Rect{}, tm->anchor, false, [&](const LaidGlyph& g) { glyphs_.push_back(g); });
        auto emit = [&](Vector2 offset, const Color& color) {
            const uint32_t col = PackColor(color);
            for (const LaidGlyph& g : glyphs_) {
                // Glyphs with no entry in the atlas, or with an empty rectangle, produce no quad.
                if (g.glyph < 0 || static_cast<size_t>(g.glyph) >= atlas.glyphs.size()) continue;
                const GlyphQuad& q = atlas.glyphs[static_cast<size_t>(g.glyph)];
                if (q.pixelRect.width <= 0 || q.pixelRect.height <= 0) continue;
                // Glyph space runs y down; the world's up is the text's up.
                const float cx = g.pen.x + q.offset.x + q.pixelRect.width * 0.5f + offset.x;
                const float cy = g.pen.y + q.offset.y + q.pixelRect.height * 0.5f + offset.y;
                quad(pos + right * cx - up * cy, right * (q.pixelRect.width * 0.5f), up * (q.pixelRect.height * 0.5f),
                     q.uv, col);
            }
        };
        if (tm->outlineWidth > 0 && tm->outlineColor.a > 0) {
            const float w = tm->outlineWidth;
            // Offsets are in glyph pixels and are scaled by characterSize along with the text, so
            // the outline keeps its proportion.
            const Vector2 offsets[8] = {{-w, 0}, {w, 0}, {0, -w}, {0, w}, {-w, -w}, {w, -w}, {-w, w}, {w, w}};
            for (const Vector2& o : offsets) emit(o, tm->outlineColor);
        }
        // The face comes last: it shares one item with the outline, and its later quads cover the
        // outline copies.
        emit({0, 0}, tm->color);
        blendedItem(&atlas.texture, BlendMode::AlphaBlend, first, (pos - camPos).magnitude(), RenderQueue::Transparent,
                    false);
    }
}

}  // namespace rc
