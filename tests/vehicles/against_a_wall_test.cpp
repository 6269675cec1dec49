// The player's car driven nose first into a wall (the low wall round the lookout's hilltop, the van
// turned to face it): it stops there upright, and holding the brake backs it away, so a player is
// never stuck.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/vehicle.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

TEST(AgainstAWall, TheBrakeBacksTheCarAwayFromIt) {
  PlayedLevel p(5);
  GameObject& van = p.object("PlayerCar");
  const CarController& car = *van.getComponent<CarController>();
  // Setting up: the van on the hilltop, turned away from its ramp towards the north wall 11 m ahead.
  van.setPosition({239.8f, 27, 165});
  van.setRotation(Quat::euler({0, 0, 0}));
  ASSERT_TRUE(placeOnGround(van));
  p.seconds(1);
  const float heading = headingOf(van);
  p.hold("Gas");
  p.seconds(5);
  p.letGo("Gas");
  const Vec3 stopped = van.position();
  EXPECT_LT(std::abs(car.forwardSpeed()), 0.5f) << "the wall did not stop the car";
  EXPECT_GT(van.up().y, 0.99f);

  p.hold("Brake");
  p.seconds(3);
  p.letGo("Brake");
  EXPECT_LT(car.forwardSpeed(), -5) << "not reversing";
  EXPECT_GT(std::hypot(van.position().x - stopped.x, van.position().z - stopped.z), 5);
  EXPECT_NEAR(std::remainder(headingOf(van) - heading, 360.0f), 0, 2);
  EXPECT_GT(van.up().y, 0.99f);
}

}  // namespace
}  // namespace mr::test
