#include "platform/render/screen_layer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/render/gl.h"
#include "platform/screen/draw_list.h"

namespace mr::render {

namespace {

// What is the same across a shape (its colours, size, corners, clip) goes to the pixels flat:
// under llvmpipe every smooth value costs at every pixel.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aFill;
layout(location = 5) in vec4 aFill2;
layout(location = 6) in vec4 aLine;
layout(location = 7) in vec4 aParams;
layout(location = 8) in vec4 aClip;
layout(location = 9) in vec4 aCut;
uniform vec2 uScreen;
out vec2 vPos, vLocal, vUv;
flat out vec2 vHalf;
flat out vec4 vFill, vFill2, vLine, vParams, vClip, vCut;
void main() {
  vPos = aPos; vLocal = aLocal; vHalf = aHalf; vUv = aUv;
  vFill = aFill; vFill2 = aFill2; vLine = aLine; vParams = aParams; vClip = aClip; vCut = aCut;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Built three times, for glyphs (KIND 1), for shapes' edges (KIND 0) and for the insides of
// shapes (KIND 2, only their colour): llvmpipe runs both sides of an if for every pixel, so one
// program for all would sample the atlas under every panel and work out every panel's distances
// where nothing but its colour shows.
// params: kind (0 shape, 1 glyph), corner radius (negative: a circle of that radius), outline
// width, blur (a soft shadow). Distances are in the shape's own units; fwidth turns them into
// pixels, so the edge is one pixel wide at every size.
constexpr const char* kFragment = R"(
in vec2 vPos, vLocal, vUv;
flat in vec2 vHalf;
flat in vec4 vFill, vFill2, vLine, vParams, vClip, vCut;
uniform sampler2D uAtlas;
out vec4 outColour;
float roundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
  if (vPos.x < vClip.x || vPos.y < vClip.y || vPos.x > vClip.z || vPos.y > vClip.w) discard;
#if KIND == 2
  vec2 f = (vLocal + vHalf) / max(2.0 * vHalf, vec2(1e-4));
  outColour = mix(vFill, vFill2, clamp(1.0 - f.y, 0.0, 1.0));
#elif KIND == 1
  float d = texture(uAtlas, vUv).r;
  float w = max(fwidth(d) * 0.7, 1e-4);
  float a = smoothstep(0.5 - w, 0.5 + w, d);
  outColour = vec4(vFill.rgb, vFill.a * a);
  if (outColour.a <= 0.002) discard;
#else
  vec2 f = (vLocal + vHalf) / max(2.0 * vHalf, vec2(1e-4));
  bool cut = vCut.x > 0.0 || vCut.y < 1.0 || vCut.z > 0.0 || vCut.w < 1.0;
  if (cut && (f.x < vCut.x || f.x > vCut.y || f.y < vCut.z || f.y > vCut.w)) discard;
  float r = vParams.y;
  float d = r < 0.0 ? length(vLocal) + r : roundBox(vLocal, vHalf, r);
  float aa = max(fwidth(d), 1e-4);
  float soft = vParams.w;
  float cover = soft > 0.0 ? 1.0 - smoothstep(-soft, soft, d) : clamp(0.5 - d / aa, 0.0, 1.0);
  vec4 fill = mix(vFill, vFill2, clamp(1.0 - f.y, 0.0, 1.0));
  vec4 colour = fill;
  if (vParams.z > 0.0) {
    float inner = clamp(0.5 - (d + vParams.z) / aa, 0.0, 1.0);
    colour = mix(vLine, fill, inner);
  }
  outColour = vec4(colour.rgb, colour.a * cover);
  if (outColour.a <= 0.002) discard;
#endif
}
)";

}  // namespace

struct ScreenLayer::Impl {
  screen::TextAtlas atlas;
  std::unique_ptr<screen::ScreenBuilder> builder;
  screen::DrawList list;
  GLuint programs[3] = {};  // shapes' edges, glyphs, shapes' insides
  GLint screenUniforms[3] = {-1, -1, -1};
  std::vector<screen::ScreenVertex> split;  // the list with big shapes cut into inside and edges
  GLuint vao = 0, vbo = 0, texture = 0;
  bool ready = false;
};

ScreenLayer::ScreenLayer() : impl_(std::make_unique<Impl>()) {}

