// The front end's costs: opening the main menu (the scene read, built and started with its entry
// animation), a menu frame while that animation runs and once it has settled, the level-selection
// screen's arrows, and a frame of sliding panels.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/game_manager.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/ui/controls.h"
#include "tests/support/game_app.h"

namespace mr {
namespace {

constexpr double kFrame = 1.0 / 30;

struct Game {
  test::GameApp game;
  App* app = &game.app();
  Game() { app->store().setInt("FIRSTTIMEOPENING", 0); }
};

// From nothing to the first frame of the menu: the scene file read and checked, the objects built,
// every start run and the entry animation requested.
void BM_OpenMainMenu(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    g.app->scenes().loadNow(0);
    g.app->frame(kFrame);
  }
}
BENCHMARK(BM_OpenMainMenu)->Unit(benchmark::kMicrosecond);

// A menu frame: while the seven entry tweens run, and after they have ended.
void BM_MainMenuFrame(benchmark::State& state) {
  const bool animating = state.range(0) != 0;
  Game g;
  g.app->launch(0);
  g.app->frame(kFrame);
  if (!animating)
    for (int i = 0; i < 120; ++i) g.app->frame(kFrame);
  MainMenu& menu = *MainMenu::instance();
  int frame = 0;
  for (auto _ : state) {
    if (animating && ++frame % 90 == 0) {
      state.PauseTiming();
      menu.quit_No();  // the entry animation again, before the last one has ended
      state.ResumeTiming();
    }
    g.app->frame(kFrame);
  }
}
BENCHMARK(BM_MainMenuFrame)->Arg(1)->Arg(0)->ArgName("animating")->Unit(benchmark::kMicrosecond);

// One step along the ten-card row and back.
void BM_LevelSelectionArrows(benchmark::State& state) {
  Game g;
  g.app->launch(1);
  g.app->frame(kFrame);
  levelselection1& screen = *g.app->world().findObjectOfType<levelselection1>();
  for (auto _ : state) {
    screen.next1();
    screen.back1();
  }
}
BENCHMARK(BM_LevelSelectionArrows)->Unit(benchmark::kNanosecond);

// A frame of n sliding panels.
void BM_SlidingPanels(benchmark::State& state) {
  Game g;
  g.app->launch(7);
  World& w = g.app->world();
  for (int i = 0; i < state.range(0); ++i) {
    GameObject& panel = w.create("Panel" + std::to_string(i), nullptr, false);
    panel.addComponent<AnchoredRect>();
    auto& slide = panel.addComponent<UI_SlideIn>();
    slide.slideType = static_cast<SlideType>(i % 4);
    slide.smooth = 0.05f;
    panel.setActive(true);
  }
  g.app->frame(kFrame);
  for (auto _ : state) g.app->frame(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SlidingPanels)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
