/*
 * Gives access to a renderer's materials and converts shape names to and from scene values. Two
 * parsers share one name table: the one for PrimitiveShape rejects an unknown name, while the one
 * for RendererShape builds on it but keeps the name and succeeds.
 */
#include "platform/anim/renderer.h"

#include <array>

namespace mr {

Material& Renderer::material() {
  // An empty list gains a material here, so even a read through this method can change the count.
  // The reference points into materials_ and does not outlast a replacement of the list.
  if (materials_.empty()) materials_.push_back(Material{});
  return materials_.front();
}

void Renderer::setMaterial(const Material& m) {
  if (materials_.empty()) {
    materials_.push_back(m);
  } else {
    materials_.front() = m;
  }
}

Material* Renderer::materialAt(std::size_t index) {
  return index < materials_.size() ? &materials_[index] : nullptr;
}

namespace {
// Indexed by the enum's value, so the order must match PrimitiveShape: Cylinder is 2 and gives
// "cylinder".
constexpr std::array<const char*, 5> kShapeNames = {"box", "sphere", "cylinder", "capsule", "plane"};
}

const char* primitiveShapeName(PrimitiveShape shape) {
  return kShapeNames[static_cast<std::size_t>(shape)];
}

bool FieldTraits<PrimitiveShape>::fromValue(const Value& v, PrimitiveShape& out, std::string& error) {
  if (v.isString())
    for (std::size_t i = 0; i < kShapeNames.size(); ++i)
      if (v.asString() == kShapeNames[i]) {
        out = static_cast<PrimitiveShape>(i);
        return true;
      }
  error = std::string("expected ") + expected() + ", got " +
          (v.isString() ? "\"" + v.asString() + "\"" : std::string(v.kindName()));
  return false;
}

Value FieldTraits<RendererShape>::toValue(const RendererShape& s) {
  return s.unknown.empty() ? Value(primitiveShapeName(s.kind)) : Value(s.unknown);
}

bool FieldTraits<RendererShape>::fromValue(const Value& v, RendererShape& out, std::string& error) {
  if (!v.isString()) return FieldTraits<PrimitiveShape>::fromValue(v, out.kind, error);
  std::string ignored;
  if (FieldTraits<PrimitiveShape>::fromValue(v, out.kind, ignored)) {
    // `out` may still hold an unknown name from an earlier set, which toValue() would prefer over
    // the kind.
    out.unknown.clear();
    return true;
  }
  // Succeeds with `error` filled in, so a caller has to look at the text even when the result is
  // true.
  out.kind = PrimitiveShape::Box;
  out.unknown = v.asString();
  error = "unknown shape \"" + out.unknown + "\" (expected " + expected() + "); it is drawn as a placeholder";
  return true;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.alias("Renderer").property("shape", &MeshRenderer::rendererShape, &MeshRenderer::setRendererShape);
  describeMaterials(t);
}

void SkinnedMeshRenderer::describe(TypeBuilder<SkinnedMeshRenderer>& t) {
  t.alias("Renderer").field("mesh", &SkinnedMeshRenderer::mesh);
  describeMaterials(t);
}

}  // namespace mr
