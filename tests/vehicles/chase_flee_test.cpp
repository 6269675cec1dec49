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

// The player's hands on the car's on-screen controls: the gas held below the wanted speed, the
// steering button of the side the target lies on held while it is more than a few degrees off.
class Hands {
 public:
  explicit Hands(PlayedLevel& p) : p_(p), car_(*p.object("PlayerCar").getComponent<CarController>()) {}
  ~Hands() {
    for (const char* c : {"Gas", "SteerLeft", "SteerRight"}) set(c, false);
  }
  void towards(const Vec3& target, float kmh) {
    const GameObject& o = car_.object();
    const Vec3 local = o.inverseTransformDirection(target - o.position());
    const float angle = std::atan2(local.x, local.z) * kRadToDeg;
    set("SteerLeft", angle < -4);
    set("SteerRight", angle > 4);
    set("Gas", car_.forwardSpeed() < kmh);
  }

 private:
  void set(const std::string& control, bool down) {
    bool& held = held_[control == "Gas" ? 0 : control == "SteerLeft" ? 1 : 2];
    if (held == down) return;
    held = down;
    if (down)
      p_.hold(control);
    else
      p_.letGo(control);
  }
  PlayedLevel& p_;
  CarController& car_;
  bool held_[3] = {false, false, false};
};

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
  Hands hands(p);
  // On the gas at it until it is within its fleeing distance.
  int frames = 0;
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
