#pragma once
// The scene renderer: draws what the world holds, read-only, into the current GL 3.3 context.
// One frame: the sun's shadow map (kept from the last frame while its casters stand still), every
// drawn mesh of the active objects (batched by shape and material, flat-shaded under a sun and a
// hemisphere of ambient light, fading into distance fog), the sky gradient where they leave room,
// the particle systems as camera-facing billboards, the 3D text labels (their letters from the
// screen's text atlas), then the screen layer on top. The view is the camera that is on with the
// highest drawing depth (the later one in scene order among equals) that draws the world.
//
// A material, shape or mesh that the tables do not know is drawn magenta and reported once per
// object on the error stream given at creation. Nothing is written to the game's log, so a frame
// drawn or not leaves the game's trace the same.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace mr {

class World;

namespace render {
class ScreenLayer;
}  // namespace render

struct RenderSettings {
  bool shadows = true;
  bool screenLayer = true;  // the canvases drawn over the world
  int shadowMapSize = 2048;
  float shadowRange = 45;  // metres around the view covered by the shadow map
};

struct RenderStats {
  int meshes = 0;     // mesh instances drawn
  int drawCalls = 0;  // of the mesh passes (shadow pass included)
  int particles = 0;
  int glyphs = 0;
};

class SceneRenderer {
 public:
  // Needs a current GL 3.3 context. Null with `error` set when the material table or the font
  // cannot be read or a shader does not build.
  static std::unique_ptr<SceneRenderer> create(const std::filesystem::path& materialTable, std::ostream& err,
                                               std::string& error);
  ~SceneRenderer();

  void draw(const World& world, int width, int height);
  // Has the driver build every program's code now, by drawing a little of everything into the
  // back buffer and clearing it (call before the first frame is shown): a program is otherwise
  // built at its first draw, and under llvmpipe the first frames would stall for a second.
  void warm(int width, int height);
  RenderSettings& settings();
  const RenderStats& stats() const;
  render::ScreenLayer& screenLayer();

  struct Impl;

 private:
  explicit SceneRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mr
