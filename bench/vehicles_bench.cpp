// Vehicle benchmarks: a frame of many computer bikes riding a route on real bodies, against the
// same bikes riding round on fixed inputs with nobody driving them (the difference is what the
// drivers cost), and a frame of the motorbike's five buttons.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "vehicles/bike_ai.h"
#include "vehicles/bike_controls.h"

namespace mr {
namespace {

// A world with a flat ground, a four-corner route and a grid of bikes. The registry is declared
// before the app, so it is built first and destroyed last.
struct Fleet {
  TypeRegistry types;
  std::unique_ptr<App> app;

  Fleet(int bikes, bool driven) {
    registerAllTypes(types);
    app = std::make_unique<App>(types, AppConfig{});
    World& w = app->world();
    GameObject& ground = w.create("Ground");
    ground.setLocalPosition({0, -0.5f, 0});
    // One unit thick and centred at y -0.5, so the top surface lies at y 0.
    ground.addComponent<BoxCollider>().setSize({4000, 1, 4000});
    GameObject& holder = w.create("Route");
    auto& route = holder.addComponent<AIpts>();
    route.distanceFindFromPoint = 45;
    route.time_to_recover_MIN = 3;
    route.time_to_recover_MAX = 6;
    // Each row is x, yaw and z. The loop adds 45 degrees to the yaw, so the four points face 45,
    // 225, 315 and 135.
    const float corners[4][3] = {{150, 0, 90}, {150, 180, -90}, {-150, 270, -90}, {-150, 0, 90}};
    for (int i = 0; i < 4; ++i) {
      GameObject& p = w.create("WP" + std::to_string(i), &holder);
      p.setPosition({corners[i][0], 0, corners[i][2]});
      p.setEulerAngles({0, corners[i][1] + 45, 0});
      p.setTag("turn_right");
      route.AI_points_give.push_back(p.ref());
    }
    for (int i = 0; i < bikes; ++i) {
      GameObject& b = w.create("Bike" + std::to_string(i));
      // Rows of 20, 12 units apart. Bike 25 has column 5 and, by integer division, row 1, so it
      // stands at x -60, z -18.
      b.setLocalPosition(
          {static_cast<float>(i % 20) * 12 - 120, 0.05f, static_cast<float>(i / 20) * 12 - 30});
      b.setLocalEulerAngles({0, 45, 0});
      auto& box = b.addComponent<BoxCollider>();
      box.setSize({0.5f, 1, 1.8f});
      // Half the box's height, so its underside is level with the bike's origin, 0.05 above the
      // ground at the start.
      box.setCenter({0, 0.5f, 0});
      b.addComponent<RigidBody>().setMass(150);
      auto& m = b.addComponent<Motorbike>();
      m.turnRate = 15;
      if (driven) {
        b.addComponent<bikeAI1>();
      } else {
        // Nothing changes these inputs here, so the undriven bikes keep moving and still load the
        // physics.
        m.forwardThrottle = 0.9f;
        m.steer = 0.3f;
      }
    }
    // One simulated second runs before any measurement, which keeps first-frame work out of the
    // timings.
    for (int i = 0; i < 30; ++i) app->frame(1.0 / 30);
  }
};

// The fleet is built before the state loop, so only the frames themselves are timed.
void ridingBikes(benchmark::State& state, bool driven) {
  Fleet f(static_cast<int>(state.range(0)), driven);
  for (auto _ : state) f.app->frame(1.0 / 30);
  state.counters["bikes"] = static_cast<double>(state.range(0));
}

void BM_FrameWithDrivenBikes(benchmark::State& state) {
  ridingBikes(state, true);
}
void BM_FrameWithUndrivenBikes(benchmark::State& state) {
  ridingBikes(state, false);
}
// Both benchmarks take the same fleet sizes, so their times can be subtracted size by size.
BENCHMARK(BM_FrameWithDrivenBikes)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithUndrivenBikes)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// The five buttons of the player's bike, held, each finding "Left" and "Right" every frame.
void BM_FrameWithBikeButtons(benchmark::State& state) {
  TypeRegistry types;
  registerAllTypes(types);
  App app(types, AppConfig{});
  World& w = app.world();
  GameObject& bike = w.create("Bike");
  bike.addComponent<Motorbike>();
  // Created before the buttons because each of them takes a reference to it.
  GameObject& shift = w.create("Shift");
  for (const char* name : {"Forward", "Backward", "Left", "Right"}) {
    auto& c = w.create(name).addComponent<Controller_bike_orn>();
    c.PLAYER = bike.ref();
    c.shift = shift.ref();
    c.pressing = true;
  }
  auto& s = shift.addComponent<Controller_bike_orn>();
  s.PLAYER = bike.ref();
  s.shift = shift.ref();
  // Two hundred more named objects, so lookups by name run in a populated world.
  for (int i = 0; i < 200; ++i) w.create("Scenery" + std::to_string(i));
  for (auto _ : state) app.frame(1.0 / 60);
}
BENCHMARK(BM_FrameWithBikeButtons)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
