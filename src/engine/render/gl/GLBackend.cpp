// Kept apart from every header: the only file of the engine that speaks OpenGL.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GLBackend.h"
#include "engine/render/gl/Shaders.h"

namespace rc {

namespace {
// Pads to at least four hex digits: GL_INVALID_OPERATION, 0x0502, gives "0502". Larger values
// simply come out longer.
std::string Hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x", v);
    return buf;
}
}  // namespace

namespace {

// The vertex as it lies in a mesh's buffer, 36 bytes each. Mesh() takes the attribute offsets from
// this struct, so a field can move without touching them, but a change of type must be matched in
// the attribute calls there.
struct MeshVertex {
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
};

// Returns 0 on failure and appends the compiler's message to the log instead of replacing it, so
// one failed build can report several shaders.
GLuint Compile(GLenum type, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log += buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The header goes in front of both sources because a #version line must come first in a shader.
// Both stages are compiled before either result is tested, so the log covers both.
GLuint Link(const std::string& header, const char* vs, const char* fs, std::string& log) {
    GLuint v = Compile(GL_VERTEX_SHADER, header + vs, log);
    GLuint f = Compile(GL_FRAGMENT_SHADER, header + fs, log);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Only marks the shaders for deletion: they stay alive while attached and go away together
    // with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log += buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void NormalMatrix(const Matrix4x4& model, float out[9]) {
    // Inverse transpose of the upper 3x3, so that non-uniform scale keeps normals perpendicular.
    const Matrix4x4 inv = model.inverse();
    // Reading the inverse with row and column swapped does the transpose while the column-major
    // result is written. A scale of (2, 1, 1) gives the diagonal 0.5, 1, 1.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}

// Draws a frame in a fixed order of calls: BeginFrame, DrawView for each camera, DrawOverlay, and
// then ReadPixels if the image is wanted. Meshes and textures are uploaded when first drawn and
// kept in caches keyed by address. Init must have succeeded before any of this, and the GL context
// must be current for every call, the destructor included.
class GLBackend final : public RenderBackend {
public:
    // On failure the object may be half built, and the error text may still be empty when the last
    // GL check is what failed; CreateGLBackend deals with both.
    bool Init(std::string& error) {
        const bool es = !epoxy_is_desktop_gl();
        // epoxy reports ten times the major version plus the minor, so 30 means 3.0.
        if (epoxy_gl_version() < 30) {
            error = "OpenGL 3.0 (ES) or 3.3 (core) is required";
            return false;
        }
        // The same shader bodies serve both dialects. GLSL ES has no default float precision in
        // fragment shaders, so its header states one.
        const std::string header = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
        std::string log;
        bool built = true;
        // k is a set of bits, kTextured and kTwoSided, so the loop builds each combination: 3 is
        // textured and two-sided. DrawView forms its index from the same bits. A failure does not
        // end the loop, which lets the log collect the remaining errors.
        for (int k = 0; k < kScenePrograms; ++k) {
            const std::string defines = std::string(k & kTextured ? "#define TEXTURED\n" : "") +
                                        (k & kTwoSided ? "#define TWO_SIDED\n" : "");
            scenePrograms_[k].id = Link(header + defines, gl::kSceneVertex, gl::kSceneFragment, log);
            built = built && scenePrograms_[k].id;
        }
        sky_ = Link(header, gl::kSkyVertex, gl::kSkyFragment, log);
        overlay_ = Link(header, gl::kOverlayVertex, gl::kOverlayFragment, log);
        plainOverlay_ = Link(header + "#define PLAIN\n", gl::kOverlayVertex, gl::kOverlayFragment, log);
        if (!built || !sky_ || !overlay_ || !plainOverlay_) {
            error = "shader build failed: " + log;
            return false;
        }
        name_ = std::string(es ? "OpenGL ES " : "OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                " (" + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ")";
        // A uniform that a variant does not use gets location -1, and GL silently ignores values
        // sent there, so drawing needs no special case for it.
        for (SceneProgram& p : scenePrograms_) {
            const GLuint id = p.id;
            SceneUniforms& u = p.u;
            u.viewProjection = glGetUniformLocation(id, "uViewProjection");
            u.model = glGetUniformLocation(id, "uModel");
            u.normal = glGetUniformLocation(id, "uNormalMatrix");
            u.tint = glGetUniformLocation(id, "uTint");
            u.uvTransform = glGetUniformLocation(id, "uUVTransform");
            u.lit = glGetUniformLocation(id, "uLit");
            u.fog = glGetUniformLocation(id, "uFog");
            u.lightDir = glGetUniformLocation(id, "uLightDirection");
            u.lightColor = glGetUniformLocation(id, "uLightColor");
            u.ambient = glGetUniformLocation(id, "uAmbient");
            u.camPos = glGetUniformLocation(id, "uCameraPosition");
            u.fogColor = glGetUniformLocation(id, "uFogColor");
            u.fogParams = glGetUniformLocation(id, "uFogParams");
            // glUniform calls act on the program in use, so it has to be selected before its
            // sampler is pointed at texture unit 0.
            glUseProgram(id);
            const GLint sampler = glGetUniformLocation(id, "uTexture");
            if (sampler >= 0) glUniform1i(sampler, 0);
        }
        sky_u_.inverseViewProjection = glGetUniformLocation(sky_, "uInverseViewProjection");
        sky_u_.camPos = glGetUniformLocation(sky_, "uCameraPosition");
        sky_u_.top = glGetUniformLocation(sky_, "uTop");
        sky_u_.horizon = glGetUniformLocation(sky_, "uHorizon");
        sky_u_.ground = glGetUniformLocation(sky_, "uGround");
        glUseProgram(overlay_);
        glUniform1i(glGetUniformLocation(overlay_, "uTexture"), 0);
        uScreen_ = glGetUniformLocation(overlay_, "uScreen");
        uPlainScreen_ = glGetUniformLocation(plainOverlay_, "uScreen");

        // Whatever the window layer left in the error flags is not ours to report later.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Holds no attributes. The core profile refuses to draw without a vertex array bound, and
        // the sky triangle has no vertex data to put in one.
        glGenVertexArrays(1, &emptyVao_);
        glGenVertexArrays(1, &quadVao_);
        glGenBuffers(1, &quadVbo_);
        glBindVertexArray(quadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                              reinterpret_cast<void*>(offsetof(QuadVertex, position)));
        glDisableVertexAttribArray(1);
        // Quads carry no normal, so with the array for attribute 1 switched off the shader reads
        // this constant upward one.
        glVertexAttrib3f(1, 0, 1, 0);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                              reinterpret_cast<void*>(offsetof(QuadVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                              reinterpret_cast<void*>(offsetof(QuadVertex, uv)));

        // The overlay has its own layout: positions are two-dimensional, and attribute 1 holds the
        // texture coordinates, not a normal.
        glGenVertexArrays(1, &overlayVao_);
        glGenBuffers(1, &overlayVbo_);
        glBindVertexArray(overlayVao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                              reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                              reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex),
                              reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
        glBindVertexArray(0);
        // One index buffer serves the view's quads and the overlay's alike, since both use four
        // vertices per quad; EnsureQuadIndices fills it.
        glGenBuffers(1, &quadIbo_);

        // Sampler objects override the texture's own wrap and filter settings, so one texture can
        // repeat on a mesh and clamp on a quad without being changed in between.
        glGenSamplers(1, &repeatSampler_);
        glGenSamplers(1, &clampSampler_);
        for (GLuint s : {repeatSampler_, clampSampler_}) {
            const GLint wrap = s == repeatSampler_ ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
            glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const uint32_t px = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
        // The samplers filter through mipmaps, and a texture lacking levels would count as
        // incomplete. Declaring level 0 the last makes this single pixel complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The engine's winding is counter-clockwise in a left-handed world; the view's z flip mirrors it.
        glFrontFace(GL_CW);
        // The flags were emptied before the buffers were made, so an error found here comes from
        // the setup since then.
        return glGetError() == GL_NO_ERROR;
    }

    // Also runs after an Init that stopped partway; GL ignores the names that are still 0.
    ~GLBackend() override {
        for (auto& [k, m] : meshes_) FreeMesh(m);
        for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &white_);
        glDeleteSamplers(1, &repeatSampler_);
        glDeleteSamplers(1, &clampSampler_);
        GLuint buffers[] = {quadVbo_, overlayVbo_, quadIbo_};
        glDeleteBuffers(3, buffers);
        GLuint vaos[] = {emptyVao_, quadVao_, overlayVao_};
        glDeleteVertexArrays(3, vaos);
        for (SceneProgram& p : scenePrograms_) glDeleteProgram(p.id);
        glDeleteProgram(sky_);
        glDeleteProgram(overlay_);
        glDeleteProgram(plainOverlay_);
    }

    std::string name() const override { return name_; }

    void BeginFrame(int width, int height) override {
        // Errors raised outside the renderer (the window layer) between frames are not ours.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            Log::Debug("gl: error 0x" + Hex(e) + " pending at the start of a frame");
        // At least one pixel each way, so that a window reporting no size still leaves a valid
        // viewport and buffer to read.
        width_ = std::max(1, width);
        height_ = std::max(1, height);
        // The clear to black waits for the first view: one that covers the drawable and paints every
        // pixel itself (its sky or its background colour) makes it one clear instead of two or three,
        // each a pass over the whole frame for the software rasterisers.
        clearPending_ = true;
        // Looks for dead cache entries once in 300 frames, about every five seconds at 60 frames a
        // second, instead of walking both maps each frame.
        if (++frame_ % 300 == 0) SweepCaches();
    }

    // Does its work at most once per frame; later calls return at once. Scissor and depth mask are
    // set first because glClear obeys both: a leftover scissor would clear just a part, and a
    // closed mask would leave the old depths.
    void ClearToBlack() {
        if (!clearPending_) return;
        clearPending_ = false;
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, width_, height_);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Draws the items in the order given and does not sort them. Opaque items are expected first,
    // since the sky goes in ahead of the first blended one.
    void DrawView(const ViewPacket& v) override {
        const GLint x = static_cast<GLint>(v.viewport.x), y = static_cast<GLint>(v.viewport.y);
        const GLsizei w = static_cast<GLsizei>(v.viewport.width), h = static_cast<GLsizei>(v.viewport.height);
        // A view without area draws nothing, but the pending clear still has to happen or the
        // previous image could remain.
        if (w <= 0 || h <= 0) {
            ClearToBlack();
            return;
        }
        // On a 1280 by 720 drawable a viewport of 0, 0, 1280, 720 is whole, while a split-screen
        // half 640 wide is not. The first such half triggers the clear to black; the second finds
        // it already done.
        const bool whole = x <= 0 && y <= 0 && x + w >= width_ && y + h >= height_;
        const bool paintsAll = v.clear == CameraClearFlags::Skybox || v.clear == CameraClearFlags::SolidColor;
        if (!(clearPending_ && whole && paintsAll)) ClearToBlack();
        clearPending_ = false;
        // Scissored only when the view is part of the drawable: a whole-frame clear is the fast kind.
        glViewport(x, y, w, h);
        if (!whole) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, w, h);
        }
        // The last view or overlay may have left depth writes off, and the depth clear below would
        // then do nothing.
        glDepthMask(GL_TRUE);
        switch (v.clear) {
            case CameraClearFlags::SolidColor:
                glClearColor(v.background.r, v.background.g, v.background.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            // The sky covers every pixel the scene leaves, so its colour needs no clearing.
            case CameraClearFlags::Skybox:
            // Colours already drawn by earlier cameras stay, so this view lands on top of them
            // unless a sky is painted.
            case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClearFlags::Nothing: break;
        }
        glDisable(GL_SCISSOR_TEST);

        glEnable(GL_DEPTH_TEST);
        // Less-or-equal rather than less: the sky lies at the far depth, the very value the buffer
        // was cleared to, and must still pass.
        glDepthFunc(GL_LEQUAL);
        glActiveTexture(GL_TEXTURE0);
        // Makes the view values held by each program out of date. The count is 1 for the first
        // view, so it cannot match the 0 that a new program starts with.
        ++viewSerial_;
        if (!v.quads.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
            // All quads of the view go up in one buffer; each item then draws its own range
            // through firstQuad and quadCount.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.quads.size_bytes()), v.quads.data(), GL_STREAM_DRAW);
            EnsureQuadIndices(v.quads.size() / 4);
        }
        // Only what changes from one item to the next is sent; -1: not known yet.
        SceneProgram* current = nullptr;
        // These mirror the GL state as this loop has set it. -1 differs from each real value, so
        // the first item sends everything.
        int blend = -1, depthWrite = -1, cull = -1;
        const Texture2D* boundTexture = nullptr;
        GLuint boundSampler = 0;
        bool skyPending = v.clear == CameraClearFlags::Skybox;
        for (const DrawItem& d : v.items) {
            // Blended items mix with what is behind them, so the sky must already be there; drawn
            // later, it would paint over those that wrote no depth.
            if (skyPending && (d.blend != BlendMode::Opaque || d.queue >= RenderQueue::FirstBlended)) {
                DrawSky(v);
                skyPending = false;
                // DrawSky changes program, blending, depth writes and culling, so what was
                // remembered about them no longer holds. It touches neither texture nor sampler,
                // and those two are kept.
                current = nullptr;
                blend = depthWrite = cull = -1;
            }
            // The item points at a shared pointer, so there are two levels to test. A texture
            // without pixels is treated as none and selects the untextured program.
            const Texture2D* tex = d.texture && *d.texture && (*d.texture)->width() > 0 && (*d.texture)->height() > 0
                                       ? d.texture->get()
                                       : nullptr;
            // Two-sidedness matters to the program just for lighting, so an unlit double-sided
            // item uses the ordinary variant and has its culling turned off below.
            SceneProgram& p = scenePrograms_[(tex ? kTextured : 0) | (d.lit && d.doubleSided ? kTwoSided : 0)];
            if (&p != current) {
                glUseProgram(p.id);
                current = &p;
                // Comes after glUseProgram because it sends uniforms, which go to the program in
                // use.
                if (p.viewSerial != viewSerial_) BeginViewOn(p, v);
            }
            if (blend != static_cast<int>(d.blend)) {
                SetBlend(d.blend);
                blend = static_cast<int>(d.blend);
            }
            if (depthWrite != static_cast<int>(d.depthWrite)) {
                glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
                depthWrite = d.depthWrite;
            }
            // The remembered value means culling is on, hence the negation of doubleSided.
            if (cull != static_cast<int>(!d.doubleSided)) {
                if (d.doubleSided) glDisable(GL_CULL_FACE);
                else glEnable(GL_CULL_FACE);
                cull = !d.doubleSided;
            }
            p.Set4(p.u.tint, p.tint, {d.color.r, d.color.g, d.color.b, d.color.a});
            p.Set1(p.u.lit, p.lit, d.lit);
            const bool fog = d.fog && v.fog.enabled;
            p.Set1(p.u.fog, p.fog, fog);
            // Additive light fades to nothing in fog rather than to the fog colour.
            const Color fc = d.blend == BlendMode::Additive ? Color::black() : v.fog.color;
            p.Set3(p.u.fogColor, p.fogColor, {fc.r, fc.g, fc.b});
            if (tex) {
                p.Set4(p.u.uvTransform, p.uvTransform, {d.uvScale.x, d.uvScale.y, d.uvOffset.x, d.uvOffset.y});
                // Meshes may tile their texture. Quads clamp, so that filtering at one edge does
                // not pull in colour from the opposite edge.
                const GLuint sampler = d.mesh ? repeatSampler_ : clampSampler_;
                if (sampler != boundSampler) {
                    glBindSampler(0, sampler);
                    boundSampler = sampler;
                }
                // The same texture in a row can still have had its pixels changed since it was
                // last uploaded, so the pointer alone does not settle it.
                if (tex != boundTexture || TextureStale(*tex)) {
                    BindTexture(d.texture);
                    boundTexture = tex;
                }
            }
            if (d.mesh) {
                // May upload, which leaves no vertex array bound, so it has to run before the
                // mesh's own array is bound for drawing.
                const GpuMesh* gm = Mesh(*d.mesh);
                if (!gm || gm->indexCount == 0) continue;
                float nm[9];
                NormalMatrix(d.model, nm);
                glUniformMatrix4fv(p.u.model, 1, GL_FALSE, d.model.m);
                glUniformMatrix3fv(p.u.normal, 1, GL_FALSE, nm);
                glBindVertexArray(gm->vao);
                glDrawElements(GL_TRIANGLES, gm->indexCount, gm->indexType, nullptr);
            } else if (d.quadCount > 0) {
                // Quad vertices are already in world space, so they pass through an identity model
                // matrix.
                static const Matrix4x4 identity;
                static const float nm[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
                glUniformMatrix4fv(p.u.model, 1, GL_FALSE, identity.m);
                glUniformMatrix3fv(p.u.normal, 1, GL_FALSE, nm);
                glBindVertexArray(quadVao_);
                // The index binding belongs to the vertex array, and EnsureQuadIndices binds the
                // buffer outside any, so it is attached here.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
                // Six indices per quad and four bytes per index: starting at quad 10 means index
                // 60, byte 240.
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.quadCount * 6), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(d.firstQuad) * 6 * sizeof(uint32_t)));
            }
        }
        // No blended item came up, so the sky is still owed and goes in after everything else.
        if (skyPending) DrawSky(v);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glViewport(0, 0, width_, height_);
    }

    // Clears even when there is nothing to draw, so a frame without cameras or interface still
    // ends up black. Depth test and culling are left off afterwards; DrawView turns on again what
    // it needs.
    void DrawOverlay(const OverlayPacket& o) override {
        ClearToBlack();
        if (o.quads.empty()) return;
        glViewport(0, 0, width_, height_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        // Kept at 1 or more so that the shaders are not handed a zero size.
        const float sw = std::max(1.0f, o.screenSize.x), sh = std::max(1.0f, o.screenSize.y);
        // Both programs get the size up front, because the batches may switch between them in any
        // order. The textured one is left selected, which is what the variable program starts
        // from.
        glUseProgram(plainOverlay_);
        glUniform2f(uPlainScreen_, sw, sh);
        glUseProgram(overlay_);
        glUniform2f(uScreen_, sw, sh);
        // Before binding the overlay's vertex array: growing the indices unbinds it, and drawing with
        // none bound fails (the first frame of a scene whose view drew no quads lost its interface).
        EnsureQuadIndices(o.quads.size() / 4);
        glBindVertexArray(overlayVao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(o.quads.size_bytes()), o.quads.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, clampSampler_);
        GLuint program = overlay_;
        // Batches are drawn in their given order without a depth test, so later ones cover earlier
        // ones.
        for (const OverlayBatch& b : o.batches) {
            SetBlend(b.alphaBlend ? BlendMode::AlphaBlend : BlendMode::Opaque);
            // Plain colour needs no texture fetch, the dearest thing a software rasteriser does.
            const bool plain = !b.texture || !*b.texture || (*b.texture)->width() <= 0 || (*b.texture)->height() <= 0;
            const GLuint want = plain ? plainOverlay_ : overlay_;
            if (want != program) glUseProgram(program = want);
            if (!plain) BindTexture(b.texture);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
    }

    // Reads the drawable as it stands, which is why a clear still pending is carried out first. If
    // the read fails, the result is false and out is left as it was.
    bool ReadPixels(Texture2D& out) override {
        ClearToBlack();
        std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * 4);
        // Only an error of the read itself counts; report one left over from drawing once.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            Log::Warning("gl: error 0x" + Hex(e) + " raised while drawing the frame");
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        if (glGetError() != GL_NO_ERROR) return false;
        out = Texture2D(width_, height_, "screenshot");
        // GL reads bottom row first; the texture keeps rows top to bottom.
        for (int y = 0; y < height_; ++y) {
            // Picks the source row from the other end: with a height of 720, row 0 of the texture
            // comes from row 719 of the read.
            const uint8_t* src = &rows[static_cast<size_t>(height_ - 1 - y) * width_ * 4];
            // Alpha is set to 1 whatever the framebuffer holds, so the saved picture is opaque.
            for (int x = 0; x < width_; ++x, src += 4)
                out.SetPixel(x, y, {src[0] / 255.0f, src[1] / 255.0f, src[2] / 255.0f, 1.0f});
        }
        return true;
    }

private:
    // The weak owner does not keep the mesh alive. It tells whether the mesh this copy was made
    // from still exists, which the address used as the map key cannot.
    struct GpuMesh {
        std::weak_ptr<rc::Mesh> owner;
        uint32_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        GLenum indexType = GL_UNSIGNED_INT;
    };
    struct GpuTexture {
        std::weak_ptr<Texture2D> owner;
        uint32_t version = 0;
        int width = 0, height = 0;
        GLuint id = 0;
    };

    // Resets the record as well, so its names are 0 and cannot be deleted a second time.
    void FreeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        GLuint b[] = {m.vbo, m.ibo};
        glDeleteBuffers(2, b);
        m = {};
    }

    // Frees the GPU copies of meshes and textures that no longer exist. erase returns the next
    // entry, so the iterator moves on by hand just when the entry is kept.
    void SweepCaches() {
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.owner.expired()) {
                FreeMesh(it->second);
                it = meshes_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The GPU copy of a mesh, uploaded again when its version moves or its address was reused.
    const GpuMesh* Mesh(const MeshPtr& mesh) {
        if (!mesh) return nullptr;
        // Adds an empty record on first sight of the mesh; its vao of 0 marks it as not yet
        // uploaded.
        GpuMesh& g = meshes_[mesh.get()];
        // The version alone would not do: a new mesh at a freed mesh's address may carry the same
        // number, but then the old owner has expired.
        if (g.vao && !g.owner.expired() && g.version == mesh->version) return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.owner = mesh;
        g.version = mesh->version;
        const rc::Mesh& m = *mesh;
        const size_t n = m.vertices.size();
        std::vector<Vector3> computed;
        const std::vector<Vector3>* normals = &m.normals;
        if (m.normals.size() != n) {
            // Normals are worked out on a copy, so drawing does not alter a mesh that others
            // share.
            rc::Mesh copy;
            copy.vertices = m.vertices;
            copy.triangles = m.triangles;
            copy.RecalculateNormals();
            computed = std::move(copy.normals);
            normals = &computed;
        }
        std::vector<MeshVertex> verts(n);
        for (size_t i = 0; i < n; ++i) {
            MeshVertex& v = verts[i];
            v.position[0] = m.vertices[i].x, v.position[1] = m.vertices[i].y, v.position[2] = m.vertices[i].z;
            const Vector3& nn = (*normals)[i];
            v.normal[0] = nn.x, v.normal[1] = nn.y, v.normal[2] = nn.z;
            // Colours and texture coordinates may be missing or shorter than the positions; the
            // vertices left over get white and (0, 0).
            v.color = i < m.colors.size() ? PackColor(m.colors[i]) : 0xFFFFFFFFu;
            v.uv[0] = i < m.uv.size() ? m.uv[i].x : 0.0f;
            v.uv[1] = i < m.uv.size() ? m.uv[i].y : 0.0f;
        }
        // Indices past the vertex array would read out of bounds on the GPU: drop those triangles.
        std::vector<uint32_t> idx;
        idx.reserve(m.triangles.size());
        // Steps by whole triangles, so a list of 7 indices yields two and the odd one is dropped.
        for (size_t t = 0; t + 2 < m.triangles.size(); t += 3)
            if (m.triangles[t] < n && m.triangles[t + 1] < n && m.triangles[t + 2] < n)
                idx.insert(idx.end(), {m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]});
        // The vertex array must be bound before the index buffer, since it records that binding
        // and DrawView relies on it.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        // Half the index traffic for every mesh small enough, which is nearly all of them.
        if (n <= 0x10000) {
            // With at most 65,536 vertices the highest index is 65,535, which still fits in 16
            // bits. The indices were checked against n above, so narrowing them loses nothing.
            const std::vector<uint16_t> shorts(idx.begin(), idx.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorts.size() * sizeof(uint16_t)),
                         shorts.data(), GL_STATIC_DRAW);
            g.indexType = GL_UNSIGNED_SHORT;
        } else {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                         GL_STATIC_DRAW);
            g.indexType = GL_UNSIGNED_INT;
        }
        // The slots match those of quadVao_ (position, normal, colour, texture coordinates), so
        // the same scene programs draw meshes and quads.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glBindVertexArray(0);
        // Counts what was kept, not what the mesh listed; with every triangle dropped it is 0 and
        // DrawView skips the mesh.
        g.indexCount = static_cast<GLsizei>(idx.size());
        return &g;
    }

