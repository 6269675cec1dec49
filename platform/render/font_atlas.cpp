/*
 * Turns a TrueType font into one baked bitmap plus a table of glyph boxes and advances, then lays
 * out text from that table alone. Loading has to succeed before layout yields quads. Layout only
 * reads the table and appends to the caller's vector, so several lines can share one.
 */
#include "platform/render/font_atlas.h"

#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>

namespace mr::render {

namespace {
// Codes 32 (space) to 126 (tilde); a glyph's index in the table is its code minus 32, so 'A' (65)
// sits at 33.
constexpr int kFirst = 32, kCount = 95;
}

std::filesystem::path FontAtlas::defaultFont() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool FontAtlas::load(const std::filesystem::path& file, float pixelHeight, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    error = file.string() + ": cannot read the font (install fonts-dejavu-core)";
    return false;
  }
  std::vector<stbtt_bakedchar> baked(kCount);
  bitmap_.assign(static_cast<std::size_t>(kSize) * kSize, 0);
  if (stbtt_BakeFontBitmap(ttf.data(), 0, pixelHeight, bitmap_.data(), kSize, kSize, kFirst, kCount,
                           baked.data()) == 0) {
    error = file.string() + ": the glyphs do not fit the atlas";
    return false;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // The font gives its ascent in its own design units, so it is scaled to baked pixels.
  ascent_ = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, pixelHeight);
  glyphs_.clear();
  for (const auto& b : baked) glyphs_.push_back({b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance});
  pixelHeight_ = pixelHeight;
  return true;
}

float FontAtlas::layout(std::string_view text, std::vector<GlyphQuad>& out) const {
  float x = 0;
  if (glyphs_.empty()) return 0;
  const float inv = 1.0f / kSize;
  for (char ch : text) {
    // Plain char may be signed; without the cast, bytes above 127 would turn negative. Each byte
    // of a multi-byte UTF-8 character becomes its own "?".
    int c = static_cast<unsigned char>(ch);
    if (c < kFirst || c >= kFirst + kCount) c = '?';
    const Baked& g = glyphs_[static_cast<std::size_t>(c - kFirst)];
    float x0 = x + g.xoff, y0 = g.yoff;
    out.push_back({x0, y0, x0 + static_cast<float>(g.x1 - g.x0), y0 + static_cast<float>(g.y1 - g.y0),
                   g.x0 * inv, g.y0 * inv, g.x1 * inv, g.y1 * inv});
    x += g.xadvance;
  }
  return x;
}

}  // namespace mr::render
