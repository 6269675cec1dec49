#pragma once
// The screen layer: what is drawn over the 3D world in window pixels (canvases, rects, sprites,
// text). The scene renderer calls it after the 3D pass, with depth testing off and alpha
// blending on; it may draw text from the renderer's font atlas. It reads the world and never
// changes it.
#include <cstdint>

namespace mr {

class World;

namespace render {

class FontAtlas;

struct ScreenContext {
  int width = 0, height = 0;        // the window's drawable size in pixels
  const FontAtlas* font = nullptr;  // the baked glyphs
  std::uint32_t fontTexture = 0;    // their GL texture (one red channel)
};

class ScreenLayer {
 public:
  ScreenLayer();
  ~ScreenLayer();
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;

  void draw(const World& world, const ScreenContext& context);
};

}  // namespace render
}  // namespace mr
