// Tween benchmarks: a frame with many running tweens, and the cost of a repeated identical request.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/tween/tween.h"
#include "scenery/intro_rig.h"
#include "scenery/tween_loops.h"

namespace mr {
namespace {

enum class Mix { Move, Rotate, Scale, Scenery };

struct TweenBench {
  TypeRegistry types;
  std::unique_ptr<App> app;
  std::vector<GameObject*> objects;

  explicit TweenBench(int count, Mix mix) {
    app = std::make_unique<App>(types, AppConfig{});
    Tweens& tw = Tweens::of(*app);
    for (int i = 0; i < count; ++i) {
      GameObject& o = app->world().create("T" + std::to_string(i));
      o.setLocalPosition({static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
      objects.push_back(&o);
      Mix kind = mix == Mix::Scenery ? static_cast<Mix>(i % 3) : mix;
      // Long endless tweens, so that none ends while the benchmark runs.
      switch (kind) {
        case Mix::Move:
          tw.moveTo(o, Axes::Z, 500)
              .time(600)
              .loop(LoopType::PingPong)
              .easing(ease::kInOutCubic)
              .local()
              .start();
          break;
        case Mix::Rotate:
          tw.rotateTo(o, Axes::X, -1080)
              .speed(250)
              .loop(LoopType::Loop)
              .easing(ease::kLinear)
              .local()
              .start();
          break;
        case Mix::Scale:
          tw.scaleTo(o, Vec3{3, 3, 3}).time(600).loop(LoopType::PingPong).start();
          break;
        case Mix::Scenery:
          break;
      }
    }
    app->frame(1.0 / 60);  // every tween has started
  }
};

void runFrames(benchmark::State& state, Mix mix) {
  const int count = static_cast<int>(state.range(0));
  TweenBench b(count, mix);
  for (auto _ : state) b.app->frame(1.0 / 60);
  state.counters["tweens"] = static_cast<double>(Tweens::of(*b.app).count());
  state.counters["ns_per_tween"] =
      benchmark::Counter(static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole frame of the app with `count` running tweens; the figure to meet is 10,000 under 1 ms.
void BM_FrameWithMoveTweens(benchmark::State& state) {
  runFrames(state, Mix::Move);
}
void BM_FrameWithRotateTweens(benchmark::State& state) {
  runFrames(state, Mix::Rotate);
}
void BM_FrameWithScaleTweens(benchmark::State& state) {
  runFrames(state, Mix::Scale);
}
void BM_FrameWithMixedTweens(benchmark::State& state) {
  runFrames(state, Mix::Scenery);
}
BENCHMARK(BM_FrameWithMoveTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithRotateTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithScaleTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithMixedTweens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frame with the objects but no tweens, for comparison.
void BM_FrameWithoutTweens(benchmark::State& state) {
  TypeRegistry types;
  App app(types, AppConfig{});
  for (int i = 0; i < state.range(0); ++i) app.world().create("T" + std::to_string(i));
  for (auto _ : state) app.frame(1.0 / 60);
}
BENCHMARK(BM_FrameWithoutTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The request that every-frame scenery makes again and again, while `count` tweens run: the cost
// must not grow with the count.
void BM_RepeatedIdenticalRequest(benchmark::State& state) {
  TweenBench b(static_cast<int>(state.range(0)), Mix::Scenery);
  Tweens& tw = Tweens::of(*b.app);
  GameObject& arrow = b.app->world().create("arrow2");
  auto request = [&] {
    return tw.moveTo(arrow, Axes::Z, 99)
        .time(1)
        .loop(LoopType::PingPong)
        .easing(ease::kLinear)
        .local()
        .start();
  };
  request();
  for (auto _ : state) benchmark::DoNotOptimize(request());
  if (tw.count() != static_cast<std::size_t>(state.range(0)) + 1)
    state.SkipWithError("the request was not dropped");
}
BENCHMARK(BM_RepeatedIdenticalRequest)->Arg(10)->Arg(1000)->Arg(10000);

// A request whose completion C++ code names by member pointer, with every game type registered:
// the name is looked up in the registry at each request. The declaring class is registered
// (moveup::stop2), or only the classes built on it are (SwingPair::moveDown, found by a scan).
void completionRequest(benchmark::State& state, MethodKey method) {
  TypeRegistry types;
  registerAllTypes(types);
  App app(types, AppConfig{});
  Tweens& tw = Tweens::of(app);
  GameObject& o = app.world().create("rig");
  for (auto _ : state) {
    TweenBuilder b = tw.moveTo(o, Axes::Y, 3).time(1).onComplete(method, o);
    benchmark::DoNotOptimize(b.request().onComplete.data());
  }
  if (app.log().contains(LogLevel::Error, "not registered"))
    state.SkipWithError("the completion was not found");
}
void BM_CompletionOfARegisteredClass(benchmark::State& state) {
  completionRequest(state, &moveup::stop2);
}
void BM_CompletionOfABaseClass(benchmark::State& state) {
  completionRequest(state, &SwingPair::moveDown);
}
BENCHMARK(BM_CompletionOfARegisteredClass);
BENCHMARK(BM_CompletionOfABaseClass);

}  // namespace
}  // namespace mr
