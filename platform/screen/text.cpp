/*
 * Turns UTF-8 text into quads that point into a glyph atlas. layoutText decodes the text, measures
 * it through TextAtlas::glyph, breaks it into lines, then places the quads against the box. The
 * first request for a character makes bake draw it into the shared bitmap, so even measuring can
 * change the atlas. Load the fonts first, because until then glyphs get estimated metrics and show
 * as boxes. Upload the bitmap after layout when dirty() says so, and drop old layouts before
 * another load(), since they keep pointers into the glyph cache.
 */
#include "platform/screen/text.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace mr::screen {

// The lead byte gives the length and the first bits, and each continuation byte adds six more: E2
// 82 AC builds 0x02, 0x82, then 0x20AC. A bad sequence uses up one byte, not its claimed length,
// so valid text after it survives: E2 82 41 reads as U+FFFD, U+FFFD, 'A'.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = byte(i);
    int extra = 0;
    char32_t code = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + static_cast<std::size_t>(k) >= text.size() ||
          (byte(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80)
        ok = false;
      else
        code = (code << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are malformed too.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the number of continuation bytes, so C0 80, which decodes to 0, fails
    // against 0x80.
    if (ok && (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

struct TextAtlas::Fonts {
  struct Face {
    // info keeps a pointer into these bytes, so they must stay in place for as long as the face is
    // used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1;  // font units to baked pixels
    float ascent = 0, descent = 0;
  };
  Face faces[3];
};

TextAtlas::TextAtlas() : bitmap_(static_cast<std::size_t>(kSize) * kSize, 0) {}

TextAtlas::~TextAtlas() {
  delete fonts_;
}

std::string TextAtlas::defaultRegular() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}
std::string TextAtlas::defaultBold() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}
std::string TextAtlas::defaultIcons() {
  return "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
}

bool TextAtlas::load(const std::string& regular, const std::string& bold, const std::string& icons,
                     std::string& error) {
  // Built apart from fonts_, so a failure on any file leaves the current fonts, glyphs and bitmap
  // as they were. The order of the files must match FontFace, whose values index faces.
  auto fonts = std::make_unique<Fonts>();
  const std::string* files[3] = {&regular, &bold, &icons};
  for (int i = 0; i < 3; ++i) {
    Fonts::Face& f = fonts->faces[i];
    std::ifstream in(*files[i], std::ios::binary);
    if (!in) {
      error = "font " + *files[i] + " cannot be read (install fonts-dejavu-core and fonts-font-awesome)";
      return false;
    }
    f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(f.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f.info, f.data.data(), offset)) {
      error = "font " + *files[i] + " is not a TrueType font";
      return false;
    }
    f.scale = stbtt_ScaleForMappingEmToPixels(&f.info, kBakedSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    f.ascent = static_cast<float>(ascent) * f.scale;
    f.descent = static_cast<float>(descent) * f.scale;
  }
  delete fonts_;
  fonts_ = fonts.release();
  loaded_ = true;
  // Cached metrics and atlas positions belong to the old fonts, so cache, pixels and pen are reset
  // together. References returned by glyph() end here.
  glyphs_.clear();
  std::fill(bitmap_.begin(), bitmap_.end(), 0);
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  dirty_ = true;
  return true;
}

float TextAtlas::ascent(FontFace face) const {
  // Without fonts, ascent and descent together span one baked size: 32 up and 8 down out of 40.
  return fonts_ ? fonts_->faces[static_cast<int>(face)].ascent : kBakedSize * 0.8f;
}

float TextAtlas::descent(FontFace face) const {
  return fonts_ ? fonts_->faces[static_cast<int>(face)].descent : -kBakedSize * 0.2f;
}

// Missing characters are cached too. A std::map keeps its entries in place as it grows, so
// returned references, and the pointers layoutText stores, stay valid while more glyphs are baked.
const Glyph& TextAtlas::glyph(FontFace face, char32_t code) {
  const auto key = std::make_pair(static_cast<int>(face), code);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(key, bake(face, code)).first->second;
}

Glyph TextAtlas::bake(FontFace face, char32_t code) {
  Glyph g;
  if (!fonts_) {
    g.advance = kBakedSize * 0.6f;
    return g;
  }
  Fonts::Face* f = &fonts_->faces[static_cast<int>(face)];
  const int cp = static_cast<int>(code);
  int index = stbtt_FindGlyphIndex(&f->info, cp);
  // Switching f along with the index makes scale and advance come from the icon font; the result
  // is still cached under the face asked for.
  if (index == 0 && face != FontFace::Icons) {
    Fonts::Face* icons = &fonts_->faces[static_cast<int>(FontFace::Icons)];
    if (int i = stbtt_FindGlyphIndex(&icons->info, cp); i != 0) {
      f = icons;
      index = i;
    }
  }
  if (index == 0) {
    g.advance = kBakedSize * 0.6f;  // a box as wide as a letter
    return g;
  }
  g.present = true;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&f->info, index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * f->scale;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The outline has the value 128 and each pixel of distance changes it by 128 / 6, about 21.3, so
  // it reaches 0 six pixels outside, where the padding ends.
  unsigned char* sdf = stbtt_GetGlyphSDF(&f->info, f->scale, index, kPadding, 128,
                                         128.0f / static_cast<float>(kPadding), &w, &h, &xoff, &yoff);
  if (!sdf) return g;  // a space: nothing to draw
  // Glyphs fill rows from left to right with a one-pixel gap. At penX_ 980 a glyph 50 wide gives
  // 1031 > 1024, so a new row starts below the tallest glyph of this one.
  if (penX_ + w + 1 > kSize) {
    penX_ = 1;
    penY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  // The real advance is kept, so line widths do not change. Later glyphs still try, and a shorter
  // one may fit.
  if (penY_ + h + 1 > kSize) {  // the atlas is full: drawn as a box from now on
    stbtt_FreeSDF(sdf, nullptr);
    g.present = false;
    return g;
  }
  for (int y = 0; y < h; ++y) std::copy_n(sdf + y * w, w, bitmap_.begin() + (penY_ + y) * kSize + penX_);
  stbtt_FreeSDF(sdf, nullptr);
  g.empty = false;
  g.x0 = static_cast<float>(xoff);
  g.x1 = static_cast<float>(xoff + w);
  // With yoff -30 and h 36 the quad runs from y0 = -6, below the baseline, to y1 = 30.
  g.y0 = static_cast<float>(-(yoff + h));  // stb's y goes down from the baseline
  g.y1 = static_cast<float>(-yoff);
  g.s0 = static_cast<float>(penX_) / kSize;
  g.s1 = static_cast<float>(penX_ + w) / kSize;
  g.t0 = static_cast<float>(penY_ + h) / kSize;  // bottom row
  g.t1 = static_cast<float>(penY_) / kSize;
  penX_ += w + 1;
  rowHeight_ = std::max(rowHeight_, h);
  dirty_ = true;
  return g;
}

TextLines layoutText(TextAtlas& atlas, std::string_view text, const TextStyle& style, const Box& box) {
  TextLines out;
  const float s = style.size / TextAtlas::kBakedSize;
  const float ascent = atlas.ascent(style.face) * s, descent = atlas.descent(style.face) * s;
  out.lineHeight = (ascent - descent) * 1.1f;
  const std::u32string codes = decodeUtf8(text);
  const float width = box.width();

  // Break into lines of [begin, end) code points with their widths.
  struct Line {
    std::size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  const auto advance = [&](char32_t c) { return atlas.glyph(style.face, c).advance * s; };
  std::size_t start = 0;
  float w = 0;
  std::size_t lastSpace = std::u32string::npos;
  float widthAtSpace = 0;
  // The extra pass at i == codes.size() closes the last line, so empty text still gives one line
  // of width 0.
  for (std::size_t i = 0; i <= codes.size(); ++i) {
    if (i == codes.size() || codes[i] == U'\n') {
      lines.push_back({start, i, w});
      start = i + 1;
      w = 0;
      lastSpace = std::u32string::npos;
      continue;
    }
    const float a = advance(codes[i]);
    // Requiring i > start leaves at least one character on a wrapped line, however narrow the box.
    if (style.wrap && w + a > width && i > start) {
      if (codes[i] == U' ') {  // the break falls on a space: it goes
        lines.push_back({start, i, w});
        start = i + 1;
        w = 0;
        lastSpace = std::u32string::npos;
        continue;
      }
      // With advances of 10 and a width of 40, "ab cd" overflows at 'd': the line "ab" ends with
      // width 20, and w is measured again for "c" before 'd' is added. A space at the line's start
      // is no break point, as it would leave an empty line.
      if (lastSpace != std::u32string::npos && lastSpace > start) {
        lines.push_back({start, lastSpace, widthAtSpace});
        start = lastSpace + 1;
        w = 0;
        for (std::size_t k = start; k < i; ++k) w += advance(codes[k]);
      } else {
        lines.push_back({start, i, w});
        start = i;
        w = 0;
      }
      lastSpace = std::u32string::npos;
    }
    if (codes[i] == U' ') {
      lastSpace = i;
      // Taken before the space is added, so a space dropped at a break does not shift centred or
      // right-aligned text.
      widthAtSpace = w;
    }
    w += a;
  }

  out.lines = static_cast<int>(lines.size());
  const float total = out.lineHeight * static_cast<float>(lines.size());
  float top = box.y1;
  if (style.valign == VAlign::Middle)
    top = box.centre().y + total / 2;
  else if (style.valign == VAlign::Bottom)
    top = box.y0 + total;
  out.bounds = {1e30f, top - total, -1e30f, top};
  // The extra tenth of line height is split above and below the text. With ascent 25.6 and descent
  // -6.4 the line height is 35.2, so the baseline lies 1.6 + 25.6 = 27.2 under the top.
  float baseline = top - (out.lineHeight - (ascent - descent)) / 2 - ascent;
  for (const Line& l : lines) {
    float x = box.x0;
    if (style.align == HAlign::Centre)
      x = box.centre().x - l.width / 2;
    else if (style.align == HAlign::Right)
      x = box.x1 - l.width;
    out.bounds.x0 = std::min(out.bounds.x0, x);
    out.bounds.x1 = std::max(out.bounds.x1, x + l.width);
    for (std::size_t i = l.begin; i < l.end; ++i) {
      const Glyph& g = atlas.glyph(style.face, codes[i]);
      if (!g.present) {
        // A box a little inside the letter's cell, as tall as a capital.
        out.glyphs.push_back(
            {{x + g.advance * s * 0.12f, baseline, x + g.advance * s * 0.88f, baseline + ascent * 0.9f}, &g});
      } else if (!g.empty) {
        out.glyphs.push_back({{x + g.x0 * s, baseline + g.y0 * s, x + g.x1 * s, baseline + g.y1 * s}, &g});
      }
      // Spaces and boxes move the pen too, matching the widths measured above.
      x += g.advance * s;
    }
    out.end = {x, baseline};
    baseline -= out.lineHeight;
  }
  if (lines.empty()) out.end = {box.x0, baseline};
  return out;
}

}  // namespace mr::screen
