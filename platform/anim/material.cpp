/*
 * Reads and changes texture offsets, and converts materials to and from scene values. The main
 * texture's offset has its own field while other properties share a list of pairs, and
 * setTextureOffset() decides between the two. fromValue() stores listed offsets through that same
 * method, so both routes follow one rule.
 */
#include "platform/anim/material.h"

namespace mr {

Vec2 Material::textureOffset(std::string_view property) const {
  if (isMainTexture(property)) return mainTextureOffset;
  for (const auto& [key, offset] : textureOffsets)
    if (key == property) return offset;
  // A property that was never set reads as a default Vec2, with no sign that it was missing.
  return {};
}

void Material::setTextureOffset(std::string_view property, Vec2 offset) {
  if (isMainTexture(property)) {
    mainTextureOffset = offset;
    return;
  }
  // Overwriting in place keeps one entry per property and the order in which they were first set.
  for (auto& [key, o] : textureOffsets)
    if (key == property) {
      o = offset;
      return;
    }
  textureOffsets.emplace_back(std::string(property), offset);
}

Value FieldTraits<Material>::toValue(const Material& m) {
  // The list is positional, so these four are written even when they hold defaults; only the fifth
  // element is optional.
  Value::List out{Value(m.name), Value(m.color), Value(m.mainTexture), Value(m.mainTextureOffset)};
  if (!m.textureOffsets.empty()) {
    Value::List offsets;
    for (const auto& [name, offset] : m.textureOffsets)
      offsets.push_back(Value::List{Value(name), Value(offset)});
    out.push_back(std::move(offsets));
  }
  return out;
}

bool FieldTraits<Material>::fromValue(const Value& v, Material& out, std::string& error) {
  // Parsing fills a local, so a failure at any element leaves `out` as it was.
  Material m;
  if (v.isString()) {
    m.name = v.asString();
    out = std::move(m);
    return true;
  }
  if (!v.isList() || v.asList().empty() || v.asList().size() > 5 || !v.asList()[0].isString()) {
    error = std::string("expected ") + expected() + ", got " + v.kindName();
    return false;
  }
  const Value::List& l = v.asList();
  m.name = l[0].asString();
  if (l.size() > 1 && !FieldTraits<Color>::fromValue(l[1], m.color, error)) {
    // The inner message is wrapped, so the reader learns which material and which element failed.
    error = "material \"" + m.name + "\": colour: " + error;
    return false;
  }
  if (l.size() > 2) {
    if (!l[2].isString()) {
      error =
          "material \"" + m.name + "\": expected the main texture's name as a text, got " + l[2].kindName();
      return false;
    }
    m.mainTexture = l[2].asString();
  }
  if (l.size() > 3 && !FieldTraits<Vec2>::fromValue(l[3], m.mainTextureOffset, error)) {
    error = "material \"" + m.name + "\": main-texture offset: " + error;
    return false;
  }
  if (l.size() > 4) {
    if (!l[4].isList()) {
      error = "material \"" + m.name + "\": expected a list of [property, [x, y]] offsets";
      return false;
    }
    for (const Value& e : l[4].asList()) {
      Vec2 offset;
      if (!e.isList() || e.asList().size() != 2 || !e.asList()[0].isString() ||
          !FieldTraits<Vec2>::fromValue(e.asList()[1], offset, error)) {
        error = "material \"" + m.name + "\": expected a texture offset as [property, [x, y]]";
        return false;
      }
      // A repeated property takes its last offset, and a "_MainTex" entry here replaces the offset
      // given as the fourth element.
      m.setTextureOffset(e.asList()[0].asString(), offset);
    }
  }
  out = std::move(m);
  return true;
}

}  // namespace mr
