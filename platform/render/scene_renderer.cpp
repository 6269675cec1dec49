#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <typeinfo>
#include <vector>

#include "platform/anim/camera.h"
#include "platform/anim/particles.h"
#include "platform/anim/renderer.h"
#include "platform/engine/world.h"
#include "platform/render/font_atlas.h"
#include "platform/render/gl.h"
#include "platform/render/materials.h"
#include "platform/render/meshes.h"
#include "platform/render/render.h"
#include "platform/render/screen_layer.h"
#include "platform/render/shaders.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace mr {

using render::Mat4;
using render::Shape;

namespace {

constexpr int kShapes = static_cast<int>(Shape::Count);
// Past this the fog has taken everything.
constexpr float kFogEnd = 650;
// An object whose radius over its distance is below 1 / this is under a pixel across at 720p.
constexpr float kPixelsPerRadian = 600;

// The light and the air: a warm afternoon sun, a blue sky, a hazy horizon.
struct Environment {
  Vec3 sunDir = normalized(Vec3{0.45f, -0.75f, 0.5f});  // the way the light travels
  Vec3 sunColor{0.92f, 0.87f, 0.78f};
  Vec3 skyAmbient{0.50f, 0.57f, 0.68f};
  Vec3 groundAmbient{0.36f, 0.33f, 0.28f};
  Vec3 zenith{0.22f, 0.45f, 0.82f};
  Vec3 horizon{0.72f, 0.83f, 0.93f};
  Vec3 groundHaze{0.60f, 0.66f, 0.62f};
  float fogDensity = 1.0f / 380.0f;
};

struct Instance {
  float model[16];
  float color[4];
  float color2[4];
  float params[4];  // pattern, tile, offset x, offset y
};

struct QuadVertex {
  float pos[3];
  float uv[2];
  float color[4];
  float kind;
};

struct Batch {
  Shape shape;
  int pattern;  // picks the mesh program
  const MaterialLook* look;
  Instance instance;
  float distance;  // to the eye, for sorting the see-through ones
  Vec3 centre;
  float radius;
};

struct Frustum {
  std::array<std::array<float, 4>, 6> planes{};
  static Frustum of(const Mat4& vp) {
    Frustum f;
    auto row = [&](int r) {
      return std::array<float, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)};
    };
    auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    for (int i = 0; i < 4; ++i) {
      f.planes[0][i] = r3[i] + r0[i];
      f.planes[1][i] = r3[i] - r0[i];
      f.planes[2][i] = r3[i] + r1[i];
      f.planes[3][i] = r3[i] - r1[i];
      f.planes[4][i] = r3[i] + r2[i];
      f.planes[5][i] = r3[i] - r2[i];
    }
    for (auto& p : f.planes) {
      float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (len > 0)
        for (float& x : p) x /= len;
    }
    return f;
  }
  bool sees(const Vec3& c, float radius) const {
    for (const auto& p : planes)
      if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
  }
};

float hash01(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

}  // namespace

struct SceneRenderer::Impl {
  std::ostream& err;
  MaterialTable materials;
  render::FontAtlas font;
  render::ScreenLayer screen;
  RenderSettings settings;
  RenderStats stats;
  Environment env;
  std::set<std::string> reported;

  static constexpr int kPatterns = static_cast<int>(Pattern::Noise) + 1;
  GLuint meshPrograms[kPatterns] = {};
  GLuint depthProgram = 0, skyProgram = 0, quadProgram = 0;
  GLuint meshVao[kShapes] = {}, meshVbo[kShapes] = {};
  GLsizei meshCount[kShapes] = {};
  GLuint instanceVbo = 0;
  GLuint skyVao = 0;
  GLuint quadVao = 0, quadVbo = 0;
  GLuint fontTexture = 0;
  GLuint noiseTexture = 0;
  GLuint shadowFbo = 0, shadowTexture = 0;
  int shadowSize = 0;

  std::vector<Batch> batches;
  std::vector<Instance> upload;
  std::vector<QuadVertex> quads;
  std::vector<render::GlyphQuad> glyphs;

