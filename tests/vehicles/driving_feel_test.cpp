// Driving feel of the player's vehicles as the gameplay scene defines them, read from the physics
// alone: how fast they pick up speed, where they top out, how they stop, turn and settle.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "tests/vehicles/scene_vehicle.h"

namespace mr::test {
namespace {

// Seconds of game frames until `done` holds, or -1 after `limit` seconds.
template <class F>
double secondsUntil(SceneVehicle& s, double limit, F done) {
  for (int frame = 0; frame * SceneVehicle::kFrame <= limit; ++frame) {
    if (done()) return frame * SceneVehicle::kFrame;
    s.frames(1);
  }
  return -1;
}

TEST(DrivingFeel, ThePlayersCarStandsOnItsFourWheelsAndSettlesWithoutJitter) {
  SceneVehicle s("PlayerCar", {0, 1.5f, 0});
  CarController& car = *s.vehicle().getComponent<CarController>();
  s.seconds(2);
  EXPECT_EQ(car.wheelsOnGround(), 4);
  const Vec3 parked = s.vehicle().position();
  const Quat pose = s.vehicle().rotation();
  s.seconds(3);
  EXPECT_LT(length(s.vehicle().position() - parked), 0.005f) << "parked, it does not creep or bounce";
  EXPECT_LT(angleBetween(s.vehicle().rotation(), pose), 0.2f);
  EXPECT_LT(car.speed(), 0.05f);
  // Level: the body's axes stay where they were, the wheels at the box's bottom corners.
  EXPECT_GT(dot(s.vehicle().up(), Vec3::up()), 0.9999f);
  EXPECT_NEAR(parked.y, 0.7f + car.wheelRadius, 0.02f)
      << "the box's bottom one wheel radius above the ground";
}

TEST(DrivingFeel, ThePlayersCarReachesFiftyInThreeToFiveSecondsAndTopsOut) {
  SceneVehicle s("PlayerCar", {0, 1.5f, 0});
  CarController& car = *s.vehicle().getComponent<CarController>();
  s.seconds(1);
  car.throttle = 1;
  const double toFifty = secondsUntil(s, 10, [&] { return car.speed() >= 50; });
  EXPECT_GE(toFifty, 3.0);
  EXPECT_LE(toFifty, 5.0);
  s.seconds(30);
  EXPECT_NEAR(car.speed(), car.maxSpeed, 5.0f) << "it tops out at its maximum speed";
  EXPECT_EQ(car.wheelsOnGround(), 4);
}

TEST(DrivingFeel, FiveSecondsOfFullThrottleTakeThePlayersCarMoreThanTwentyMetres) {
  SceneVehicle s("PlayerCar", {0, 1.5f, 0});
  CarController& car = *s.vehicle().getComponent<CarController>();
  s.seconds(1);
  const Vec3 start = s.vehicle().position();
  car.throttle = 1;
  s.seconds(5);
  const Vec3 moved = s.vehicle().position() - start;
  EXPECT_GT(moved.z, 20.0f);
  EXPECT_LT(std::abs(moved.x), 1.0f) << "straight ahead";
}

}  // namespace
}  // namespace mr::test
