#pragma once
// The screen's text: DejaVu Sans (regular and bold) and the Font Awesome icons, baked on demand
// into one atlas of signed distances, so that text stays crisp at any size; and the layout of
// UTF-8 text inside a rectangle (alignment, wrapping at spaces, explicit line breaks). A character
// that no font has is laid out as a box. (No GL here: the screen layer uploads the atlas.)
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/math.h"
#include "platform/ui/layout.h"

namespace mr::screen {

enum class FontFace { Regular, Bold, Icons };

struct Glyph {
  bool present = false;  // false: no font has it, drawn as a box
  bool empty = true;     // nothing to draw (a space)
  // The quad from the pen on the baseline, in pixels of the baked size, y up.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float s0 = 0, t0 = 0, s1 = 0, t1 = 0;  // in the atlas, 0..1
  float advance = 0;
};

// Code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

class TextAtlas {
 public:
  static constexpr int kSize = 1024;
  static constexpr float kBakedSize = 40;  // pixel height glyphs are baked at
  static constexpr int kPadding = 6;       // distance field around each glyph, in pixels

  TextAtlas();
  ~TextAtlas();
  TextAtlas(const TextAtlas&) = delete;
  TextAtlas& operator=(const TextAtlas&) = delete;

  // Reads the three fonts; false with `error` naming the file that is missing or unreadable.
  bool load(const std::string& regular, const std::string& bold, const std::string& icons,
            std::string& error);
  bool loaded() const { return loaded_; }
  // The system's DejaVu Sans and Font Awesome files.
  static std::string defaultRegular();
  static std::string defaultBold();
  static std::string defaultIcons();

  // The glyph, baked into the atlas the first time it is asked for. A character the face lacks
  // comes from the icon font when that has it.
  const Glyph& glyph(FontFace face, char32_t code);
  // Ascent and descent (negative) of a face, in pixels of the baked size.
  float ascent(FontFace face) const;
  float descent(FontFace face) const;

  const std::vector<std::uint8_t>& bitmap() const { return bitmap_; }
  // Set when glyphs were added since the last clearDirty().
  bool dirty() const { return dirty_; }
  void clearDirty() { dirty_ = false; }
  std::size_t glyphCount() const { return glyphs_.size(); }

  struct Fonts;

 private:
  Glyph bake(FontFace face, char32_t code);
  std::vector<std::uint8_t> bitmap_;
  std::map<std::pair<int, char32_t>, Glyph> glyphs_;
  Fonts* fonts_ = nullptr;
  bool loaded_ = false;
  bool dirty_ = true;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
};

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
  FontFace face = FontFace::Regular;
  float size = 32;  // line height's font size, in the units of the box
  HAlign align = HAlign::Centre;
  VAlign valign = VAlign::Middle;
  bool wrap = true;
};

struct PlacedGlyph {
  Box quad;  // in the box's units, y up
  const Glyph* glyph = nullptr;
};

struct TextLines {
  std::vector<PlacedGlyph> glyphs;
  Vec2 end;  // the pen after the last character, on its baseline
  float lineHeight = 0;
  int lines = 0;
  Box bounds;  // of the lines as laid out (may be larger than the box)
};

// Lays `text` out in `box` (units with y up): lines break at explicit line breaks and, with
// wrapping, at the last space that keeps the line inside the box's width (a word longer than the
// width is broken where it no longer fits).
TextLines layoutText(TextAtlas& atlas, std::string_view text, const TextStyle& style, const Box& box);

}  // namespace mr::screen
