// The gameplay HUD's share of a frame: the game's gameplay scene with a started level, the clock
// running and the controller's per-frame loop, against the same scene with the clock stopped; and
// what one sound cue costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "core/sounds_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "tests/support/game_app.h"

namespace mr {
namespace {

struct Game {
  test::GameApp game;
  App* app = &game.app();
  explicit Game(int scene) {
    app->store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
    game.launch(scene, 14);               // level 14: 2:00, longer than any run here
    app->frame(1.0 / 30);
  }
};

// A started level: the clock counts down and its text is redrawn every frame.
void BM_GameplayFrameClockRunning(benchmark::State& state) {
  Game g(2);
  GameController::instance()->okbtn();
  for (auto _ : state) {
    GameManager::Instance().f_Munites = 2;  // never runs out
    g.app->frame(1.0 / 30);
  }
}
BENCHMARK(BM_GameplayFrameClockRunning)->Unit(benchmark::kMicrosecond);

// The armed level before its start: the same scene, the clock not running.
void BM_GameplayFrameClockStopped(benchmark::State& state) {
  Game g(2);
  for (auto _ : state) g.app->frame(1.0 / 30);
}
BENCHMARK(BM_GameplayFrameClockStopped)->Unit(benchmark::kMicrosecond);

// A button cue and a pause / resume pair on the main menu's manager.
void BM_SoundCues(benchmark::State& state) {
  Game g(0);
  SoundsManager& sounds = *SoundsManager::instance();
  for (auto _ : state) {
    sounds.Play_Sound(SoundsLocation::ButtonSound);
    sounds.Play_Sound(SoundsLocation::Pause);
    sounds.Play_Sound(SoundsLocation::Resume);
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SoundCues);

}  // namespace
}  // namespace mr
