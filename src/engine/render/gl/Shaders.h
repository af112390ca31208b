// GLSL sources of the GL backend, written once for GLSL 330 core and GLSL ES 300.
#pragma once

namespace rc::gl {

// Each source is prefixed with the version line of the running context. The scene program is built
// in variants by defines: TEXTURED (a sampled texture; without it no sampler is touched) and
// TWO_SIDED (lit faces seen from behind take the light of their back). Light and fog are worked
// out per vertex: the art is flat-shaded and low-poly, and per pixel they cost the software
// renderers most of their time for the same picture.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uUVTransform;  // scale xy, offset zw
uniform vec4 uTint;
uniform bool uLit;
uniform bool uFog;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec4 uFogParams;  // mode (0 linear, 1 exp, 2 exp2), start, end, density
out vec4 vColor;
#ifdef TWO_SIDED
out vec4 vBackColor;
#endif
#ifdef TEXTURED
out vec2 vUV;
out float vFog;
#endif
float Visibility(vec3 world) {
    float d = length(world - uCameraPosition);
    if (uFogParams.x < 0.5) return clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
    if (uFogParams.x < 1.5) return exp(-uFogParams.w * d);
    float k = uFogParams.w * d;
    return exp(-k * k);
}
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec4 c = aColor * uTint;
    vec3 front = c.rgb, back = c.rgb;
    if (uLit) {
        float diffuse = dot(normalize(uNormalMatrix * aNormal), -uLightDirection);
        front *= uAmbient + uLightColor * max(diffuse, 0.0);
        back *= uAmbient + uLightColor * max(-diffuse, 0.0);
    }
    float f = uFog ? Visibility(world.xyz) : 1.0;
#ifdef TEXTURED
    // Engine texture coordinates start bottom-left; images are uploaded top row first.
    vec2 uv = aUV * uUVTransform.xy + uUVTransform.zw;
    vUV = vec2(uv.x, 1.0 - uv.y);
    vFog = f;
#else
    front = mix(uFogColor, front, f);
    back = mix(uFogColor, back, f);
#endif
    vColor = vec4(front, c.a);
#ifdef TWO_SIDED
    vBackColor = vec4(back, c.a);
#endif
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kSceneFragment = R"(
in vec4 vColor;
#ifdef TWO_SIDED
in vec4 vBackColor;
#endif
#ifdef TEXTURED
in vec2 vUV;
in float vFog;
uniform sampler2D uTexture;
uniform vec3 uFogColor;
#endif
out vec4 fragColor;
void main() {
#ifdef TWO_SIDED
    vec4 c = gl_FrontFacing ? vColor : vBackColor;
#else
    vec4 c = vColor;
#endif
#ifdef TEXTURED
    c *= texture(uTexture, vUV);
    c.rgb = mix(uFogColor, c.rgb, vFog);
#endif
    fragColor = c;
}
)";

// One triangle that covers the screen at the far plane, drawn after the opaque scene with the depth
// test so that only pixels nothing covers are shaded; the fragment finds its view direction from the
// inverse matrix.
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    vec3 c;
    if (dir.y >= 0.0) c = mix(uHorizon, uTop, pow(dir.y, 0.55));
    else c = mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
    fragColor = vec4(c, 1.0);
}
)";

inline constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = vec2(aUV.x, 1.0 - aUV.y);
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// PLAIN: colour only, for batches without a texture.
inline constexpr const char* kOverlayFragment = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
#ifdef PLAIN
void main() { fragColor = vColor; }
#else
uniform sampler2D uTexture;
void main() { fragColor = vColor * texture(uTexture, vUV); }
#endif
)";

}  // namespace rc::gl
