// Engine benchmarks: a frame of a busy world against a bare loop, delayed calls, scene loading
// against the bare JSON parse, and find by name as the world grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/scene_io/scene_file.h"

namespace mr {
namespace {

constexpr int kObjects = 10000;

std::string nameOf(int i) {
  return "Obj" + std::to_string(i);
}

// Each frame: find another object by name and write a field of it.
struct Seeker : Component {
  std::string targetName;
  int hits = 0;
  void update() override {
    // The target must carry a Seeker, as the result of getComponent is not checked; in this
    // benchmark every object is created with one. The name is looked up anew on each update, since
    // that lookup is part of the cost being measured.
    if (GameObject* o = world().find(targetName)) o->getComponent<Seeker>()->hits++;
  }
};

void BM_FrameOf10kSeekers(benchmark::State& state) {
  TypeRegistry types;
  types.add<Seeker>("Seeker");
  App app(types, {});
  for (int i = 0; i < kObjects; ++i) {
    auto& s = app.world().create(nameOf(i)).addComponent<Seeker>();
    // 7919 shares no factor with 10,000, so each object is the target of exactly one other lookup,
    // in scattered order: Obj1 seeks Obj7919, Obj2 seeks Obj5838 (15838 % 10000). The largest
    // product, about 79 million, fits an int.
    s.targetName = nameOf((i * 7919) % kObjects);
  }
  app.frame(1.0 / 30);  // starts
  for (auto _ : state) app.frame(1.0 / 30);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_FrameOf10kSeekers)->Unit(benchmark::kMicrosecond);

// The same work without the engine: virtual calls and unordered_map lookups over a vector.
struct BareBase {
  virtual ~BareBase() = default;
  virtual void update() = 0;
};
struct BareSeeker : BareBase {
  std::unordered_map<std::string, BareSeeker*>* byName = nullptr;
  std::string targetName;
  int hits = 0;
  void update() override {
    auto it = byName->find(targetName);
    if (it != byName->end()) it->second->hits++;
  }
};

// Uses the same names and target formula as the Seeker benchmark, so both make the same lookups
// and the gap between them is what the engine adds.
void BM_BareLoopOf10k(benchmark::State& state) {
  std::unordered_map<std::string, BareSeeker*> byName;
  std::vector<std::unique_ptr<BareBase>> all;
  for (int i = 0; i < kObjects; ++i) {
    auto s = std::make_unique<BareSeeker>();
    s->byName = &byName;
    s->targetName = nameOf((i * 7919) % kObjects);
    // The map only borrows the pointer, taken before the move below empties s. It stays valid
    // because the vector takes over the same heap object, even when the vector itself grows.
    byName[nameOf(i)] = s.get();
    all.push_back(std::move(s));
  }
  for (auto _ : state)
    for (auto& b : all) b->update();
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BareLoopOf10k)->Unit(benchmark::kMicrosecond);

struct Callee : Component {
  int fired = 0;
  void Fire() { ++fired; }
  // callLater names the method by text, so Fire is registered here under the same string the
  // benchmark passes.
  static void describe(TypeBuilder<Callee>& t) { t.method("Fire", &Callee::Fire); }
};

// Schedules 10,000 delayed calls spread over a second, then runs frames until all have fired.
void BM_DelayedCalls10k(benchmark::State& state) {
  TypeRegistry types;
  types.add<Callee>("Callee");
  App app(types, {});
  auto& c = app.world().create("C").addComponent<Callee>();
  for (auto _ : state) {
    // Delays run from 0 to 29/30 s in steps of one frame. As 10,000 is 333 * 30 + 10, the first
    // ten delays get 334 calls each and the others 333.
    for (int i = 0; i < kObjects; ++i) c.callLater("Fire", (i % 30) / 30.0);
    // 31 frames advance 31/30 s, past the longest delay of 29/30 s, so one iteration's calls do
    // not pile up into the next.
    for (int f = 0; f < 31; ++f) app.frame(1.0 / 30);
  }
  if (app.world().pendingCallCount() != 0) state.SkipWithError("calls left pending");
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DelayedCalls10k)->Unit(benchmark::kMicrosecond);

struct Prop : Component {
  float speed = 0;
  int stage = 0;
  std::string label;
  Vec3 offset;
  ObjectRef target;
  // These names are the keys that generatedScene writes under "fields"; a field renamed here must
  // be renamed there too.
  static void describe(TypeBuilder<Prop>& t) {
    t.field("speed", &Prop::speed)
        .field("stage", &Prop::stage)
        .field("label", &Prop::label)
        .field("offset", &Prop::offset)
        .field("target", &Prop::target);
  }
};

// Builds root groups of up to nine children, counting the groups themselves: 5,000 objects make
// 500 full groups, while 12 make one group of ten and a second with a single child. Each child
// refers to its own group by name, so loading has references to resolve as well as plain values.
std::string generatedScene(int objects) {
  nlohmann::json roots = nlohmann::json::array();
  int made = 0;
  for (int g = 0; made < objects; ++g) {
    nlohmann::json group = {{"name", "Group" + std::to_string(g)},
                            {"position", {g, 0, 0}},
                            {"children", nlohmann::json::array()}};
    ++made;
    for (int k = 0; k < 9 && made < objects; ++k, ++made) {
      nlohmann::json child = {{"name", "Item" + std::to_string(k)},
                              {"position", {k, 1.5, -2}},
                              {"rotation", {0, 45 * k, 0}},
                              {"components",
                               {{{"type", "Prop"},
                                 {"fields",
                                  {{"speed", 1.5 * k},
                                   {"stage", k},
                                   {"label", "item"},
                                   {"offset", {0, 1, 0}},
                                   {"target", {{"ref", "Group" + std::to_string(g)}}}}}}}}};
      group["children"].push_back(child);
    }
    roots.push_back(group);
  }
  return nlohmann::json{{"objects", roots}}.dump();
}

void BM_ParseOnly5kSceneJson(benchmark::State& state) {
  const std::string text = generatedScene(5000);
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly5kSceneJson)->Unit(benchmark::kMillisecond);

// Starts from the same text as the parse-only benchmark and counts the same bytes, so the two
// rates can be compared directly.
void BM_Load5kSceneFile(benchmark::State& state) {
  const std::string text = generatedScene(5000);
  TypeRegistry types;
  types.add<Prop>("Prop");
  App app(types, {});
  for (auto _ : state) {
    std::string error;
    auto scene = prepareSceneText(text, "generated.json", types, error);
    if (!scene) {
      state.SkipWithError(error.c_str());
      // SkipWithError does not leave the loop by itself, and without the break the empty scene
      // would be used below.
      break;
    }
    scene->build(app.world());
    // Unloading is kept off the clock, yet must happen every time, or the world would grow with
    // each iteration.
    state.PauseTiming();
    app.world().unloadScene(app.world().currentScene());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Load5kSceneFile)->Unit(benchmark::kMillisecond);

// Find by name must not scan the world: the same cost at 1,000 and 100,000 objects.
void BM_FindByName(benchmark::State& state) {
  TypeRegistry types;
  App app(types, {});
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) app.world().create(nameOf(i));
  std::vector<std::string> probes;
  // Every probe names an object that exists, so only successful finds are timed. With i = 1 the
  // name is Obj729 among 1,000 objects and Obj4729 among 100,000. The names are built beforehand
  // to keep string building out of the measurement.
  for (int i = 0; i < 1024; ++i) probes.push_back(nameOf((i * 104729) % n));
  std::size_t k = 0;
  // The mask wraps k over the 1,024 probes, which works because that count is a power of two;
  // change both together.
  for (auto _ : state) benchmark::DoNotOptimize(app.world().find(probes[k++ & 1023]));
}
BENCHMARK(BM_FindByName)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace mr
