/*
 * Writes a scene without objects for every entry of the scene table and points MILKRUN_ASSETS at
 * them until destruction, which restores the earlier value.
 */
#include "tests/support/empty_scenes.h"

#include <cstdlib>
#include <fstream>

#include "app/game_config.h"

namespace mr::test {

EmptyScenes::EmptyScenes(const std::filesystem::path& folder) {
  // Copied, because setenv may invalidate the returned pointer.
  if (const char* old = std::getenv("MILKRUN_ASSETS")) previous_ = old;
  std::filesystem::create_directories(folder / "scenes");
  for (const SceneEntry& e : game::sceneTable())
    std::ofstream(folder / "scenes" / e.file) << R"({"objects": []})";
  ::setenv("MILKRUN_ASSETS", folder.c_str(), 1);
}

EmptyScenes::~EmptyScenes() {
  if (previous_)
    ::setenv("MILKRUN_ASSETS", previous_->c_str(), 1);
  else
    ::unsetenv("MILKRUN_ASSETS");
}

}  // namespace mr::test