    // Whether a texture's GPU copy is missing or older than the texture.
    bool TextureStale(const Texture2D& t) const {
        // Uses find rather than the index operator, so asking about a texture does not create an
        // empty record for it.
        const auto it = textures_.find(&t);
        if (it == textures_.end()) return true;
        const GpuTexture& g = it->second;
        return g.owner.expired() || g.version != t.version() || g.width != t.width() || g.height != t.height();
    }

    // Leaves a texture bound in every case: the white pixel when there is none to use, otherwise
    // the cached copy, uploaded first if it is stale.
    void BindTexture(const TexturePtr* tex) {
        if (!tex || !*tex || (*tex)->width() <= 0 || (*tex)->height() <= 0) {
            glBindTexture(GL_TEXTURE_2D, white_);
            return;
        }
        const Texture2D& t = **tex;
        GpuTexture& g = textures_[&t];
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        // Binding comes before this test, so the early return already has the right texture in
        // place.
        if (!g.owner.expired() && g.version == t.version() && g.width == t.width() && g.height == t.height()) return;
        g.owner = *tex;
        g.version = t.version();
        g.width = t.width();
        g.height = t.height();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.pixels().data());
        // The samplers read mipmaps, so the smaller levels are rebuilt after each upload of level
        // 0.
        glGenerateMipmap(GL_TEXTURE_2D);
    }

    void SetBlend(BlendMode mode) {
        switch (mode) {
            case BlendMode::Opaque: glDisable(GL_BLEND); break;
            // An alpha of 0.4 gives 0.4 of the new colour plus 0.6 of what was there.
            case BlendMode::AlphaBlend:
                glEnable(GL_BLEND);
                // Destination alpha stays opaque so that screenshots never come out see-through.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
                break;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                // What was there stays in full and the new light is added to it, so black changes
                // nothing; that is why DrawView gives additive items a black fog colour.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                break;
        }
    }

    // The pattern is the same for all quads, so the buffer is written again only when it must
    // grow. Capacity starts at 1024 and doubles: 3000 quads lead to 4096. Growing leaves no vertex
    // array bound, so callers bind theirs afterwards.
    void EnsureQuadIndices(size_t quads) {
        if (quads <= quadIndexCapacity_) return;
        size_t cap = std::max<size_t>(1024, quadIndexCapacity_);
        while (cap < quads) cap *= 2;
        std::vector<uint32_t> idx(cap * 6);
        for (uint32_t q = 0; q < cap; ++q) {
            const uint32_t b = q * 4;
            // Two triangles sharing the diagonal from the first to the third corner: quad 2 uses
            // 8, 9, 10 and 8, 10, 11. The four vertices must therefore follow each other round the
            // quad.
            const uint32_t tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::memcpy(&idx[q * 6], tri, sizeof tri);
        }
        // Bound outside any vertex array so no VAO keeps a stale binding.
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        quadIndexCapacity_ = cap;
    }

    // After the opaque items: it lies on the far plane, where the depth test passes only on pixels
    // nothing else covered.
    void DrawSky(const ViewPacket& v) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // The sky is tested against depth but writes none, so blended items drawn after it compare
        // against the scene alone.
        glDepthMask(GL_FALSE);
        glUseProgram(sky_);
        // The inverse lets the shader go back from a point on the screen to a position in the
        // world, from which it gets the direction of view.
        const Matrix4x4 inv = v.viewProjection.inverse();
        glUniformMatrix4fv(sky_u_.inverseViewProjection, 1, GL_FALSE, inv.m);
        glUniform3f(sky_u_.camPos, v.cameraPosition.x, v.cameraPosition.y, v.cameraPosition.z);
        glUniform3f(sky_u_.top, v.skyTop.r, v.skyTop.g, v.skyTop.b);
        // With fog on, the horizon melts into the fog so that far terrain has no seam against the sky.
        const Color horizon = v.fog.enabled ? v.fog.color : v.skyHorizon;
        glUniform3f(sky_u_.horizon, horizon.r, horizon.g, horizon.b);
        glUniform3f(sky_u_.ground, v.skyGround.r, v.skyGround.g, v.skyGround.b);
        glBindVertexArray(emptyVao_);
        // Three vertices without any buffer; the shader has to place them itself.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    struct SceneUniforms {
        GLint viewProjection, model, normal, tint, uvTransform, lit, fog, lightDir, lightColor, ambient, camPos, fogColor, fogParams;
    };
    // One variant of the scene program with the values last sent to it (NaN: none yet), so that a
    // run of items sharing a look sends nothing but their matrices.
    struct SceneProgram {
        GLuint id = 0;
        SceneUniforms u{};
        uint64_t viewSerial = 0;
        // Left unset here: BeginViewOn calls Forget before the first comparison reads them.
        float tint[4], uvTransform[4], fogColor[3];
        int lit = -1, fog = -1;

        // Sends the value only if it differs from the one held. The program that owns held must be
        // the one in use, or the value would go to another program while this one is marked as
        // having it.
        static void Set4(GLint at, float (&held)[4], const std::array<float, 4>& v) {
            if (held[0] == v[0] && held[1] == v[1] && held[2] == v[2] && held[3] == v[3]) return;
            std::copy(v.begin(), v.end(), held);
            glUniform4f(at, v[0], v[1], v[2], v[3]);
        }
        static void Set3(GLint at, float (&held)[3], const std::array<float, 3>& v) {
            if (held[0] == v[0] && held[1] == v[1] && held[2] == v[2]) return;
            std::copy(v.begin(), v.end(), held);
            glUniform3f(at, v[0], v[1], v[2]);
        }
        static void Set1(GLint at, int& held, bool v) {
            if (held == static_cast<int>(v)) return;
            held = v;
            glUniform1i(at, v ? 1 : 0);
        }
        // NaN compares unequal to everything, itself included, so the next Set3 or Set4 is certain
        // to send. For the two flags -1 does the same, as they are otherwise 0 or 1.
        void Forget() {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            std::fill(std::begin(tint), std::end(tint), nan);
            std::fill(std::begin(uvTransform), std::end(uvTransform), nan);
            std::fill(std::begin(fogColor), std::end(fogColor), nan);
            lit = fog = -1;
        }
    };
    // The first two are bits to be combined, and the third is the number of combinations. A
    // further bit doubles it and needs its own define in Init.
    static constexpr int kTextured = 1, kTwoSided = 2, kScenePrograms = 4;

    // The view's own uniforms, sent to a program the first time the view uses it.
    void BeginViewOn(SceneProgram& p, const ViewPacket& v) {
        // Records that the program has this view's values, so going back to it later in the same
        // view costs no more than the switch.
        p.viewSerial = viewSerial_;
        p.Forget();
        glUniformMatrix4fv(p.u.viewProjection, 1, GL_FALSE, v.viewProjection.m);
        glUniform3f(p.u.lightDir, v.lightDirection.x, v.lightDirection.y, v.lightDirection.z);
        glUniform3f(p.u.lightColor, v.lightColor.r, v.lightColor.g, v.lightColor.b);
        glUniform3f(p.u.ambient, v.ambient.r, v.ambient.g, v.ambient.b);
        glUniform3f(p.u.camPos, v.cameraPosition.x, v.cameraPosition.y, v.cameraPosition.z);
        // Four settings travel in one vector, the mode converted to a float alongside start, end
        // and density.
        glUniform4f(p.u.fogParams, static_cast<float>(v.fog.mode), v.fog.start, v.fog.end, v.fog.density);
    }

    SceneProgram scenePrograms_[kScenePrograms];
    struct {
        GLint inverseViewProjection, camPos, top, horizon, ground;
    } sky_u_{};
    uint64_t viewSerial_ = 0;
    GLint uScreen_ = -1;
    GLuint sky_ = 0, overlay_ = 0, plainOverlay_ = 0;
    GLint uPlainScreen_ = -1;
    GLuint emptyVao_ = 0, quadVao_ = 0, quadVbo_ = 0, overlayVao_ = 0, overlayVbo_ = 0, quadIbo_ = 0;
    GLuint repeatSampler_ = 0, clampSampler_ = 0, white_ = 0;
    // Counted in quads, not in indices.
    size_t quadIndexCapacity_ = 0;
    bool clearPending_ = false;  // the frame's clear to black, not yet done
    int width_ = 1, height_ = 1;
    uint64_t frame_ = 0;
    std::string name_;
    // Both maps are keyed by bare address, which may be reused after an asset is freed, so an
    // entry is valid only while its owner has not expired.
    std::unordered_map<const rc::Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture2D*, GpuTexture> textures_;
};

}  // namespace

// Needs a current GL context. On failure it returns null, logs the reason and copies it to error
// if the caller passed one; the half-built backend is destroyed on the way out.
std::unique_ptr<RenderBackend> CreateGLBackend(std::string* error) {
    std::string err;
    auto b = std::make_unique<GLBackend>();
    if (!b->Init(err)) {
        if (err.empty()) err = "OpenGL setup reported an error";
        Log::Error("renderer: " + err);
        if (error) *error = err;
        return nullptr;
    }
    Log::Info("renderer: " + b->name());
    return b;
}

}  // namespace rc
