#pragma once
// The game as it ships, in this process, for tests and benchmarks: every component type and the
// scene table with its scene files. Subscribe to what it notices, then launch a scene.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/game_config.h"
#include "app/registration.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"

namespace mr::test {

class GameApp {
 public:
  // `configure` changes the configuration before the app is made (the network, a store).
  explicit GameApp(const std::function<void(AppConfig&)>& configure = {}) {
    registerAllTypes(types_);
    AppConfig config = game::appConfig(types_);
    if (configure) configure(config);
    app_ = std::make_unique<App>(types_, std::move(config));
  }

  App& app() { return *app_; }
  const App& app() const { return *app_; }

  // Sets the level to play and loads the scene (a build index or a name) at once; throws when it
  // does not load.
  void launch(int index, int level) {
    GameManager::Instance().i_CurrentLevel = level;
    if (!app_->launch(index)) throw std::runtime_error("scene " + std::to_string(index) + " did not load");
  }
  void launch(std::string_view scene, int level) {
    const SceneEntry* entry = app_->scenes().entry(scene);
    if (!entry) throw std::runtime_error("no scene named " + std::string(scene));
    launch(entry->index, level);
  }

 private:
  TypeRegistry types_;  // outlives the app, which reads it to its end
  std::unique_ptr<App> app_;
};

}  // namespace mr::test
