// What the route and chase scripts cost in the game's gameplay scene: one parking test, one turn of
// the guide arrow (two finds by name and a look-at), one ram of an enemy, and a whole frame of a
// parking level with the car waiting next to its spot; and the minimap's plan of the ground, read from
// the world and laid on the map's frame when a stage begins, and laid again as the frame follows the
// vehicle off it.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "missions/chase.h"
#include "missions/level_view.h"
#include "missions/route.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphics.h"
#include "tests/support/game_app.h"

namespace mr {
namespace {

struct Level {
  test::GameApp game;
  App* app = &game.app();
  explicit Level(int level) {
    app->store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
    game.launch(2, level);
    app->frame(1.0 / 30);
    GameController::instance()->okbtn();
    app->frame(1.0 / 30);
  }
  GameObject& named(const char* name) { return *app->world().findIncludingInactive(name); }
  // The car held 3 units from the first spot of level 4: the test runs, nothing changes.
  void carNearTheSpot() {
    GameObject& car = named("PlayerCar");
    car.getComponent<RigidBody>()->setKinematic(true);
    car.setPosition(named("Spot4_0").position() + Vec3{3, 0, 0});
  }
};

void BM_ParkingTest(benchmark::State& state) {
  Level l(4);
  l.carNearTheSpot();
  checkDistance& spot = *l.named("Spot4_0").getComponent<checkDistance>();
  for (auto _ : state) spot.update();
}
BENCHMARK(BM_ParkingTest)->Unit(benchmark::kNanosecond);

void BM_MapPiecesOfTheGround(benchmark::State& state) {
  Level l(1);
  const GameObject& ground = l.named("World");
  std::size_t pieces = 0;
  for (auto _ : state) {
    const auto p = mapPieces(ground);
    pieces = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_MapPiecesOfTheGround)->Unit(benchmark::kMicrosecond);

// A minimap update that finds a new stage (level 8's deliveries, one stop and the next in turn): its
// frame chosen, the ground read and the plan drawn again.
void BM_MinimapNewStage(benchmark::State& state) {
  Level l(8);
  Minimap& map = *l.named("map").getComponent<Minimap>();
  int stage = 1;
  for (auto _ : state) {
    GameManager::Instance().count = stage;
    stage = 3 - stage;
    map.update();
  }
}
BENCHMARK(BM_MinimapNewStage)->Unit(benchmark::kMicrosecond);

// The same update within a stage: the icons moved only.
void BM_MinimapSameStage(benchmark::State& state) {
  Level l(8);
  Minimap& map = *l.named("map").getComponent<Minimap>();
  map.update();
  for (auto _ : state) map.update();
}
BENCHMARK(BM_MinimapSameStage)->Unit(benchmark::kNanosecond);

// An update while the vehicle drives off the stage's frame: the frame follows it and the plan is
// laid again from the ground read when the stage began (the van is moved a metre back and forth
// 300 m north of level 1's frame, so every update moves the frame).
void BM_MinimapFollowing(benchmark::State& state) {
  Level l(1);
  Minimap& map = *l.named("map").getComponent<Minimap>();
  GameObject& car = l.named("PlayerCar");
  car.getComponent<RigidBody>()->setKinematic(true);
  const Vec3 off = car.position() + Vec3{0, 0, 300};
  map.update();
  float step = 1;
  for (auto _ : state) {
    car.setPosition(off + Vec3{0, 0, step});
    step = -step;
    map.update();
  }
}
BENCHMARK(BM_MinimapFollowing)->Unit(benchmark::kNanosecond);

void BM_GuideArrowTurn(benchmark::State& state) {
  Level l(8);
  GameManager::Instance().i = 2;
  ArrowHandler& guide = *l.named("Model_Truck").getComponent<ArrowHandler>();
  for (auto _ : state) guide.update();
}
BENCHMARK(BM_GuideArrowTurn)->Unit(benchmark::kNanosecond);

// A ram at 50 km/h; the bar is refilled every third ram, so the enemy is never destroyed.
void BM_EnemyRam(benchmark::State& state) {
  Level l(2);
  GameObject& car = l.named("PlayerCar");
  car.getComponent<RigidBody>()->setKinematic(false);
  car.getComponent<RigidBody>()->setUseGravity(false);
  car.getComponent<RigidBody>()->setVelocity({0, 0, 50 / 3.6f});
  enemyhealth& health = *l.named("ChaseBumper").getComponent<enemyhealth>();
  GameObject& enemy = l.named("Enemy2_1");
  Image& bar = *l.named("Bar1").getComponent<Image>();
  int rams = 0;
  for (auto _ : state) {
    health.onTriggerEnter(enemy);
    // Three rams leave 0.001; the bar is refilled before the fourth would destroy the enemy.
    if (++rams == 3) {
      bar.setFillAmount(1);
      rams = 0;
    }
  }
}
BENCHMARK(BM_EnemyRam)->Unit(benchmark::kNanosecond);

void BM_ParkingLevelFrame(benchmark::State& state) {
  Level l(4);
  l.carNearTheSpot();
  for (auto _ : state) {
    GameManager::Instance().f_Munites = 2;  // never runs out
    l.app->frame(1.0 / 30);
  }
}
BENCHMARK(BM_ParkingLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
