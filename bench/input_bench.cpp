// Player input benchmarks on level 1 in play: what the focus ring costs every frame (finding the
// controls a key could reach), and one key held and let go on the gas pedal.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_config.h"
#include "app/input_bindings.h"
#include "app/registration.h"
#include "core/game_manager.h"
#include "platform/engine/registry.h"
#include "platform/input/input.h"

namespace mr {
namespace {

struct InputBench {
  InputBench() {
    registerAllTypes(types);
    app = std::make_unique<App>(types, game::appConfig(types));
    GameManager::Instance().i_CurrentLevel = 1;
    input = &PlayerInput::install(*app, game::inputBindings());
    app->store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
    app->launch(2);
    for (int i = 0; i < 3; ++i) app->frame(1.0 / 60);
    input->inputDown("Return");
    input->inputUp("Return");
    for (int i = 0; i < 3; ++i) app->frame(1.0 / 60);
  }
  TypeRegistry types;
  std::unique_ptr<App> app;
  PlayerInput* input = nullptr;
};

void BM_FocusRingPerFrame(benchmark::State& state) {
  InputBench b;
  for (auto _ : state) b.input->endOfFrame();
}
BENCHMARK(BM_FocusRingPerFrame)->Unit(benchmark::kMicrosecond);

void BM_KeyHoldsThePedal(benchmark::State& state) {
  InputBench b;
  for (auto _ : state) {
    b.input->inputDown("Up");
    b.input->inputUp("Up");
  }
}
BENCHMARK(BM_KeyHoldsThePedal)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
