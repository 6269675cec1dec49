/*
 * Holds GLSL source for four jobs: lit instanced meshes, a depth-only pass over the same
 * instances, a sky gradient, and world-space quads for particles and text. The vertex and fragment
 * strings of a pair meet through varyings, so a name, type or flat qualifier changed on one side
 * must change on the other. Meshes and quads fade to uFogColor by the same formula, from squared
 * eye distance times uFogScale, so they need equal fog uniforms to match at one depth. PATTERN,
 * SKY_COLUMNS and SKY_ROWS have no default here: the build must define them for the bodies that
 * use them.
 */
#pragma once
// The renderer's GLSL programs. Each is built through render::buildProgram, which puts the one
// preamble (the GLSL version and the program's defines) in front of these bodies.
//
// Under llvmpipe every pixel costs: what a face has in common (its light, its colours) is worked
// out once a vertex and handed on flat, the pixels only do what varies across a face.

namespace mr::render::shaders {

// Meshes: per vertex position and face normal; per instance the world matrix, two colours and
// (pattern, tile, offset x, offset y).
inline constexpr const char* kMeshVertex = R"(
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
uniform mat4 uShadowMat;  // world to the shadow map's texture coordinates and depth
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uEye;
out vec4 vUv;      // xy: the pattern's coordinates (tiled, offset); zw: the face in metres
out vec3 vView;    // from the eye
out vec3 vShadow;  // in the shadow map
flat out vec4 vColor;
flat out vec4 vColor2;
flat out vec3 vAmbient;
flat out vec3 vSun;
flat out vec2 vFace;  // x: 1 on a face looking up or down; y: half the object's width
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec3 s = vec3(length(m[0].xyz), length(m[1].xyz), length(m[2].xyz));
  vec3 n = normalize(mat3(m) * (aNormal / max(s * s, vec3(1e-8))));
  if (dot(n, uEye - w.xyz) < 0.0) n = -n;  // planes are seen from both sides
  float light = max(dot(n, -uSunDir), 0.0);
  vAmbient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vSun = uSunColor * light;

  vec3 an = abs(aNormal);
  bool top = an.y >= an.x && an.y >= an.z;
  vec3 surf = aPos * s;
  vec2 uv = top ? surf.xz : (an.x >= an.z ? surf.zy : surf.xy);
  vUv = vec4(uv / iParams.y + iParams.zw, uv);
  vFace = vec2(top ? 1.0 : 0.0, s.x * 0.5);
  vColor = iColor;
  vColor2 = iColor2;
  vView = w.xyz - uEye;
  vShadow = (uShadowMat * w).xyz;
  vShadow.z -= 0.0015 + 0.002 * (1.0 - light);
  gl_Position = uViewProj * w;
}
)";

// Each pattern yields k, which blends the first colour (0) into the second (1), and shade, which
// darkens the result before light. On the checker, t = (1.2, 0.5) gives floors 1 + 0, so k = 1.
// The road measures across in unscaled metres, so its lines keep their width whatever the tile:
// with a half width of 4, the edge line lies from 3.45 to 3.7. The fade starts once a pixel spans
// about 0.17 of a pattern unit and is complete at about 0.83. Fog comes last, over lit and
// shadowed faces alike, and leaves alpha as it was.
inline constexpr const char* kMeshFragment = R"(
in vec4 vUv;
in vec3 vView;
in vec3 vShadow;
flat in vec4 vColor;
flat in vec4 vColor2;
flat in vec3 vAmbient;
flat in vec3 vSun;
flat in vec2 vFace;
uniform vec3 uFogColor;
uniform float uFogScale;  // density squared, in powers of two
uniform sampler2DShadow uShadowMap;
uniform sampler2D uNoise;
out vec4 fragColor;

// Smooth value noise from a tiling texture (cheaper than hashing in the shader under llvmpipe).
float noise(vec2 p) { return texture(uNoise, p * (1.0 / 64.0)).r; }
float hash(vec2 p) { return texture(uNoise, (floor(p) + 0.5) * (1.0 / 64.0) + vec2(0.37, 0.61)).r; }

void main() {
  vec2 t = vUv.xy;
  vec2 uv = vUv.zw;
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
    float halfWidth = vFace.y;
    float across = abs(uv.x);
    float edge = step(halfWidth - 0.55, across) * step(across, halfWidth - 0.3);
    float centre = step(across, 0.12) * step(0.5, fract(t.y));
    k = max(edge, centre) * vFace.x;
  } else if (pattern == 4) {  // brick
    float row = floor(t.y);
    vec2 f = vec2(fract(t.x * 0.5 + 0.5 * mod(row, 2.0)), fract(t.y));
    k = (f.x < 0.05 || f.y < 0.1) ? 1.0 : 0.0;
    shade = 0.9 + 0.1 * hash(vec2(floor(t.x * 0.5 + 0.5 * mod(row, 2.0)), row));
  } else if (pattern == 5) {  // windows on the walls, plain roof
    vec2 f = fract(t);
    k = (f.x > 0.2 && f.x < 0.8 && f.y > 0.3 && f.y < 0.8) ? 1.0 - vFace.x : 0.0;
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
  // Outside the map the lookup compares against its border, which is never in shadow.
  float lit = texture(uShadowMap, vShadow);
  vec3 colour = base.rgb * (shade * (vAmbient + vSun * lit));
  colour = mix(uFogColor, colour, exp2(-dot(vView, vView) * uFogScale));
  fragColor = vec4(colour, base.a);
}
)";

