// The screen layer's CPU side per frame: laying out the UI and building the draw list of the main
// menu and of the gameplay HUD in play (the part the GL side only uploads), and one hit test of
// the pointer.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "core/game_controller.h"
#include "platform/engine/app.h"
#include "platform/screen/draw_list.h"
#include "platform/ui/layout.h"
#include "tests/support/game_app.h"

namespace mr {
namespace {

struct Screen {
  test::GameApp game;
  screen::TextAtlas atlas;
  std::ostringstream err;
  std::unique_ptr<screen::ScreenBuilder> builder;
  screen::DrawList list;

  explicit Screen(int scene) {
    game.app().store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
    game.launch(scene, 1);
    std::string error;
    screen::SpriteTable sprites;
    if (!sprites.load(MILKRUN_ASSETS_DIR "/ui/sprites.json", error) ||
        !atlas.load(screen::TextAtlas::defaultRegular(), screen::TextAtlas::defaultBold(),
                    screen::TextAtlas::defaultIcons(), error))
      throw std::runtime_error(error);
    builder = std::make_unique<screen::ScreenBuilder>(std::move(sprites), atlas, err);
    for (int i = 0; i < 120; ++i) game.app().frame(1.0 / 30);  // the menu slides in
  }
};

void BM_ScreenDrawListMainMenu(benchmark::State& state) {
  Screen s(0);
  for (auto _ : state) {
    s.builder->build(s.game.app().world(), 1280, 720, s.list);
    benchmark::DoNotOptimize(s.list.vertices().data());
  }
  state.counters["quads"] = static_cast<double>(s.list.quads());
}
BENCHMARK(BM_ScreenDrawListMainMenu)->Unit(benchmark::kMicrosecond);

void BM_ScreenDrawListGameplayHud(benchmark::State& state) {
  Screen s(2);
  GameController::instance()->okbtn();
  s.game.app().frame(1.0 / 30);
  for (auto _ : state) {
    s.builder->build(s.game.app().world(), 1280, 720, s.list);
    benchmark::DoNotOptimize(s.list.vertices().data());
  }
  state.counters["quads"] = static_cast<double>(s.list.quads());
}
BENCHMARK(BM_ScreenDrawListGameplayHud)->Unit(benchmark::kMicrosecond);

// What a press costs to find its target: the layout of the gameplay scene and a hit test.
void BM_ScreenLayoutAndHitTest(benchmark::State& state) {
  Screen s(2);
  UiLayout layout;
  for (auto _ : state) {
    layout.build(s.game.app().world(), 1280, 720);
    benchmark::DoNotOptimize(layout.hit({640, 530}));
  }
  state.counters["nodes"] = static_cast<double>(layout.nodes().size());
}
BENCHMARK(BM_ScreenLayoutAndHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
