#pragma once
// Scene files: one JSON file per scene, a tree of objects with their components and field values.
//
//   {"objects": [
//     {"name": "GamePlay", "tag": "Untagged", "active": true,
//      "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//      "components": [{"type": "Spinner", "enabled": true, "fields": {"speed": 90, "target": {"ref":
//      "Rig/Arm"}}}], "children": [ ... ]}
//   ]}
//
// "position", "rotation" (Euler degrees) and "scale" are local. A reference is {"ref": "path"}: the
// names from a root object of the same file down to the object, separated by "/"; a component
// field takes the component of its type on that object. Errors name the file, the place in it
// (a JSON pointer, or line and column for syntax errors) and what was expected.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/scenes.h"

namespace mr {

class TypeRegistry;

class SceneFileSource : public SceneSource {
 public:
  SceneFileSource(std::filesystem::path folder, const TypeRegistry& types);
  std::unique_ptr<PreparedScene> prepare(const SceneEntry& entry, std::string& error) override;

 private:
  std::filesystem::path folder_;
  const TypeRegistry& types_;
};

// Reads a scene from text; `fileName` is used in messages.
std::unique_ptr<PreparedScene> prepareSceneText(std::string_view text, std::string_view fileName,
                                                const TypeRegistry& types, std::string& error);

}  // namespace mr