// Attribute locations 0 and 2 to 5 match kMeshVertex, so the same vertex and instance layout can
// feed both; renumbering them in one place alone would break that. Location 1 is skipped because
// depth needs no normal. iM0 to iM3 are the columns of the world matrix, the last one holding the
// translation. The brackets apply it to the point first, which takes two matrix-vector products
// instead of a full matrix product per vertex. No bias is added here: kMeshVertex subtracts it at
// lookup, from 0.0015 on faces towards the sun to 0.0035 on those turned away.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// Empty on purpose: the rasteriser writes depth from gl_Position without any help from the
// fragment stage. No colour or alpha is read, so a translucent mesh drawn with this leaves the
// same depth as a solid one.
inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// The sky: a grid over the screen at the far plane, its colour worked out at the grid's corners
// from each one's view ray (the gradient changes slowly enough that the pixels between only
// blend).
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGroundHaze;
out vec3 vColour;
const int kColumns = SKY_COLUMNS;
const int kRows = SKY_ROWS;
void main() {
  int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
  // Two triangles a cell: corners (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
  int cx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
  int cy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
  vec2 ndc = vec2(float(cell % kColumns + cx) / float(kColumns), float(cell / kColumns + cy) / float(kRows));
  ndc = ndc * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uEye);
  vec3 c;
  if (dir.y >= 0.0)
    c = mix(uHorizon, uZenith, pow(dir.y, 0.6));
  else
    c = mix(uHorizon, uGroundHaze, clamp(-dir.y * 6.0, 0.0, 1.0));
  float sun = max(dot(dir, -uSunDir), 0.0);
  c += vec3(1.0, 0.9, 0.7) * (pow(sun, 12.0) * 0.12);
  vColour = c;
  gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

// vColour must stay smooth, since a flat input would show each grid triangle in a single colour.
// kSkyVertex needs no attributes, but the draw must ask for 6 * SKY_COLUMNS * SKY_ROWS vertices.
// On an 8 by 4 grid, vertex 55 is corner 1 of cell 9, which lands at column 2, row 1, or (-0.5,
// -0.5) on screen. Its z equals its w, so depth comes out at the far limit: against a buffer
// cleared to 1, a strict less-than test would reject the sky.
inline constexpr const char* kSkyFragment = R"(
in vec3 vColour;
out vec4 fragColor;
void main() { fragColor = vec4(vColour, 1.0); }
)";

// Billboards and glyphs: world-space corners made on the CPU. Kind 0 is a soft round particle,
// kind 1 a glyph from the text's distance-field atlas, kind 2 the outlined box of a character no
// font has.
inline constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogScale;
out vec2 vUv;
out vec4 vColor;
flat out float vKind;
void main() {
  vUv = aUv;
  vec3 d = aPos - uEye;
  // Particles and labels are small: their fog is the same across each.
  vColor = vec4(mix(uFogColor, aColor.rgb, exp2(-dot(d, d) * uFogScale)), aColor.a);
  vKind = aKind;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Kinds arrive as floats, so they are told apart at 0.5 and 1.5 rather than by equality. A
// particle is solid out to about 0.23 of its radius, then falls to nothing at the rim, which
// leaves the quad's corners empty. For a glyph, 0.5 in the atlas is the outline, and the floor on
// w keeps smoothstep's two edges apart where the distance is constant. A box 20 pixels high gets a
// line of 0.09 * 20 = 1.8 pixels; below about 17 pixels the minimum of 1.5 takes over. The discard
// stops nearly invisible pixels from writing depth when depth writes are on.
inline constexpr const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in float vKind;
uniform sampler2D uFont;
out vec4 fragColor;
void main() {
  float a;
  if (vKind < 0.5) {
    float r = length(vUv * 2.0 - 1.0);
    a = clamp(1.3 * (1.0 - r), 0.0, 1.0);
  } else if (vKind < 1.5) {
    float d = texture(uFont, vUv).r;
    float w = max(fwidth(d) * 0.7, 1e-4);
    a = smoothstep(0.5 - w, 0.5 + w, d);
  } else {
    vec2 perPixel = max(fwidth(vUv), vec2(1e-4));
    vec2 edge = min(vUv, 1.0 - vUv) / perPixel;  // pixels from the sides
    float line = max(1.5, 0.09 / perPixel.y);     // as thick as a stroke of the letters
    a = clamp(line + 0.5 - min(edge.x, edge.y), 0.0, 1.0);
  }
  fragColor = vec4(vColor.rgb, vColor.a * a);
  if (fragColor.a < 0.01) discard;
}
)";

}  // namespace mr::render::shaders
