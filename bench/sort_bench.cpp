// The name sort of SortMyWayOrn: the sweep over every character combination that the move order
// was first written as (kept here only, as the reference), against the sort the component uses.
// Both must give the same order; the component's must not stall a frame at 200 children.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "scenery/scene_utilities.h"
#include "scenery/scenery_types.h"

namespace mr {
namespace {

// The literal sweep: every (c1, c2, c3) from min_ACCII to max_ACCII - 1, then every position.
std::vector<std::size_t> referenceOrder(const SortMyWayOrn& s) {
  std::vector<std::size_t> order;
  const auto n = static_cast<std::size_t>(s.total_length);
  for (int c1 = s.min_ACCII; c1 < s.max_ACCII; ++c1)
    for (int c2 = s.min_ACCII; c2 < s.max_ACCII; ++c2)
      for (int c3 = s.min_ACCII; c3 < s.max_ACCII; ++c3)
        for (std::size_t k = 0; k < n; ++k)
          if (s.array2[k] == c1 && s.array3[k] == c2 && s.array4[k] == c3 && s.gameOBJS[k])
            order.push_back(k);
  return order;
}

// A holder with `count` children named at random (a few with digits, hyphens or short names, which
// stay) and the receiver "RANDOMT"; the names have been read.
struct SortBench {
  TypeRegistry types;
  std::unique_ptr<App> app;
  GameObject* holder = nullptr;
  SortMyWayOrn* sorter = nullptr;

  explicit SortBench(int count) {
    registerSceneryTypes(types);
    app = std::make_unique<App>(types, AppConfig{});
    World& world = app->world();
    world.create("RANDOMT");
    holder = &world.create("Holder");
    std::mt19937 gen(11);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
    for (int i = 0; i < count; ++i) {
      std::string name;
      const int len = i % 17 == 0 ? 2 : 3 + static_cast<int>(gen() % 6);
      for (int c = 0; c < len; ++c) name += letters[gen() % letters.size()];
      if (i % 13 == 0) name[1] = '-';
      world.create(name, holder);
    }
    sorter = &holder->addComponent<SortMyWayOrn>();
    sorter->fromThis = holder->ref();
    sorter->total_length = static_cast<int>(holder->childCount());
    sorter->sorter_alpha();
  }
  bool agrees() const { return referenceOrder(*sorter) == sorter->moveOrder(); }
};

void BM_SortOrderReference(benchmark::State& state) {
  SortBench b(static_cast<int>(state.range(0)));
  if (!b.agrees()) return state.SkipWithError("the sort and the sweep disagree");
  for (auto _ : state) benchmark::DoNotOptimize(referenceOrder(*b.sorter));
}
BENCHMARK(BM_SortOrderReference)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SortOrder(benchmark::State& state) {
  SortBench b(static_cast<int>(state.range(0)));
  if (!b.agrees()) return state.SkipWithError("the sort and the sweep disagree");
  for (auto _ : state) benchmark::DoNotOptimize(b.sorter->moveOrder());
}
BENCHMARK(BM_SortOrder)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The whole delayed call: the order and the moves under "RANDOMT".
void BM_SortAndMove(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<SortBench>(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    b->sorter->sorter_alpha_next2();
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SortAndMove)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
