#pragma once
// The renderer's GLSL programs.

namespace mr::render::shaders {

// Meshes: per vertex position and face normal; per instance the world matrix, two colours and
// (pattern, tile, offset x, offset y).
inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iColor2;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vSurf;
flat out vec3 vScale;
out vec4 vShadow;
flat out vec3 vLocalN;
flat out vec4 vColor;
flat out vec4 vColor2;
flat out vec4 vParams;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec3 s = vec3(length(m[0].xyz), length(m[1].xyz), length(m[2].xyz));
  vWorld = w.xyz;
  vNormal = mat3(m) * (aNormal / max(s * s, vec3(1e-8)));
  vSurf = aPos * s;
  vScale = s;
  vLocalN = aNormal;
  vColor = iColor;
  vColor2 = iColor2;
  vParams = iParams;
  vShadow = uShadowMat * w;
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vSurf;
flat in vec3 vScale;
in vec4 vShadow;
flat in vec3 vLocalN;
flat in vec4 vColor;
flat in vec4 vColor2;
flat in vec4 vParams;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

uniform sampler2D uNoise;
// Smooth value noise from a tiling texture (cheaper than hashing in the shader under llvmpipe).
float noise(vec2 p) { return texture(uNoise, p * (1.0 / 64.0)).r; }
float hash(vec2 p) { return texture(uNoise, (floor(p) + 0.5) * (1.0 / 64.0) + vec2(0.37, 0.61)).r; }

void main() {
  vec3 an = abs(vLocalN);
  bool top = an.y >= an.x && an.y >= an.z;
  vec2 uv = top ? vSurf.xz : (an.x >= an.z ? vSurf.zy : vSurf.xy);
  vec2 t = uv / vParams.y + vParams.zw;
  // One program per pattern (PATTERN is defined when it is built): llvmpipe runs every branch of
  // an if for every pixel, so a pattern chosen at run time would pay for all of them.
  const int pattern = PATTERN;
  float k = 0.0;
  float shade = 1.0;
  if (pattern == 1) {  // checker
    k = mod(floor(t.x) + floor(t.y), 2.0);
  } else if (pattern == 2) {  // stripes
    k = step(0.5, fract(t.x + t.y));
  } else if (pattern == 3) {  // road: asphalt with edge lines and a dashed centre line
    shade = 0.92 + 0.08 * noise(uv * 2.5);
    if (top) {
      float halfWidth = vScale.x * 0.5;
      float across = abs(vSurf.x);
      float edge = step(halfWidth - 0.55, across) * step(across, halfWidth - 0.3);
      float centre = step(across, 0.12) * step(0.5, fract(t.y));
      k = max(edge, centre);
    }
  } else if (pattern == 4) {  // brick
    float row = floor(t.y);
    vec2 f = vec2(fract(t.x * 0.5 + 0.5 * mod(row, 2.0)), fract(t.y));
    k = (f.x < 0.05 || f.y < 0.1) ? 1.0 : 0.0;
    shade = 0.9 + 0.1 * hash(vec2(floor(t.x * 0.5 + 0.5 * mod(row, 2.0)), row));
  } else if (pattern == 5) {  // windows on the walls, plain roof
    if (!top) {
      vec2 f = fract(t);
      k = (f.x > 0.2 && f.x < 0.8 && f.y > 0.3 && f.y < 0.8) ? 1.0 : 0.0;
    }
  } else if (pattern == 6) {  // water
    k = smoothstep(0.45, 0.9, noise(t * 1.5) * 0.6 + noise(t * 4.0 + vec2(3.1, 1.7)) * 0.4);
  } else if (pattern == 7) {  // grass
    k = noise(t) * 0.65 + noise(t * 5.0) * 0.35;
  } else if (pattern == 8) {  // wood grain
    k = smoothstep(0.2, 0.8, fract(t.y * 3.0 + noise(t * vec2(0.6, 2.0)) * 0.8));
  } else if (pattern == 9) {  // noise
    k = noise(t * 2.0);
  }
  // Where a pattern repeats faster than the pixels (far away), it fades to its average instead of
  // shimmering.
  if (pattern == 1 || pattern == 2 || pattern == 4) {
    vec2 w = fwidth(t);
    k = mix(k, 0.5, clamp(max(w.x, w.y) * 1.5 - 0.25, 0.0, 1.0));
  }
  vec4 base = mix(vColor, vColor2, k);
  base.rgb *= shade;

  vec3 n = normalize(vNormal);
  if (dot(n, uEye - vWorld) < 0.0) n = -n;  // planes are seen from both sides
  float light = max(dot(n, -uSunDir), 0.0);
  if (uShadows == 1 && light > 0.0) {
    vec3 sc = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (sc.x > 0.0 && sc.x < 1.0 && sc.y > 0.0 && sc.y < 1.0 && sc.z < 1.0) {
      float bias = 0.0015 + 0.002 * (1.0 - light);
      // One linear-filtered lookup compares four texels: soft enough edges for their cost.
      light *= texture(uShadowMap, vec3(sc.xy, sc.z - bias));
    }
  }
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 colour = base.rgb * (ambient + uSunColor * light);
  float d = length(vWorld - uEye) * uFogDensity;
  colour = mix(colour, uFogColor, clamp(1.0 - exp(-d * d), 0.0, 1.0));
  fragColor = vec4(colour, base.a);
}
)";

inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The sky: one triangle over the screen; each pixel's view ray picks its colour.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGroundHaze;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uEye);
  vec3 c;
  if (dir.y >= 0.0)
    c = mix(uHorizon, uZenith, pow(dir.y, 0.6));
  else
    c = mix(uHorizon, uGroundHaze, clamp(-dir.y * 6.0, 0.0, 1.0));
  float sun = max(dot(dir, -uSunDir), 0.0);
  c += vec3(1.0, 0.9, 0.7) * (pow(sun, 400.0) * 0.8 + pow(sun, 12.0) * 0.12);
  fragColor = vec4(c, 1.0);
}
)";

// Billboards and glyphs: world-space corners made on the CPU. Kind 0 is a soft round particle,
// kind 1 a glyph from the font atlas.
inline constexpr const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
flat out float vKind;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vKind = aKind;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kQuadFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in float vKind;
in vec3 vWorld;
uniform sampler2D uFont;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  float a;
  if (vKind < 0.5) {
    float r = length(vUv * 2.0 - 1.0);
    a = clamp(1.3 * (1.0 - r), 0.0, 1.0);
  } else {
    a = texture(uFont, vUv).r;
  }
  float d = length(vWorld - uEye) * uFogDensity;
  vec3 c = mix(vColor.rgb, uFogColor, clamp(1.0 - exp(-d * d), 0.0, 1.0));
  fragColor = vec4(c, vColor.a * a);
  if (fragColor.a < 0.01) discard;
}
)";

}  // namespace mr::render::shaders
