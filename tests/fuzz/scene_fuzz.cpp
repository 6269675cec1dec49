// Fuzzing the scene reader: any text as the first scene of the game, built with every component
// type the game registers, then a few frames played. A scene file may be refused; it may never
// crash the game. Other scenes of the table load from the game's own files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/game_config.h"
#include "app/registration.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/scene_io/scene_file.h"

namespace {

// Build index 0 comes from the fuzzer's text; every other index from the game's files.
class FuzzedFirstScene : public mr::SceneSource {
 public:
  FuzzedFirstScene(std::string_view text, const mr::TypeRegistry& types,
                   std::shared_ptr<mr::SceneSource> files)
      : text_(text), types_(types), files_(std::move(files)) {}
  std::unique_ptr<mr::PreparedScene> prepare(const mr::SceneEntry& entry, std::string& error) override {
    if (entry.index == 0) return mr::prepareSceneText(text_, "fuzzed.json", types_, error);
    return files_->prepare(entry, error);
  }

 private:
  std::string_view text_;
  const mr::TypeRegistry& types_;
  std::shared_ptr<mr::SceneSource> files_;
};

const mr::TypeRegistry& types() {
  static const auto* registry = [] {
    auto* r = new mr::TypeRegistry;
    mr::registerAllTypes(*r);
    return r;
  }();
  return *registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  mr::AppConfig config = mr::game::appConfig(types());
  config.sceneSource = std::make_shared<FuzzedFirstScene>(text, types(), config.sceneSource);
  mr::App app(types(), std::move(config));
  if (!app.launch(0)) return 0;
  for (int i = 0; i < 5 && !app.quitRequested(); ++i) app.frame(1.0 / 30.0);
  return 0;
}
