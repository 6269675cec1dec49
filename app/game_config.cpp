#include "app/game_config.h"

#include <cstdlib>

#include "platform/scene_io/scene_file.h"

namespace mr::game {

std::vector<SceneEntry> sceneTable() {
  return {
      {0, "MainMenu", "main_menu.json"},
      {1, "LevelSelection", "level_selection.json"},
      {2, "Gameplay", "gameplay.json"},
      {3, "Demo", "demo.json"},
      {4, "LevelSelection15", "level_selection_15.json"},
      {5, "LevelStrip", "level_strip.json"},
      {6, "PlayerName", "player_name.json"},
      {7, "Leaderboard", "leaderboard.json"},
  };
}

std::filesystem::path assetsFolder() {
  const char* env = std::getenv("MILKRUN_ASSETS");
  if (env && *env) return env;
  return MILKRUN_ASSETS_DIR;
}

std::filesystem::path sceneFolder() {
  return assetsFolder() / "scenes";
}

AppConfig appConfig(const TypeRegistry& types) {
  AppConfig config;
  config.scenes = sceneTable();
  config.sceneSource = std::make_shared<SceneFileSource>(sceneFolder(), types);
  return config;
}

}  // namespace mr::game
