#pragma once
// Materials: a colour, a main texture and texture offsets. A renderer owns its materials by value,
// so changing the colour or the offset of one renderer's material never touches another's.
//
// In a scene file a material is its name alone ("Asphalt") or a list
//   [name, colour, main texture, main-texture offset, [[property, offset], ...]]
// of which everything after the name may be left off from the end, e.g. ["Red", [1, 0, 0]] or
// ["Belt", [1, 1, 1], "belt_diffuse", [0, 0.5]]. Colours are [r, g, b] or [r, g, b, a]; offsets [x, y].
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/field_traits.h"
#include "platform/math/math.h"

namespace mr {

struct Material {
  std::string name;
  Color color;
  std::string mainTexture;
  Vec2 mainTextureOffset;
  // Offsets of texture properties other than the main texture, in the order they were first set.
  std::vector<std::pair<std::string, Vec2>> textureOffsets;

  // The main texture answers to "_MainTex" as well as to "" (the shader's usual name for it).
  static bool isMainTexture(std::string_view property) { return property.empty() || property == "_MainTex"; }
  Vec2 textureOffset(std::string_view property) const;
  void setTextureOffset(std::string_view property, Vec2 offset);

  friend bool operator==(const Material&, const Material&) = default;
};

template <>
struct FieldTraits<Material> {
  static constexpr bool kIsReference = false;
  static const char* expected() {
    return "a material: its name, or [name, colour, main texture, [x, y] offset, [[property, [x, y]], ...]]";
  }
  static Value toValue(const Material& m);
  static bool fromValue(const Value& v, Material& out, std::string& error);
};

}  // namespace mr
