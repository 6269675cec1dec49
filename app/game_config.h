#pragma once
// The game's scene table and where its assets live.
#include <filesystem>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/scenes.h"

namespace mr::game {

// Build index 0 "MainMenu", 1 level selection, 2 "Gameplay", 3 the old demo road; then the other
// front-end screens, each reachable by name: 4 the fifteen-card level selection, 5 the scrolling
// level strip, 6 the name screen, 7 the leaderboard.
std::vector<SceneEntry> sceneTable();
// assets/ of the source tree, or $MILKRUN_ASSETS when set.
std::filesystem::path assetsFolder();
std::filesystem::path sceneFolder();
// An app configuration that loads the game's scenes from their files; the rest is left at its defaults.
AppConfig appConfig(const TypeRegistry& types);

}  // namespace mr::game
