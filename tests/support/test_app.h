#pragma once
// A small app for tests: in-memory store, scenes built by code, a frame helper.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"

namespace mr::test {

// Scenes whose content is a function of the world.
class CodeScenes : public SceneSource {
 public:
  std::map<std::string, std::function<void(World&)>> builders;
  std::unique_ptr<PreparedScene> prepare(const SceneEntry& entry, std::string& error) override;
};

struct TestApp {
  explicit TestApp(std::function<void(TypeRegistry&)> registerTypes = {},
                   std::vector<SceneEntry> table = {
                       {0, "Zero", "zero"}, {1, "One", "one"}, {2, "Two", "two"}});

  World& world() { return app->world(); }
  // Runs n frames of 1/30 s real time.
  void frames(int n, double dt = 1.0 / 30.0) {
    for (int i = 0; i < n; ++i) app->frame(dt);
  }
  void seconds(double s, double dt = 1.0 / 30.0) { frames(static_cast<int>(s / dt + 0.5), dt); }
  bool logged(LogLevel level, std::string_view fragment) const {
    return app->log().contains(level, fragment);
  }

  TypeRegistry types;
  std::shared_ptr<CodeScenes> scenes = std::make_shared<CodeScenes>();
  std::unique_ptr<App> app;
};

}  // namespace mr::test
