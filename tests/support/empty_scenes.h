#pragma once
// Points the game's scene table at empty scenes for as long as it lives, so that a test building
// its own objects in code is not joined by the real main menu (its music, adverts and first-run
// privacy panel at time scale 0).
#include <filesystem>
#include <optional>
#include <string>

namespace mr::test {

class EmptyScenes {
 public:
  explicit EmptyScenes(const std::filesystem::path& folder);
  ~EmptyScenes();
  EmptyScenes(const EmptyScenes&) = delete;
  EmptyScenes& operator=(const EmptyScenes&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace mr::test