ScreenLayer::~ScreenLayer() {
  if (impl_->ready) {
    for (GLuint p : impl_->programs) glDeleteProgram(p);
    glDeleteVertexArrays(1, &impl_->vao);
    glDeleteBuffers(1, &impl_->vbo);
    glDeleteTextures(1, &impl_->texture);
  }
}

bool ScreenLayer::init(const std::filesystem::path& spriteTable, std::ostream& err, std::string& error) {
  screen::SpriteTable sprites;
  if (!sprites.load(spriteTable.string(), error)) return false;
  if (!impl_->atlas.load(screen::TextAtlas::defaultRegular(), screen::TextAtlas::defaultBold(),
                         screen::TextAtlas::defaultIcons(), error))
    return false;
  for (int kind = 0; kind < 3; ++kind) {
    impl_->programs[kind] =
        buildProgram(kVertex, kFragment, "#define KIND " + std::to_string(kind) + "\n", error);
    if (!impl_->programs[kind]) return false;
    impl_->screenUniforms[kind] = glGetUniformLocation(impl_->programs[kind], "uScreen");
  }
  impl_->builder = std::make_unique<screen::ScreenBuilder>(std::move(sprites), impl_->atlas, err);

  glGenVertexArrays(1, &impl_->vao);
  glGenBuffers(1, &impl_->vbo);
  glBindVertexArray(impl_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, impl_->vbo);
  struct Attribute {
    int size;
    std::size_t offset;
  };
  using V = screen::ScreenVertex;
  const Attribute attributes[] = {{2, offsetof(V, x)},    {2, offsetof(V, lx)},   {2, offsetof(V, hx)},
                                  {2, offsetof(V, u)},    {4, offsetof(V, fill)}, {4, offsetof(V, fill2)},
                                  {4, offsetof(V, line)}, {4, offsetof(V, kind)}, {4, offsetof(V, clip)},
                                  {4, offsetof(V, cut)}};
  for (GLuint i = 0; i < 10; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(V),
                          reinterpret_cast<void*>(attributes[i].offset));
  }
  glBindVertexArray(0);

  glGenTextures(1, &impl_->texture);
  glBindTexture(GL_TEXTURE_2D, impl_->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, screen::TextAtlas::kSize, screen::TextAtlas::kSize, 0, GL_RED,
               GL_UNSIGNED_BYTE, impl_->atlas.bitmap().data());
  impl_->atlas.clearDirty();
  impl_->ready = true;
  return true;
}

screen::TextAtlas& ScreenLayer::textAtlas() {
  return impl_->atlas;
}

std::uint32_t ScreenLayer::textTexture() {
  Impl& m = *impl_;
  if (m.ready && m.atlas.dirty()) {
    glBindTexture(GL_TEXTURE_2D, m.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screen::TextAtlas::kSize, screen::TextAtlas::kSize, GL_RED,
                    GL_UNSIGNED_BYTE, m.atlas.bitmap().data());
    m.atlas.clearDirty();
  }
  return m.texture;
}

void ScreenLayer::warm(int width, int height) {
  Impl& m = *impl_;
  if (!m.ready) return;
  // The letters, digits and signs of both faces, baked now rather than while the first screens
  // show (each costs its distance field on the CPU).
  for (screen::FontFace face : {screen::FontFace::Regular, screen::FontFace::Bold})
    for (char32_t c = U' '; c <= U'~'; ++c) m.atlas.glyph(face, c);
  m.list.clear();
  screen::ShapeStyle style;
  const Box clip{0, 0, static_cast<float>(width), static_cast<float>(height)};
  m.list.shape(Affine2{}, {0, 0, 2, 2}, style, clip);
  m.list.shape(Affine2{}, {0, 0, 200, 200}, style, clip);  // big enough to have an inside
  m.list.glyph(Affine2{}, {2, 0, 4, 2}, m.atlas.glyph(screen::FontFace::Regular, U'A'), style.fill, clip);
  submit(width, height);
}

void ScreenLayer::draw(const World& world, const ScreenContext& context) {
  Impl& m = *impl_;
  if (!m.ready || context.width <= 0 || context.height <= 0) return;
  m.builder->build(world, context.width, context.height, m.list);
  submit(context.width, context.height);
}

