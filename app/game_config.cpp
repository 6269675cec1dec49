#include "app/game_config.h"

#include <cstdlib>
#include <system_error>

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

namespace {

bool holdsScenes(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder / "scenes", ec);
}

}  // namespace

AssetsSearch findAssets() {
  AssetsSearch search;
  auto look = [&](const std::filesystem::path& folder) {
    search.tried.push_back(folder);
    if (holdsScenes(folder)) search.found = folder;
    return search.found.has_value();
  };
  if (const char* env = std::getenv("MILKRUN_ASSETS"); env && *env) {
    look(env);
    return search;
  }
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {  // no /proc: only the source tree is left to try
    look(MILKRUN_ASSETS_DIR);
    return search;
  }
  if (look(exe.parent_path().parent_path() / "share" / "milkrun")) return search;
  // The source tree's assets belong to the executables of its own build tree only: an installed
  // or copied game must not quietly read a checkout that happens to be on the same machine.
  if (std::filesystem::equivalent(exe.parent_path(), MILKRUN_BUILD_BIN_DIR, ec)) look(MILKRUN_ASSETS_DIR);
  return search;
}

std::filesystem::path assetsFolder() {
  auto search = findAssets();
  return search.found ? *search.found : search.tried.back();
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
