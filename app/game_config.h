#pragma once
// The game's scene table and where its assets live.
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/scenes.h"

namespace mr::game {

// Build index 0 "MainMenu", 1 level selection, 2 "Gameplay", 3 the old demo road; then the other
// front-end screens, each reachable by name: 4 the fifteen-card level selection, 5 the scrolling
// level strip, 6 the name screen, 7 the leaderboard.
std::vector<SceneEntry> sceneTable();

// Where the assets were looked for, in order, and the first that holds the game's scenes.
struct AssetsSearch {
  std::vector<std::filesystem::path> tried;
  std::optional<std::filesystem::path> found;
};
// $MILKRUN_ASSETS when set (and then only there); else share/milkrun beside the executable's
// bin/ folder (an installed game); else, for the build tree's own executables, the source
// tree's assets/.
AssetsSearch findAssets();
// The folder findAssets() found, or the last place it looked when none holds the scenes.
std::filesystem::path assetsFolder();
std::filesystem::path sceneFolder();
// An app configuration that loads the game's scenes from their files; the rest is left at its defaults.
AppConfig appConfig(const TypeRegistry& types);

}  // namespace mr::game
