/*
 * Builds an App whose scenes are plain functions looked up by scene name: prepare wraps the
 * function in a CodeScene, whose build runs it on the world.
 */
#include "tests/support/test_app.h"

namespace mr::test {

namespace {
class CodeScene : public PreparedScene {
 public:
  explicit CodeScene(std::function<void(World&)> f) : f_(std::move(f)) {}
  void build(World& world) const override {
    if (f_) f_(world);
  }

 private:
  std::function<void(World&)> f_;
};
}  // namespace

std::unique_ptr<PreparedScene> CodeScenes::prepare(const SceneEntry& entry, std::string&) {
  // A scene name without a builder gives an empty scene, not an error.
  auto it = builders.find(entry.name);
  return std::make_unique<CodeScene>(it == builders.end() ? nullptr : it->second);
}

TestApp::TestApp(std::function<void(TypeRegistry&)> registerTypes, std::vector<SceneEntry> table) {
  if (registerTypes) registerTypes(types);
  AppConfig config;
  config.scenes = std::move(table);
  config.sceneSource = scenes;
  app = std::make_unique<App>(types, std::move(config));
}

}  // namespace mr::test
