#include "platform/anim/renderer.h"

#include <array>

namespace mr {

Material& Renderer::material() {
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

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.alias("Renderer").field("shape", &MeshRenderer::shape);
  describeMaterials(t);
}

void SkinnedMeshRenderer::describe(TypeBuilder<SkinnedMeshRenderer>& t) {
  t.alias("Renderer").field("mesh", &SkinnedMeshRenderer::mesh);
  describeMaterials(t);
}

}  // namespace mr