namespace {

constexpr float kInside = 2;  // the kind of a shape's inside, drawn by the third program

// Appends the quad of local box [x0, x1] x [y0, y1] of the shape whose six vertices start at
// `q`, placed on screen as the shape is.
void appendPart(const screen::ScreenVertex* q, float x0, float y0, float x1, float y1, float kind,
                std::vector<screen::ScreenVertex>& out) {
  // The shape's quad runs corner 0 (its local minimum), 1 (x maximum) and 5 (y maximum).
  const screen::ScreenVertex &a = q[0], &b = q[1], &c = q[5];
  const float sx = (b.lx - a.lx), sy = (c.ly - a.ly);
  auto corner = [&](float lx, float ly) {
    screen::ScreenVertex v = a;
    const float u = (lx - a.lx) / sx, w = (ly - a.ly) / sy;
    v.x = a.x + u * (b.x - a.x) + w * (c.x - a.x);
    v.y = a.y + u * (b.y - a.y) + w * (c.y - a.y);
    v.lx = lx;
    v.ly = ly;
    v.kind = kind;
    return v;
  };
  const screen::ScreenVertex v[4] = {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
  for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(v[i]);
}

// The draw list with every big rounded rectangle cut in two kinds of piece: its inside, where
// only its colour shows, and the band along its edge where the distances decide (corners,
// outline, soft shadow, the one-pixel blend). The pieces keep the shape's own units, so each
// pixel comes out as the whole shape would have made it.
void splitShapes(const std::vector<screen::ScreenVertex>& in, std::vector<screen::ScreenVertex>& out) {
  out.clear();
  out.reserve(in.size() * 2);
  for (std::size_t i = 0; i + 6 <= in.size(); i += 6) {
    const screen::ScreenVertex* q = &in[i];
    const screen::ScreenVertex& s = q[0];
    const bool cut = s.cut[0] > 0 || s.cut[1] < 1 || s.cut[2] > 0 || s.cut[3] < 1;
    const float sx = q[1].lx - s.lx, sy = q[5].ly - s.ly;
    // Local units a pixel, along the shape's x.
    const float pixels = std::hypot(q[1].x - s.x, q[1].y - s.y);
    if (s.kind != 0 || cut || s.radius < 0 || sx <= 0 || sy <= 0 || pixels <= 0) {
      out.insert(out.end(), q, q + 6);
      continue;
    }
    const float unit = sx / pixels;
    const float inset = s.radius + s.lineWidth + s.soft + 2 * unit;
    const float x0 = -s.hx + inset, x1 = s.hx - inset, y0 = -s.hy + inset, y1 = s.hy - inset;
    // Only worth it for shapes of some size: a small button costs little either way.
    if ((x1 - x0) * (y1 - y0) < 4096 * unit * unit) {
      out.insert(out.end(), q, q + 6);
      continue;
    }
    const float ex0 = s.lx, ey0 = s.ly, ex1 = q[1].lx, ey1 = q[5].ly;  // the whole quad
    appendPart(q, x0, y0, x1, y1, kInside, out);
    appendPart(q, ex0, ey0, ex1, y0, 0, out);
    appendPart(q, ex0, y1, ex1, ey1, 0, out);
    appendPart(q, ex0, y0, x0, y1, 0, out);
    appendPart(q, x1, y0, ex1, y1, 0, out);
  }
}

}  // namespace

void ScreenLayer::submit(int width, int height) {
  Impl& m = *impl_;
  if (m.list.vertices().empty()) return;
  textTexture();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (int kind = 0; kind < 3; ++kind) {
    glUseProgram(m.programs[kind]);
    glUniform2f(m.screenUniforms[kind], static_cast<float>(width), static_cast<float>(height));
    glUniform1i(glGetUniformLocation(m.programs[kind], "uAtlas"), 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m.texture);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  splitShapes(m.list.vertices(), m.split);
  const auto& v = m.split;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(screen::ScreenVertex)), v.data(),
               GL_STREAM_DRAW);
  // In runs of one kind, in the list's order (later ones blend over earlier ones).
  std::size_t start = 0;
  while (start < v.size()) {
    const float kind = v[start].kind;
    std::size_t end = start + 1;
    while (end < v.size() && v[end].kind == kind) ++end;
    glUseProgram(m.programs[std::clamp(static_cast<int>(kind), 0, 2)]);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start), static_cast<GLsizei>(end - start));
    start = end;
  }
  glBindVertexArray(0);
}

std::size_t ScreenLayer::quads() const {
  return impl_->list.quads();
}

}  // namespace mr::render
