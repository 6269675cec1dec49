// A car stuck where nothing on its wheels can move it (its body sunk into a building): the reset
// button on the screen gets it going again. A car driven into the dairy's silo stops at it and
// backs off it on the brake.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/vehicle.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

float flatDistance(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Level 1's van driven a few seconds down Main Street from its start, so that it has stood on its
// wheels on open road, then stopped.
GameObject& drivenVan(PlayedLevel& p) {
  GameObject& van = p.object("PlayerCar");
  p.hold("Gas");
  p.seconds(2);
  p.letGo("Gas");
  p.hold("Brake");
  p.seconds(1.5);
  p.letGo("Brake");
  p.seconds(1);
  return van;
}

// Gas held for three seconds: how far the van got.
float driveOn(PlayedLevel& p, GameObject& van) {
  const Vec3 from = van.position();
  p.hold("Gas");
  p.seconds(3);
  p.letGo("Gas");
  return flatDistance(van.position(), from);
}

TEST(ResetWhenStuck, TheResetButtonGetsAWedgedCarGoing) {
  PlayedLevel p(1);
  GameObject& van = drivenVan(p);
  // Setting up: the van half its length into the dairy's hall, nose first, as though it had
  // tunnelled there.
  van.setPosition({-19.5f, 1.1f, 200});
  van.setRotation(Quat::euler({0, 270, 0}));
  p.frames(1);
  ASSERT_TRUE(stuckWhereItIs(van)) << "the set-up did not wedge the van";

  p.press("refresh");
  p.frames(1);
  EXPECT_FALSE(stuckWhereItIs(van)) << "still stuck after the reset, at (" << van.position().x << ", "
                                    << van.position().y << ", " << van.position().z << ")";
  EXPECT_GT(van.up().y, 0.99f);
  p.seconds(0.5);
  EXPECT_GT(driveOn(p, van), 8) << "the van does not drive after the reset";
  EXPECT_GT(van.up().y, 0.95f);
}

TEST(ResetWhenStuck, ACarDrivenIntoTheDairySiloStopsThereAndBacksOff) {
  PlayedLevel p(1);
  GameObject& van = p.object("PlayerCar");
  const CarController& car = *van.getComponent<CarController>();
  // Setting up: the van on the Farm Lane's verge east of the dairy's silo (at x -40), facing it.
  van.setPosition({-22, 1.1f, 214});
  van.setRotation(Quat::euler({0, 270, 0}));
  ASSERT_TRUE(placeOnGround(van));
  p.seconds(0.5);
  p.hold("Gas");
  p.seconds(4);
  p.letGo("Gas");
  EXPECT_GT(van.position().x, -38) << "the van drove into the silo";
  const Vec3 hit = van.position();
  p.hold("Brake");
  p.seconds(3);
  p.letGo("Brake");
  EXPECT_GT(flatDistance(van.position(), hit), 3) << "the van did not back off the silo";
  EXPECT_LT(car.forwardSpeed(), -3);
  EXPECT_GT(van.up().y, 0.95f);
}

}  // namespace
}  // namespace mr::test
