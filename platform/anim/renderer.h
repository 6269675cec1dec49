#pragma once
// Renderers: a drawn mesh with its list of materials. A mesh renderer draws one of the primitive
// shapes (a unit shape, sized by the object's scale); a skinned-mesh renderer draws a named
// skinned mesh. Their enabled flag is whether they are drawn (see drawable.h).
//
// Scene fields: "materials" (a list of materials, see material.h), and "shape" ("box", "sphere",
// "cylinder", "capsule" or "plane") or "mesh" (a mesh name).
#include <string>
#include <vector>

#include "platform/anim/drawable.h"
#include "platform/anim/material.h"
#include "platform/engine/registry.h"

namespace mr {

class Renderer : public Drawable {
 public:
  // A copy of the material list; hand a changed list back with setMaterials().
  std::vector<Material> materials() const { return materials_; }
  const std::vector<Material>& materialsView() const { return materials_; }
  void setMaterials(std::vector<Material> materials) { materials_ = std::move(materials); }
  std::size_t materialCount() const { return materials_.size(); }
  // This renderer's own first material; a renderer without any gets a plain white one.
  Material& material();
  // Makes `m` the first material (the others stay).
  void setMaterial(const Material& m);
  // Material slot `index`, or null past the end.
  Material* materialAt(std::size_t index);

 protected:
  template <class T>
  static void describeMaterials(TypeBuilder<T>& t) {
    std::vector<Material> T::*materials = &Renderer::materials_;
    t.field("materials", materials);
  }
  std::vector<Material> materials_;
};

enum class PrimitiveShape { Box, Sphere, Cylinder, Capsule, Plane };
const char* primitiveShapeName(PrimitiveShape shape);

template <>
struct FieldTraits<PrimitiveShape> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "\"box\", \"sphere\", \"cylinder\", \"capsule\" or \"plane\""; }
  static Value toValue(PrimitiveShape s) { return primitiveShapeName(s); }
  static bool fromValue(const Value& v, PrimitiveShape& out, std::string& error);
};

// A mesh renderer's "shape" as a scene gives it: one of the primitives, or a name that is none of
// them, kept as it stands so that the object is still drawn (as a placeholder the eye catches)
// and the name can be reported.
struct RendererShape {
  PrimitiveShape kind = PrimitiveShape::Box;
  std::string unknown;  // the name, when it is none of the primitives
};

// Any string is taken; one that names no primitive comes with a warning in `error` (the set
// still succeeds), so a scene reader can say where it is and go on.
template <>
struct FieldTraits<RendererShape> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return FieldTraits<PrimitiveShape>::expected(); }
  static Value toValue(const RendererShape& s);
  static bool fromValue(const Value& v, RendererShape& out, std::string& error);
};

class MeshRenderer : public Renderer {
 public:
  PrimitiveShape shape = PrimitiveShape::Box;
  // The shape name a scene gave that no primitive has (empty when `shape` holds it).
  std::string unknownShape;
  RendererShape rendererShape() const { return {shape, unknownShape}; }
  void setRendererShape(const RendererShape& s) {
    shape = s.kind;
    unknownShape = s.unknown;
  }
  static void describe(TypeBuilder<MeshRenderer>& t);
};

class SkinnedMeshRenderer : public Renderer {
 public:
  std::string mesh;
  static void describe(TypeBuilder<SkinnedMeshRenderer>& t);
};

}  // namespace mr
