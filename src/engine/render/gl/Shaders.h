// GLSL sources of the GL backend, written once for GLSL 330 core and GLSL ES 300.
#pragma once

namespace rc::gl {

// Each source is prefixed with the version line of the running context.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uUVTransform;  // scale xy, offset zw
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    // Engine texture coordinates start bottom-left; images are uploaded top row first.
    vec2 uv = aUV * uUVTransform.xy + uUVTransform.zw;
    vUV = vec2(uv.x, 1.0 - uv.y);
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform vec4 uTint;
uniform sampler2D uTexture;
uniform bool uLit;
uniform bool uFog;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec4 uFogParams;  // mode (0 linear, 1 exp, 2 exp2), start, end, density
out vec4 fragColor;
void main() {
    vec4 c = vColor * uTint * texture(uTexture, vUV);
    if (uLit) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        c.rgb *= uAmbient + uLightColor * diffuse;
    }
    if (uFog) {
        float d = length(vWorld - uCameraPosition);
        float f;
        if (uFogParams.x < 0.5) {
            f = clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
        } else if (uFogParams.x < 1.5) {
            f = exp(-uFogParams.w * d);
        } else {
            float k = uFogParams.w * d;
            f = exp(-k * k);
        }
        c.rgb = mix(uFogColor, c.rgb, f);
    }
    fragColor = c;
}
)";

// One triangle that covers the screen; the fragment finds its view direction from the inverse matrix.
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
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

inline constexpr const char* kOverlayFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUV); }
)";

}  // namespace rc::gl
