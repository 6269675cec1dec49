#pragma once
// The material table: how each material name the scenes give looks. Loaded from
// assets/materials.json:
//   {"materials": {"Asphalt": {"color": [r, g, b], "pattern": "road", "color2": [r, g, b],
//                              "tile": 8}, ...}}
// "pattern" is one of plain, checker, stripes, road, brick, windows, water, grass, wood, noise;
// "color2" is the pattern's second colour and "tile" its size in metres (one texture repeat, so a
// texture offset of 1 moves it by one tile). A renderer's own material colour tints the table's.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/math/math.h"

namespace mr {

enum class Pattern { Plain, Checker, Stripes, Road, Brick, Windows, Water, Grass, Wood, Noise };
const char* patternName(Pattern p);
std::optional<Pattern> parsePattern(std::string_view name);

struct MaterialLook {
  Color color{0.8f, 0.8f, 0.8f, 1};
  Color color2{0.5f, 0.5f, 0.5f, 1};
  Pattern pattern = Pattern::Plain;
  float tile = 1;
  bool unknown = false;  // the magenta stand-in for a name the table does not know
};

class MaterialTable {
 public:
  // Reads the table; false with `error` (file, place, what was expected) when it is unreadable.
  bool load(const std::filesystem::path& file, std::string& error);
  bool loadText(std::string_view text, const std::string& file, std::string& error);
  // The look of `name`, or null when the table does not know it.
  const MaterialLook* find(std::string_view name) const;
  static const MaterialLook& fallback();
  std::size_t size() const { return looks_.size(); }

 private:
  std::unordered_map<std::string, MaterialLook> looks_;
};

}  // namespace mr
