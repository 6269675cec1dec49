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
#include "platform/render/gl.h"
#include "platform/render/materials.h"
#include "platform/render/meshes.h"
#include "platform/render/render.h"
#include "platform/render/screen_layer.h"
#include "platform/render/shaders.h"
#include "platform/screen/text.h"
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
// The sky's grid over the screen.
constexpr int kSkyColumns = 16, kSkyRows = 24;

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

// Which faces a run of instances draws: closed shapes only the ones facing the eye (those of a
// mirrored object wind the other way), planes both.
enum class Faces { Front, FrontMirrored, Both };

struct Batch {
  Shape shape;
  int pattern;  // picks the mesh program
  Faces faces;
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
  GLuint noiseTexture = 0;
  GLuint shadowFbo = 0, shadowTexture = 0;
  GLuint noShadowTexture = 0;  // one texel that is never in shadow, for frames without shadows
  int shadowSize = 0;
  // What the shadow map holds: its light's view and its casters' places. A frame whose sun view
  // and casters are the same as the last one's keeps the map.
  std::vector<float> shadowKey, shadowKeyNext;

  std::vector<Batch> batches;
  std::vector<Instance> upload;
  std::vector<QuadVertex> quads;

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
    glDeleteTextures(1, &noiseTexture);
    glDeleteTextures(1, &shadowTexture);
    glDeleteTextures(1, &noShadowTexture);
    glDeleteFramebuffers(1, &shadowFbo);
  }

  bool init(const std::filesystem::path& table, std::string& error) {
    namespace sh = render::shaders;
    if (!materials.load(table, error)) return false;
    if (!screen.init(table.parent_path() / "ui" / "sprites.json", err, error)) return false;
    for (int p = 0; p < kPatterns; ++p)
      if (!(meshPrograms[p] = render::buildProgram(sh::kMeshVertex, sh::kMeshFragment,
                                                   "#define PATTERN " + std::to_string(p) + "\n", error)))
        return false;
    const std::string skyGrid = "#define SKY_COLUMNS " + std::to_string(kSkyColumns) + "\n#define SKY_ROWS " +
                                std::to_string(kSkyRows) + "\n";
    if (!(depthProgram = render::buildProgram(sh::kDepthVertex, sh::kDepthFragment, "", error)) ||
        !(skyProgram = render::buildProgram(sh::kSkyVertex, sh::kSkyFragment, skyGrid, error)) ||
        !(quadProgram = render::buildProgram(sh::kQuadVertex, sh::kQuadFragment, "", error)))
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
    const float lit = 1;
    glGenTextures(1, &noShadowTexture);
    depthTexture(noShadowTexture, 1, &lit);
    return true;
  }

  // A depth texture that the mesh programs compare against (linear filtering: one lookup
  // compares four texels); outside it nothing is in shadow.
  static void depthTexture(GLuint texture, int size, const float* texels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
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
    shadowKey.clear();
    depthTexture(shadowTexture, shadowSize, nullptr);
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
    const Vec3 x = world.column(0), y = world.column(1), z = world.column(2);
    b.faces = shape == Shape::Plane     ? Faces::Both
              : dot(cross(x, y), z) < 0 ? Faces::FrontMirrored
                                        : Faces::Front;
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
  // (so the text runs towards the object's -x). Its letters come from the screen's text atlas, so
  // any UTF-8 text shows as it does on the screen, and a character no font has as a box.
  void addText(const Mat4& world, const std::string& text, const Color& c) {
    if (text.empty()) return;
    screen::TextStyle style;
    style.size = 1;
    style.wrap = false;
    const screen::TextLines lines = screen::layoutText(screen.textAtlas(), text, style, {-1, -0.5f, 1, 0.5f});
    for (const screen::PlacedGlyph& g : lines.glyphs) {
      if (g.glyph->present && g.glyph->empty) continue;
      const Box& q = g.quad;
      const Vec3 p[4] = {world.point({-q.x0, q.y0, 0}), world.point({-q.x1, q.y0, 0}),
                         world.point({-q.x1, q.y1, 0}), world.point({-q.x0, q.y1, 0})};
      const bool box = !g.glyph->present;
      const float s0 = box ? 0 : g.glyph->s0, s1 = box ? 1 : g.glyph->s1;
      const float t0 = box ? 0 : g.glyph->t0, t1 = box ? 1 : g.glyph->t1;
      const float uv[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
      for (int idx : {0, 1, 2, 0, 2, 3})
        quads.push_back({{p[idx].x, p[idx].y, p[idx].z},
                         {uv[idx][0], uv[idx][1]},
                         {c.r, c.g, c.b, c.a},
                         box ? 2.0f : 1.0f});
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
        const bool known = mr->unknownShape.empty();
        if (!known) reportOnce(o, "no shape \"" + mr->unknownShape + "\"");
        addMesh(o, world, *mr, known ? static_cast<Shape>(mr->shape) : Shape::Box, known, view);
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
             (depthOnly ||
              (list[end]->pattern == list[start]->pattern && list[end]->faces == list[start]->faces)))
        ++end;
      int s = static_cast<int>(list[start]->shape);
      if (!depthOnly && list[start]->pattern != program) {
        program = list[start]->pattern;
        glUseProgram(meshPrograms[program]);
      }
      if (!depthOnly) {
        // Closed shapes wind clockwise seen from outside (the world is left-handed); a mirrored
        // object turns that round.
        const Faces faces = list[start]->faces;
        if (faces == Faces::Both) {
          glDisable(GL_CULL_FACE);
        } else {
          glEnable(GL_CULL_FACE);
          glCullFace(GL_BACK);
          glFrontFace(faces == Faces::Front ? GL_CW : GL_CCW);
        }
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
    Camera* cam = nullptr;
    for (Camera* c : camerasOn(world))
      if (c->drawsWorld) cam = c;
    View view;
    if (cam) {
      const GameObject& o = cam->object();
      const float nearClip = std::max(cam->nearClip, 0.01f);
      const float farClip = std::max(cam->farClip, nearClip + 0.1f);
      const float fov = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
      const Mat4 proj = cam->orthographic ? Mat4::ortho(cam->orthographicSize * aspect, cam->orthographicSize,
                                                        nearClip, farClip)
                                          : Mat4::perspective(fov, aspect, nearClip, farClip);
      view = viewOf(o.position(), o.rotation(), proj, farClip);
    } else {
      view = viewOf({0, 1.6f, 0}, Quat::identity(), Mat4::perspective(60, aspect, 0.3f, 1000), 1000);
    }
    if (cam)
      for (const GameObject* root : world.roots()) gather(*root, Mat4{}, false, view);

    drawWorld(view, cam != nullptr, width, height);

    // The screen layer.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (settings.screenLayer) screen.draw(world, {width, height});
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  }

  static View viewOf(const Vec3& eye, const Quat& q, const Mat4& proj, float farClip) {
    View view;
    view.eye = eye;
    view.forward = q * Vec3::forward();
    view.right = q * Vec3::right();
    view.up = q * Vec3::up();
    view.farClip = farClip;
    view.viewProj = proj * Mat4::view(view.eye, view.right, view.up, view.forward);
    view.frustum = Frustum::of(view.viewProj);
    return view;
  }

  // The sun's view for the shadow map: a square of the map's range around the part of the world
  // in front of the eye, its centre snapped to whole texels so that shadows do not crawl as the
  // view moves.
  Mat4 sunView(const View& view) const {
    const float range = settings.shadowRange;
    const Vec3 focus = view.eye + view.forward * (range * 0.45f);
    const Vec3 lf = env.sunDir;
    const Vec3 lr = normalized(cross(Vec3::up(), lf));
    const Vec3 lu = cross(lf, lr);
    const float texel = 2 * range / static_cast<float>(shadowSize);
    const float cx = std::floor(dot(focus, lr) / texel) * texel,
                cy = std::floor(dot(focus, lu) / texel) * texel;
    const float cz = dot(focus, lf);
    const Vec3 centre = lr * cx + lu * cy + lf * cz;
    return Mat4::ortho(range, range, -250, 250) * Mat4::view(centre, lr, lu, lf);
  }

  // Renders the shadow map for this frame's casters, unless it already holds exactly them seen
  // from the same place (a standing car, a menu, a paused game).
  void drawShadowMap(const Mat4& lightVp) {
    const Frustum lightFrustum = Frustum::of(lightVp);
    std::vector<const Batch*> casters;
    for (const Batch& b : batches)
      // Ground slabs and road strips only receive: their shadows fall on nothing.
      if (b.instance.color[3] >= 0.5f && b.shape != Shape::Plane && b.radius > 0.2f && b.radius < 120 &&
          lightFrustum.sees(b.centre, b.radius))
        casters.push_back(&b);
    std::sort(casters.begin(), casters.end(),
              [](const Batch* a, const Batch* b) { return a->shape < b->shape; });
    shadowKeyNext.assign(std::begin(lightVp.m), std::end(lightVp.m));
    for (const Batch* b : casters) {
      shadowKeyNext.push_back(static_cast<float>(b->shape));
      shadowKeyNext.insert(shadowKeyNext.end(), std::begin(b->instance.model), std::end(b->instance.model));
    }
    if (shadowKeyNext == shadowKey) return;
    std::swap(shadowKey, shadowKeyNext);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depthProgram);
    uniformMat(depthProgram, "uViewProj", lightVp);
    drawBatches(casters, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // The 3D world of `view` from the gathered batches and quads, into the window's framebuffer.
  void drawWorld(const View& view, bool hasCamera, int width, int height) {
    // What can be seen: in the view, nearer than the fog's end, and not under a pixel across.
    const float fogEnd = std::min(view.farClip, kFogEnd);
    auto seen = [&](const Batch& b) {
      float near = b.distance - b.radius;
      return near < fogEnd && b.radius * kPixelsPerRadian > near && view.frustum.sees(b.centre, b.radius);
    };
    // Opaque ones by program and shape (a draw each), near to far within one so the depth test
    // spares hidden pixels, and the ground's planes last: what stands on them hides much of them.
    // See-through ones far to near.
    std::vector<const Batch*> opaque, clear;
    for (const Batch& b : batches) {
      if (!seen(b)) continue;
      (b.instance.color[3] < 0.999f ? clear : opaque).push_back(&b);
    }
    std::sort(opaque.begin(), opaque.end(), [](const Batch* a, const Batch* b) {
      const bool aPlane = a->shape == Shape::Plane, bPlane = b->shape == Shape::Plane;
      if (aPlane != bPlane) return bPlane;
      if (a->pattern != b->pattern) return a->pattern < b->pattern;
      if (a->shape != b->shape) return a->shape < b->shape;
      if (a->faces != b->faces) return a->faces < b->faces;
      return a->distance < b->distance;
    });
    std::sort(clear.begin(), clear.end(),
              [](const Batch* a, const Batch* b) { return a->distance > b->distance; });
    stats.meshes = static_cast<int>(opaque.size() + clear.size());

    const bool shadows = settings.shadows && hasCamera && !batches.empty();
    Mat4 shadowMat;
    std::fill(std::begin(shadowMat.m), std::end(shadowMat.m), 0.0f);  // everything at the map's corner: lit
    if (shadows) {
      ensureShadowMap();
      const Mat4 lightVp = sunView(view);
      drawShadowMap(lightVp);
      Mat4 toTexture;  // clip space to the map's texture coordinates and depth, 0..1
      for (int i = 0; i < 3; ++i) {
        toTexture.at(i, i) = 0.5f;
        toTexture.at(i, 3) = 0.5f;
      }
      shadowMat = toTexture * lightVp;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(env.horizon.x, env.horizon.y, env.horizon.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Meshes.
    const float fogScale = env.fogDensity * env.fogDensity * 1.44269504f;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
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
      glUniform1f(glGetUniformLocation(program, "uFogScale"), fogScale);
      glUniform1i(glGetUniformLocation(program, "uShadowMap"), 0);
      glUniform1i(glGetUniformLocation(program, "uNoise"), 2);
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture : noShadowTexture);
    drawBatches(opaque, false);
    glDisable(GL_CULL_FACE);

    // The sky fills what the world leaves: drawn after the opaque meshes, at the far plane, so
    // only the pixels nothing covers are filled.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram);
    uniformMat(skyProgram, "uInvViewProj", view.viewProj.inverse());
    uniformVec(skyProgram, "uEye", view.eye);
    uniformVec(skyProgram, "uSunDir", env.sunDir);
    uniformVec(skyProgram, "uZenith", env.zenith);
    uniformVec(skyProgram, "uHorizon", env.horizon);
    uniformVec(skyProgram, "uGroundHaze", env.groundHaze);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, kSkyColumns * kSkyRows * 6);
    glDepthFunc(GL_LESS);

    if (!clear.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      drawBatches(clear, false);
      glDisable(GL_CULL_FACE);
    }

    // Particles and 3D text.
    if (!quads.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glUseProgram(quadProgram);
      uniformMat(quadProgram, "uViewProj", view.viewProj);
      uniformVec(quadProgram, "uEye", view.eye);
      uniformVec(quadProgram, "uFogColor", env.horizon);
      glUniform1f(glGetUniformLocation(quadProgram, "uFogScale"), fogScale);
      glUniform1i(glGetUniformLocation(quadProgram, "uFont"), 1);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, screen.textTexture());
      glActiveTexture(GL_TEXTURE0);
      glBindVertexArray(quadVao);
      glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(),
                   GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
    }
    glDepthMask(GL_TRUE);
  }

  // Draws one small piece of everything a frame can hold (each mesh program opaque and see-through,
  // with and without shadows, the sky, a particle, a letter, the screen layer's shapes and text)
  // into the window's back buffer and clears it again: the driver builds the code of each program
  // for the state it is drawn in at its first draw, which would otherwise stall the first frames.
  void warm(int width, int height) {
    batches.clear();
    quads.clear();
    const View view =
        viewOf({0, 0, -10}, Quat::identity(), Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000), 1000);
    for (int p = 0; p < kPatterns; ++p)
      for (float alpha : {1.0f, 0.5f})
        for (Shape shape : {Shape::Box, Shape::Plane}) {
          Batch b;
          b.shape = shape;
          b.pattern = p;
          b.faces = shape == Shape::Plane ? Faces::Both : Faces::Front;
          b.look = &MaterialTable::fallback();
          Mat4 m = Mat4::trs({0, 0, 0}, Quat::identity(), {0.05f, 0.05f, 0.05f});
          std::copy(std::begin(m.m), std::end(m.m), b.instance.model);
          const float colour[4] = {1, 1, 1, alpha};
          std::copy(colour, colour + 4, b.instance.color);
          std::copy(colour, colour + 4, b.instance.color2);
          const float params[4] = {static_cast<float>(p), 1, 0, 0};
          std::copy(params, params + 4, b.instance.params);
          b.distance = 10;
          b.centre = {0, 0, 0};
          b.radius = 1;  // seen by the view: the size only decides what is culled
          batches.push_back(b);
        }
    pushBillboard({0, 0, 0}, 0.05f, {1, 1, 1, 1}, view);
    addText(Mat4::trs({0, 0, 0}, Quat::identity(), {0.05f, 0.05f, 0.05f}), "A\xf4\x8f\xbf\xbd", {1, 1, 1, 1});
    const bool shadowsWere = settings.shadows;
    for (bool shadowsOn : {true, false}) {
      settings.shadows = shadowsOn;
      drawWorld(view, true, width, height);
    }
    settings.shadows = shadowsWere;
    shadowKey.clear();
    screen.warm(width, height);
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    batches.clear();
    quads.clear();
    stats = {};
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
void SceneRenderer::warm(int width, int height) {
  impl_->warm(width, height);
}

}  // namespace mr
