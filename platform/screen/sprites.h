#pragma once
// The game's sprites as text: no image files exist, each sprite is a shape described in one table
// (assets/ui/sprites.json) and drawn as a signed-distance shape, crisp at any size.
//
//   {"palette": {"navy": "#1F2D4D", ...},
//    "sprites": {"button_play": {"base": "button", "fill": "orange", "icon": "play", ...}, ...}}
//
// A sprite's keys: "shape" ("rect", "rounded", "circle", "pill"), "radius" (rounded corners, in
// canvas units), "inset" (the shape drawn this far inside its rectangle), "fill" (a colour),
// "gradient" (the colour at the bottom, the fill at the top), "outline" {"color", "width"},
// "shadow" {"color", "offset" [x, y], "blur"}, "icon" (a Font Awesome name or "U+F023"),
// "iconColor", "iconSize" (a fraction of the shorter side), "iconPlace" ("centre", "left", "top"),
// "caption" (text drawn on it), "captionColor", "captionSize" (canvas units), "base" (a sprite
// whose keys it starts from). Colours are palette names, "#RRGGBB", "#RRGGBBAA" or [r, g, b, a].
#include <map>
#include <string>
#include <string_view>

#include "platform/math/math.h"

namespace mr::screen {

enum class ShapeKind { Rect, Rounded, Circle, Pill };
enum class IconPlace { Centre, Left, Top };

struct SpriteLook {
  ShapeKind shape = ShapeKind::Rounded;
  float radius = 16;
  float inset = 0;
  Color fill{1, 1, 1, 1};
  Color gradient{1, 1, 1, 1};  // the bottom colour; the fill when not given
  Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 0;
  Color shadowColor{0, 0, 0, 0};
  Vec2 shadowOffset{0, -6};
  float shadowBlur = 0;
  char32_t icon = 0;  // a Font Awesome code point, 0 for none
  Color iconColor{1, 1, 1, 1};
  float iconSize = 0.55f;
  IconPlace iconPlace = IconPlace::Centre;
  std::string caption;
  Color captionColor{1, 1, 1, 1};
  float captionSize = 32;
};

class SpriteTable {
 public:
  // Reads the table; false with `error` naming the file, the sprite and the key when it is bad.
  bool load(const std::string& path, std::string& error);
  bool parse(std::string_view text, const std::string& fileName, std::string& error);

  // Null when the table has no sprite of that name.
  const SpriteLook* find(const std::string& name) const;
  std::size_t size() const { return sprites_.size(); }
  // A palette colour, or `fallback`.
  Color colour(const std::string& name, Color fallback) const;

  // The Font Awesome code point of an icon name ("lock", "play"...), 0 when unknown.
  static char32_t iconCode(std::string_view name);

 private:
  std::map<std::string, SpriteLook> sprites_;
  std::map<std::string, Color> palette_;
};

}  // namespace mr::screen
