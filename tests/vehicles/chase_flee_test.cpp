// A chase enemy runs from the player's car: driven at it on the pedals and the steering buttons,
// the car finds it turning away and making off once it comes close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/vehicle.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

TEST(ChaseEnemy, RunsFromThePlayersCarComingAtIt) {
  PlayedLevel p(1);
  GameObject& car = p.object("PlayerCar");
  GameObject& enemy = p.object("Enemy1_1");
  const AiDriver& ai = *enemy.getComponent<AiDriver>();
  ASSERT_GT(ai.fleeRadius, 0.0f);
  Hands hands(p, Hands::carControls());
  // Out of the dairy yard and west along the Farm Lane to above the field where the enemy drives its
  // round (straight at it from the yard runs into a house on Main Street).
  int frames = 0;
  for (const Vec3 way : {Vec3{0, 0, 212}, Vec3{-20, 0, 220}, Vec3{-90, 0, 220}}) {
    while (length(flat(way - car.position())) > 6 && frames < 60 * 30) {
      hands.towards(way, 40);
      p.frames(1);
      ++frames;
    }
  }
  // Then on the gas at it until it is within its fleeing distance.
  while (length(flat(enemy.position() - car.position())) > ai.fleeRadius && frames < 60 * 30) {
    hands.towards(enemy.position(), 60);
    p.frames(1);
    ++frames;
  }
  ASSERT_LT(frames, 60 * 30) << "the car never came near it";
  EXPECT_FALSE(ai.fleeing()) << "not before the car is near";
  const Vec3 enemyThen = enemy.position();
  const Vec3 carThen = car.position();
  // Still coming at it, more slowly than it runs.
  float closest = length(flat(enemyThen - carThen));
  for (int i = 0; i < 8 * 30; ++i) {
    hands.towards(enemy.position(), 30);
    p.frames(1);
    closest = std::min(closest, length(flat(enemy.position() - car.position())));
  }
  EXPECT_TRUE(ai.fleeing());
  EXPECT_GT(length(flat(enemy.position() - carThen)), length(flat(enemyThen - carThen)) + 20)
      << "it made off, away from where the car came at it";
  EXPECT_GT(length(flat(enemy.position() - car.position())), closest + 8)
      << "and pulls away from the car behind";
}

}  // namespace
}  // namespace mr::test
