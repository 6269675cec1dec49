#pragma once
// The screen layer: what is drawn over the 3D world in window pixels (canvases, rects, sprites,
// text). The scene renderer calls it after the 3D pass, with depth testing off and alpha
// blending on. It reads the world and never changes it: the draw list (platform/screen) says what
// to draw, and this uploads it and draws it in one pass of one shader that evaluates every
// rounded rectangle, circle and pill as a signed distance, so edges stay crisp at any window size,
// and every glyph from the distance-field atlas of the text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace mr {

class World;

namespace screen {
class TextAtlas;
}

namespace render {

struct ScreenContext {
  int width = 0, height = 0;  // the window's drawable size in pixels
};

class ScreenLayer {
 public:
  ScreenLayer();
  ~ScreenLayer();
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;

  // Reads the sprite table and the fonts and builds the shader; false with `error` set (one clear
  // line: the file that is missing or bad) when it cannot. Needs the current GL context.
  bool init(const std::filesystem::path& spriteTable, std::ostream& err, std::string& error);
  void draw(const World& world, const ScreenContext& context);
  // The text atlas (UTF-8 text in DejaVu Sans, glyphs baked as they are first asked for), which
  // the 3D labels share; and its GL texture, brought up to date with the glyphs baked so far.
  screen::TextAtlas& textAtlas();
  std::uint32_t textTexture();
  // Bakes the printable ASCII of both text faces and draws one small shape and one letter into
  // the bound framebuffer (see SceneRenderer::warm).
  void warm(int width, int height);
  // Quads drawn in the last frame.
  std::size_t quads() const;

  struct Impl;

 private:
  void submit(int width, int height);  // draws the list as it stands
  std::unique_ptr<Impl> impl_;
};

}  // namespace render
}  // namespace mr