  explicit Impl(std::ostream& e) : err(e) {}
  ~Impl() {
    GLuint programs[] = {depthProgram, skyProgram, quadProgram};
    for (GLuint p : programs)
      if (p) glDeleteProgram(p);
    for (GLuint p : meshPrograms)
      if (p) glDeleteProgram(p);
    glDeleteVertexArrays(kShapes, meshVao);
    glDeleteBuffers(kShapes, meshVbo);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteBuffers(1, &quadVbo);
    glDeleteTextures(1, &fontTexture);
    glDeleteTextures(1, &noiseTexture);
    glDeleteTextures(1, &shadowTexture);
    glDeleteFramebuffers(1, &shadowFbo);
  }

  bool init(const std::filesystem::path& table, std::string& error) {
    if (!materials.load(table, error)) return false;
    if (!font.load(render::FontAtlas::defaultFont(), 48, error)) return false;
    if (!screen.init(table.parent_path() / "ui" / "sprites.json", err, error)) return false;
    for (int p = 0; p < kPatterns; ++p) {
      std::string fragment = render::shaders::kMeshFragment;
      fragment.insert(fragment.find('\n') + 1, "#define PATTERN " + std::to_string(p) + "\n");
      if (!(meshPrograms[p] = render::buildProgram(render::shaders::kMeshVertex, fragment.c_str(), error)))
        return false;
    }
    if (!(depthProgram =
              render::buildProgram(render::shaders::kDepthVertex, render::shaders::kDepthFragment, error)))
      return false;
    if (!(skyProgram =
              render::buildProgram(render::shaders::kSkyVertex, render::shaders::kSkyFragment, error)))
      return false;
    if (!(quadProgram =
              render::buildProgram(render::shaders::kQuadVertex, render::shaders::kQuadFragment, error)))
      return false;

    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(kShapes, meshVao);
    glGenBuffers(kShapes, meshVbo);
    for (int s = 0; s < kShapes; ++s) {
      std::vector<render::Vertex> v = render::shapeMesh(static_cast<Shape>(s));
      meshCount[s] = static_cast<GLsizei>(v.size());
      glBindVertexArray(meshVao[s]);
      glBindBuffer(GL_ARRAY_BUFFER, meshVbo[s]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(render::Vertex)), v.data(),
                   GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(render::Vertex), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(render::Vertex),
                            reinterpret_cast<void*>(offsetof(render::Vertex, normal)));
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      for (int i = 0; i < 7; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(i * 16)));
        glVertexAttribDivisor(2 + i, 1);
      }
    }
    glGenVertexArrays(1, &skyVao);
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, kind)));
    glBindVertexArray(0);

    makeNoise();
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, render::FontAtlas::kSize, render::FontAtlas::kSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.bitmap().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
  }

  // 256 x 256 texels of value noise repeating every 64 (a lattice of random values, smoothly
  // blended), tiling seamlessly; the patterns read it where they need grain.
  void makeNoise() {
    constexpr int kSize = 256, kCell = 4, kLattice = kSize / kCell;
    std::vector<float> lattice(kLattice * kLattice);
    for (int i = 0; i < kLattice * kLattice; ++i)
      lattice[i] = hash01(static_cast<std::uint32_t>(i) * 747796405U + 1);
    std::vector<std::uint8_t> texels(kSize * kSize);
    auto at = [&](int x, int y) { return lattice[(y % kLattice) * kLattice + (x % kLattice)]; };
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        float fx = static_cast<float>(x % kCell) / kCell, fy = static_cast<float>(y % kCell) / kCell;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        int cx = x / kCell, cy = y / kCell;
        float v = (at(cx, cy) * (1 - fx) + at(cx + 1, cy) * fx) * (1 - fy) +
                  (at(cx, cy + 1) * (1 - fx) + at(cx + 1, cy + 1) * fx) * fy;
        texels[y * kSize + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
      }
    glGenTextures(1, &noiseTexture);
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  void ensureShadowMap() {
    if (shadowSize == settings.shadowMapSize && shadowFbo) return;
    if (!shadowTexture) glGenTextures(1, &shadowTexture);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    shadowSize = settings.shadowMapSize;
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  void reportOnce(const GameObject& o, const std::string& what) {
    std::string key = o.path() + ": " + what;
    if (reported.insert(key).second) err << "milkrun: draw: " << key << "; drawn magenta\n";
  }

  // ---------------------------------------------------------------- gathering the world

  struct View {
    Mat4 viewProj;
    Vec3 eye, forward, right, up;
    Frustum frustum;
    float farClip = 1000;
  };

  void addMesh(const GameObject& o, const Mat4& world, Renderer& r, Shape shape, bool shapeKnown,
               const View& view) {
    float scaleMax = std::max({length(world.column(0)), length(world.column(1)), length(world.column(2))});
    Vec3 centre = world.column(3);
    float radius = render::shapeRadius(shape) * scaleMax;
    Batch b;
    b.shape = shape;
    b.centre = centre;
    b.radius = radius;
    const std::vector<Material>& mats = r.materialsView();
    const Material* m = mats.empty() ? nullptr : &mats.front();
    const MaterialLook* look = nullptr;
    if (!shapeKnown) {
      look = &MaterialTable::fallback();
    } else if (!m || m->name.empty()) {
      look = materials.find("Default");
    } else {
      look = materials.find(m->name);
      if (!look) reportOnce(o, "no material \"" + m->name + "\" in the material table");
    }
    if (!look) look = &MaterialTable::fallback();
    b.look = look;
    // A colour of the renderer's own (the scene's, or one the game set) takes the table colour's
    // place; the pattern's second colour keeps its shade relative to the first.
    const Color own = m ? m->color : Color{};
    const bool hasOwn = !look->unknown && !(own.r == 1 && own.g == 1 && own.b == 1);
    Vec2 offset = m ? m->mainTextureOffset : Vec2{};
    std::copy(std::begin(world.m), std::end(world.m), b.instance.model);
    const Color& t1 = look->color;
    const Color& t2 = look->color2;
    auto shade = [&](float mine, float first, float second) {
      return hasOwn ? std::min(1.0f, mine * second / std::max(first, 0.02f)) : second;
    };
    float c1v[4] = {hasOwn ? own.r : t1.r, hasOwn ? own.g : t1.g, hasOwn ? own.b : t1.b, t1.a * own.a};
    float c2v[4] = {shade(own.r, t1.r, t2.r), shade(own.g, t1.g, t2.g), shade(own.b, t1.b, t2.b),
                    t2.a * own.a};
    std::copy(c1v, c1v + 4, b.instance.color);
    std::copy(c2v, c2v + 4, b.instance.color2);
    b.pattern = static_cast<int>(look->pattern);
    b.instance.params[0] = static_cast<float>(look->pattern);
    b.instance.params[1] = look->tile;
    b.instance.params[2] = offset.x;
    b.instance.params[3] = offset.y;
    b.distance = length(centre - view.eye);
    batches.push_back(b);
  }

  void addParticles(const GameObject& o, const ParticleSystem& p, const View& view) {
    if (!p.isPlaying() || p.rate <= 0 || p.lifetime <= 0) return;
    const double t = p.elapsed();
    const Vec3 origin = o.position();
    if (!view.frustum.sees(origin, p.speed * p.lifetime + p.size + 2)) return;
    double first = std::floor(std::max(0.0, t - p.lifetime) * p.rate);
    double last = std::floor(t * p.rate);
    if (!p.loop) last = std::min(last, std::floor(static_cast<double>(p.duration) * p.rate));
    first = std::max(first, last - 400);  // a bound on one system
    const std::uint32_t seed = static_cast<std::uint32_t>(std::hash<std::string>{}(o.name()));
    for (double i = first; i <= last; ++i) {
      double born = i / p.rate;
      float age = static_cast<float>(t - born);
      if (age < 0 || age > p.lifetime) continue;
      std::uint32_t k = seed ^ (static_cast<std::uint32_t>(i) * 2654435761U);
      float a = hash01(k) * 6.2831853f, u = hash01(k + 1), jitter = 0.7f + 0.6f * hash01(k + 2);
      float tilt = std::clamp(p.spread, 0.0f, 1.0f) * u * 3.14159265f;
      Vec3 dir{std::sin(tilt) * std::cos(a), std::cos(tilt), std::sin(tilt) * std::sin(a)};
      Vec3 pos = origin + dir * (p.speed * jitter * age) + Vec3{0, -0.5f * p.gravity * age * age, 0};
      float life = age / p.lifetime;
      float size = p.size * (0.6f + 0.8f * life);
      Color c = p.color;
      c.a *= 1.0f - life;
      pushBillboard(pos, size, c, view);
      ++stats.particles;
    }
  }

  void pushBillboard(const Vec3& pos, float size, const Color& c, const View& view) {
    Vec3 r = view.right * (size * 0.5f), u = view.up * (size * 0.5f);
    Vec3 corners[4] = {pos - r - u, pos + r - u, pos + r + u, pos - r + u};
    float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int idx : {0, 1, 2, 0, 2, 3})
      quads.push_back({{corners[idx].x, corners[idx].y, corners[idx].z},
                       {uvs[idx][0], uvs[idx][1]},
                       {c.r, c.g, c.b, c.a},
                       0});
  }

  // A label in its object's x-y plane, centred on the object, one metre a line at scale 1, facing
  // the way its object faces: it reads from in front, looking back along the object's forward axis
  // (so the text runs towards the object's -x).
  void addText(const Mat4& world, const std::string& text, const Color& c) {
    if (text.empty()) return;
    glyphs.clear();
    float width = font.layout(text, glyphs);
    const float px = 1.0f / font.pixelHeight();
    const float midY = font.ascent() * 0.35f;
    for (const render::GlyphQuad& g : glyphs) {
      float x0 = (width / 2 - g.x0) * px, x1 = (width / 2 - g.x1) * px;
      float y0 = -(g.y0 + midY) * px, y1 = -(g.y1 + midY) * px;
      Vec3 p[4] = {world.point({x0, y0, 0}), world.point({x1, y0, 0}), world.point({x1, y1, 0}),
                   world.point({x0, y1, 0})};
      float uv[4][2] = {{g.s0, g.t0}, {g.s1, g.t0}, {g.s1, g.t1}, {g.s0, g.t1}};
      for (int idx : {0, 1, 2, 0, 2, 3})
        quads.push_back({{p[idx].x, p[idx].y, p[idx].z}, {uv[idx][0], uv[idx][1]}, {c.r, c.g, c.b, c.a}, 1});
      ++stats.glyphs;
    }
  }

  void gather(const GameObject& o, const Mat4& parent, bool inCanvas, const View& view) {
    if (!o.activeInHierarchy()) return;
    const Vec3& s = o.localScale();
    if (s.x == 0 || s.y == 0 || s.z == 0) return;  // collapsed: nothing of it or below it shows
    Mat4 world = parent * Mat4::trs(o.localPosition(), o.localRotation(), s);
    bool canvas = inCanvas;
    for (const auto& c : o.components()) {
      Component* comp = c.get();
      if (typeid(*comp) == typeid(Canvas)) canvas = true;
    }
    for (const auto& c : o.components()) {
      Component* comp = c.get();
      if (!comp->enabled()) continue;
      if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
        addMesh(o, world, *mr, static_cast<Shape>(mr->shape), true, view);
      } else if (auto* sk = dynamic_cast<SkinnedMeshRenderer*>(comp)) {
        // Skinned meshes stand as the shape nearest their build; people are capsules.
        bool known = sk->mesh == "Spectator" || sk->mesh == "Person" || sk->mesh == "Driver";
        if (!known) reportOnce(o, "no skinned mesh \"" + sk->mesh + "\"");
        addMesh(o, world * Mat4::trs({0, 0.9f, 0}, Quat::identity(), {0.5f, 0.9f, 0.5f}), *sk, Shape::Capsule,
                known, view);
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
        addParticles(o, *ps, view);
      } else if (!canvas) {
        if (auto* tm = dynamic_cast<TextMesh*>(comp))
          addText(world, tm->text, tm->color);
        else if (auto* tl = dynamic_cast<TextLabel*>(comp))
          addText(world, tl->text, tl->color);
      }
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
      if (const GameObject* child = o.child(i)) gather(*child, world, canvas, view);
  }

  // ---------------------------------------------------------------- drawing

  // Uploads the instances of `list` and draws them in runs of one shape.
  void drawBatches(const std::vector<const Batch*>& list, bool depthOnly) {
    if (list.empty()) return;
    upload.clear();
    upload.reserve(list.size());
    for (const Batch* b : list) upload.push_back(b->instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload.size() * sizeof(Instance)), upload.data(),
                 GL_STREAM_DRAW);
    std::size_t start = 0;
    int program = -1;
    while (start < list.size()) {
      std::size_t end = start + 1;
      while (end < list.size() && list[end]->shape == list[start]->shape &&
             (depthOnly || list[end]->pattern == list[start]->pattern))
        ++end;
      int s = static_cast<int>(list[start]->shape);
      if (!depthOnly && list[start]->pattern != program) {
        program = list[start]->pattern;
        glUseProgram(meshPrograms[program]);
      }
      glBindVertexArray(meshVao[s]);
      // The instance attributes start at this run's first instance.
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      for (int i = 0; i < 7; ++i)
        glVertexAttribPointer(
            2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(start * sizeof(Instance) + i * 16)));
      glDrawArraysInstanced(GL_TRIANGLES, 0, meshCount[s], static_cast<GLsizei>(end - start));
      ++stats.drawCalls;
      start = end;
    }
  }

  void uniformMat(GLuint program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m);
  }
  void uniformVec(GLuint program, const char* name, const Vec3& v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
  }

  void draw(const World& world, int width, int height) {
    stats = {};
    batches.clear();
    quads.clear();
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));

    // The view: the topmost camera that draws the world, else a plain look at the horizon.
    View view;
    Camera* cam = nullptr;
    for (Camera* c : camerasOn(world))
      if (c->drawsWorld) cam = c;
    Mat4 proj;
    if (cam) {
      const GameObject& o = cam->object();
      Quat q = o.rotation();
      view.eye = o.position();
      view.forward = q * Vec3::forward();
      view.right = q * Vec3::right();
      view.up = q * Vec3::up();
      float nearClip = std::max(cam->nearClip, 0.01f);
      float farClip = std::max(cam->farClip, nearClip + 0.1f);
      float fov = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
      view.farClip = farClip;
      proj = cam->orthographic
                 ? Mat4::ortho(cam->orthographicSize * aspect, cam->orthographicSize, nearClip, farClip)
                 : Mat4::perspective(fov, aspect, nearClip, farClip);
    } else {
      view.eye = {0, 1.6f, 0};
      view.forward = Vec3::forward();
      view.right = Vec3::right();
      view.up = Vec3::up();
      proj = Mat4::perspective(60, aspect, 0.3f, 1000);
    }
    const Mat4 viewM = Mat4::view(view.eye, view.right, view.up, view.forward);
    view.viewProj = proj * viewM;
    view.frustum = Frustum::of(view.viewProj);

    if (cam)
      for (const GameObject* root : world.roots()) gather(*root, Mat4{}, false, view);

    glViewport(0, 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(env.horizon.x, env.horizon.y, env.horizon.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The sky fills what the world leaves: drawn after the opaque meshes, at the far plane, so
    // only the pixels nothing covers are shaded.
    auto drawSky = [&] {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glDisable(GL_BLEND);
      glUseProgram(skyProgram);
      uniformMat(skyProgram, "uInvViewProj", view.viewProj.inverse());
      uniformVec(skyProgram, "uEye", view.eye);
      uniformVec(skyProgram, "uSunDir", env.sunDir);
      uniformVec(skyProgram, "uZenith", env.zenith);
      uniformVec(skyProgram, "uHorizon", env.horizon);
      uniformVec(skyProgram, "uGroundHaze", env.groundHaze);
      glBindVertexArray(skyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthFunc(GL_LESS);
    };

    // What can be seen: in the view, nearer than the fog's end, and not under a pixel across.
    const float fogEnd = std::min(view.farClip, kFogEnd);
    auto seen = [&](const Batch& b) {
      float near = b.distance - b.radius;
      return near < fogEnd && b.radius * kPixelsPerRadian > near && view.frustum.sees(b.centre, b.radius);
    };
    // Opaque ones by shape (one draw each) and near to far within a shape, so the depth test
    // spares the hidden pixels; see-through ones far to near.
    std::vector<const Batch*> opaque, clear, casters;
    for (const Batch& b : batches) {
      if (!seen(b)) continue;
      (b.instance.color[3] < 0.999f ? clear : opaque).push_back(&b);
    }
    std::sort(opaque.begin(), opaque.end(), [](const Batch* a, const Batch* b) {
      if (a->pattern != b->pattern) return a->pattern < b->pattern;
      return a->shape != b->shape ? a->shape < b->shape : a->distance < b->distance;
    });
    std::sort(clear.begin(), clear.end(),
              [](const Batch* a, const Batch* b) { return a->distance > b->distance; });
    stats.meshes = static_cast<int>(opaque.size() + clear.size());

    // Shadow map around the part of the world in front of the eye.
    Mat4 shadowMat;
    const bool shadows = settings.shadows && cam && !batches.empty();
    if (shadows) {
      ensureShadowMap();
      const float range = settings.shadowRange;
      Vec3 focus = view.eye + view.forward * (range * 0.45f);
      Vec3 lf = env.sunDir;
      Vec3 lr = normalized(cross(Vec3::up(), lf));
      Vec3 lu = cross(lf, lr);
      // Snap the centre to whole texels so shadows do not crawl as the view moves.
      float texel = 2 * range / static_cast<float>(shadowSize);
      float cx = std::floor(dot(focus, lr) / texel) * texel, cy = std::floor(dot(focus, lu) / texel) * texel;
      float cz = dot(focus, lf);
      Vec3 centre = lr * cx + lu * cy + lf * cz;
      Mat4 lightView = Mat4::view(centre, lr, lu, lf);
      Mat4 lightVp = Mat4::ortho(range, range, -250, 250) * lightView;
      Frustum lightFrustum = Frustum::of(lightVp);
      for (const Batch& b : batches)
        // Ground slabs and road strips only receive: their shadows fall on nothing.
        if (b.instance.color[3] >= 0.5f && b.shape != Shape::Plane && b.radius > 0.2f && b.radius < 120 &&
            lightFrustum.sees(b.centre, b.radius))
          casters.push_back(&b);
      std::sort(casters.begin(), casters.end(),
                [](const Batch* a, const Batch* b) { return a->shape < b->shape; });
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glViewport(0, 0, shadowSize, shadowSize);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.5f, 2.0f);
      glUseProgram(depthProgram);
      uniformMat(depthProgram, "uViewProj", lightVp);
      drawBatches(casters, true);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, width, height);
      shadowMat = lightVp;
    }

    // Meshes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    for (GLuint program : meshPrograms) {
      glUseProgram(program);
      uniformMat(program, "uViewProj", view.viewProj);
      uniformMat(program, "uShadowMat", shadowMat);
      uniformVec(program, "uSunDir", env.sunDir);
      uniformVec(program, "uSunColor", env.sunColor);
      uniformVec(program, "uSkyAmbient", env.skyAmbient);
      uniformVec(program, "uGroundAmbient", env.groundAmbient);
      uniformVec(program, "uEye", view.eye);
      uniformVec(program, "uFogColor", env.horizon);
      glUniform1f(glGetUniformLocation(program, "uFogDensity"), env.fogDensity);
      glUniform1i(glGetUniformLocation(program, "uShadows"), shadows ? 1 : 0);
      glUniform1i(glGetUniformLocation(program, "uShadowMap"), 0);
      glUniform1i(glGetUniformLocation(program, "uNoise"), 2);
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture : 0);
    drawBatches(opaque, false);
    drawSky();
    if (!clear.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      drawBatches(clear, false);
    }

    // Particles and 3D text.
    if (!quads.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glUseProgram(quadProgram);
      uniformMat(quadProgram, "uViewProj", view.viewProj);
      uniformVec(quadProgram, "uEye", view.eye);
      uniformVec(quadProgram, "uFogColor", env.horizon);
      glUniform1f(glGetUniformLocation(quadProgram, "uFogDensity"), env.fogDensity);
      glUniform1i(glGetUniformLocation(quadProgram, "uFont"), 1);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, fontTexture);
      glActiveTexture(GL_TEXTURE0);
      glBindVertexArray(quadVao);
      glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(),
                   GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
    }

    // The screen layer.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (settings.screenLayer) screen.draw(world, {width, height, &font, fontTexture});
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  }
};

SceneRenderer::SceneRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SceneRenderer::~SceneRenderer() = default;

std::unique_ptr<SceneRenderer> SceneRenderer::create(const std::filesystem::path& materialTable,
                                                     std::ostream& err, std::string& error) {
  auto impl = std::make_unique<Impl>(err);
  if (!impl->init(materialTable, error)) return nullptr;
  return std::unique_ptr<SceneRenderer>(new SceneRenderer(std::move(impl)));
}

void SceneRenderer::draw(const World& world, int width, int height) {
  impl_->draw(world, width, height);
}
RenderSettings& SceneRenderer::settings() {
  return impl_->settings;
}
const RenderStats& SceneRenderer::stats() const {
  return impl_->stats;
}
render::ScreenLayer& SceneRenderer::screenLayer() {
  return impl_->screen;
}
const render::FontAtlas& SceneRenderer::font() const {
  return impl_->font;
}

}  // namespace mr
