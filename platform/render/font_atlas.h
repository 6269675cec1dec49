#pragma once
// A font atlas: the printable ASCII glyphs of one TrueType font baked into a single-channel
// bitmap, and the layout of a line of text into textured quads. The 3D text labels and the
// screen layer's text both draw from it. (No GL here: the renderer uploads the bitmap.)
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mr::render {

struct GlyphQuad {
  float x0, y0, x1, y1;  // in pixels of the baked size, y down from the baseline
  float s0, t0, s1, t1;  // in the atlas, 0..1
};

class FontAtlas {
 public:
  static constexpr int kSize = 512;
  // Bakes `file` at `pixelHeight`; false with `error` set when the font cannot be read.
  bool load(const std::filesystem::path& file, float pixelHeight, std::string& error);
  // The quads of one line starting at x = 0 on the baseline; characters outside printable
  // ASCII show as "?". Returns the line's advance width.
  float layout(std::string_view text, std::vector<GlyphQuad>& out) const;
  float pixelHeight() const { return pixelHeight_; }
  float ascent() const { return ascent_; }
  const std::vector<std::uint8_t>& bitmap() const { return bitmap_; }
  // The default font: DejaVu Sans from the system's fonts.
  static std::filesystem::path defaultFont();

 private:
  struct Baked {
    std::uint16_t x0, y0, x1, y1;
    float xoff, yoff, xadvance;
  };
  std::vector<std::uint8_t> bitmap_;
  std::vector<Baked> glyphs_;
  float pixelHeight_ = 0;
  float ascent_ = 0;
};

}  // namespace mr::render
