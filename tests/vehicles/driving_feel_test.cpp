// Driving feel of the player's vehicles as the gameplay scene defines them, read from the physics
// alone: how fast they pick up speed, where they top out, how they stop, turn and settle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "tests/vehicles/scene_vehicle.h"

namespace mr::test {
namespace {

// Seconds of game frames until `done` holds, or -1 after `limit` seconds.
template <class F>
double secondsUntil(SceneVehicle& s, double limit, F done) {
  // Checks `done` before running a frame, so a condition that already holds gives 0. Callers ask
  // for more than 0, or for a lower bound, which also turns the -1 of a timeout into a failure.
  for (int frame = 0; frame * SceneVehicle::kFrame <= limit; ++frame) {
    if (done()) return frame * SceneVehicle::kFrame;
    s.frames(1);
  }
  return -1;
}

// The car is put down from a height of 1.5 and has two seconds to come to rest. The pose taken
// then is compared with the one three seconds later, so a slow creep shows up that a single speed
// reading could miss.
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
  // The body's origin lies 0.7 m above the bottom of its box: with a wheel radius of 0.35, say,
  // the parked origin would be at 1.05.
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
  // The throttle keeps its value from frame to frame, so these 30 s are still driven flat out.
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

// Holds the car near `kmh` with the throttle and brake, as a driver's foot would.
void holdSpeed(CarController& car, float kmh) {
  const float v = car.forwardSpeed();
  // The throttle eases off over the last 5 km/h: with 30 wanted, 25 or less gives full throttle,
  // 28 gives 0.4 and 30 gives none.
  car.throttle = std::clamp((kmh - v) / 5.0f, 0.0f, 1.0f);
  // From the wanted speed to 3 km/h above it neither pedal is pressed, so a small overshoot does
  // not set the brake against the throttle.
  car.brake = v > kmh + 3 ? 0.3f : 0.0f;
}

TEST(DrivingFeel, ThePlayersCarStopsFromFiftyWithinFifteenMetres) {
  SceneVehicle s("PlayerCar", {0, 1.5f, 0});
  CarController& car = *s.vehicle().getComponent<CarController>();
  s.seconds(1);
  car.throttle = 1;
  ASSERT_GT(secondsUntil(s, 10, [&] { return car.speed() >= 50; }), 0);
  car.throttle = 0;
  car.brake = 1;
  const Vec3 from = s.vehicle().position();
  ASSERT_GT(secondsUntil(s, 5, [&] { return car.forwardSpeed() <= 0.5f; }), 0);
  // From 50 km/h, or 13.9 m/s, stopping in 15 m takes an even deceleration of about 6.4 m/s².
  EXPECT_LT(length(s.vehicle().position() - from), 15.0f);
  EXPECT_GT(dot(s.vehicle().up(), Vec3::up()), 0.99f) << "no nose dive into the ground";
}

TEST(DrivingFeel, ThePlayersCarLetRollFromFiftyStopsInSixToTenSeconds) {
  SceneVehicle s("PlayerCar", {0, 1.5f, 0});
  CarController& car = *s.vehicle().getComponent<CarController>();
  s.seconds(1);
  car.throttle = 1;
  ASSERT_GT(secondsUntil(s, 10, [&] { return car.speed() >= 50; }), 0);
  car.throttle = 0;  // both pedals released
  const Vec3 from = s.vehicle().position();
  const double stopped = secondsUntil(s, 30, [&] { return car.speed() < 1; });
  EXPECT_GE(stopped, 6.0) << "it stops as though braked";
  EXPECT_LE(stopped, 10.0) << "it coasts on too far";
  // Slowing evenly from 13.9 m/s would cover about 42 m in 6 s and 69 m in 10 s, so this limit
  // also catches a car that sheds its speed late.
  EXPECT_LT(length(s.vehicle().position() - from), 80.0f);
  s.seconds(2);
  EXPECT_LT(car.speed(), 0.1f) << "it stays stopped";
}

// Steering is a fraction of the largest wheel angle: axles 2.6 m apart, say, need atan(2.6 / 15),
// or 9.8 degrees, which is about 0.33 of a 30 degree lock.
TEST(DrivingFeel, ThePlayersCarCirclesFifteenMetresAtThirtyWithoutRolling) {
  SceneVehicle s("PlayerCar", {0, 1.5f, 0});
  CarController& car = *s.vehicle().getComponent<CarController>();
  s.seconds(1);
  // A 15 m circle on the car's wheelbase, by the angle of its wheels.
  car.steer = std::atan((car.frontAxle() - car.rearAxle()) / 15.0f) * kRadToDeg / car.maxSteerAngle;
  // These 200 frames, about 6.7 s, bring the car up to speed and onto its circle, so that the
  // run-up does not widen the extents measured below.
  for (int i = 0; i < 200; ++i) {
    holdSpeed(car, 30);
    s.frames(1);
  }
  // A full lap: the circle's radius from its widest extent, and how the car leans.
  Vec3 lo{1e9f, 0, 1e9f}, hi{-1e9f, 0, -1e9f};
  float lowestUp = 1;
  int fewestWheels = 4;
  // At 30 km/h, or 8.3 m/s, 400 frames cover about 111 m, more than the 94 m round a 15 m circle,
  // so the extents span its full width.
  for (int i = 0; i < 400; ++i) {
    holdSpeed(car, 30);
    s.frames(1);
    const Vec3 p = s.vehicle().position();
    lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
    // The worst values of the lap are kept, since a wheel lifted for a moment would be down again
    // by the end.
    lowestUp = std::min(lowestUp, s.vehicle().up().y);
    fewestWheels = std::min(fewestWheels, car.wheelsOnGround());
  }
  EXPECT_NEAR(car.speed(), 30, 3);
  EXPECT_NEAR((hi.x - lo.x) / 2, 15, 3) << "the circle's radius";
  EXPECT_NEAR((hi.z - lo.z) / 2, 15, 3);
  EXPECT_GT(lowestUp, 0.97f) << "it leans a little and never rolls";
  EXPECT_EQ(fewestWheels, 4);
}

// A kerb across the road and a ramp up to a raised deck, driven at speed.
TEST(DrivingFeel, ThePlayersCarTakesKerbsAndRampsWithoutFlipping) {
  SceneVehicle s("PlayerCar", {0, 1.5f, 0});
  GameObject& kerb = s.world().create("Kerb");
  // Half the kerb's height, so that it stands on the ground with its top at 0.15.
  kerb.setLocalPosition({0, 0.075f, 30});
  kerb.addComponent<BoxCollider>().setSize({20, 0.15f, 0.4f});
  // The world's ramps: 11 degrees up to a deck 4 m high.
  GameObject& ramp = s.world().create("Ramp");
  // Tilted by 11 degrees, the upper face of the 21 m box climbs about 4 m, from just below the
  // ground near z 59.6 to about 3.98 near z 80.2. The deck begins at z 80 with its top at 3.95, so
  // the two meet almost flush.
  ramp.setLocalPosition({0, 1.49f, 70});
  ramp.setLocalEulerAngles({-11, 0, 0});
  ramp.addComponent<BoxCollider>().setSize({9, 1, 21});
  GameObject& deck = s.world().create("Deck");
  deck.setLocalPosition({0, 1.95f, 110});
  deck.addComponent<BoxCollider>().setSize({20, 4, 60});
  CarController& car = *s.vehicle().getComponent<CarController>();
  s.seconds(1);
  float lowestUp = 1;
  // Stops past z 92 because the deck ends at 140 and the car still has to brake on it; the frame
  // count, 15 s, ends the run of a car that got stuck.
  for (int i = 0; i < 450 && s.vehicle().position().z < 92; ++i) {
    holdSpeed(car, 50);
    s.frames(1);
    lowestUp = std::min(lowestUp, s.vehicle().up().y);
  }
  EXPECT_GT(s.vehicle().position().z, 90.0f) << "over the kerb, up the ramp and onto the deck";
  // The car's origin rides 0.7 m plus a wheel radius above the deck's 3.95, a height it cannot
  // have while still on the ground.
  EXPECT_GT(s.vehicle().position().y, 4.5f);
  // The ramp alone brings this down to about 0.98; 0.8 is a tilt of some 37 degrees.
  EXPECT_GT(lowestUp, 0.8f) << "pitched by the ramp, never tipped over";
  car.throttle = 0;
  car.brake = 1;
  s.seconds(3);
  EXPECT_EQ(car.wheelsOnGround(), 4);
}

TEST(DrivingFeel, ACarOnItsRoofIsBackOnItsWheelsWithinThreeSeconds) {
  SceneVehicle s("PlayerCar", {0, 3, 0}, 30);
  s.vehicle().setLocalEulerAngles({0, 30, 180});
  CarController& car = *s.vehicle().getComponent<CarController>();
  // The time includes the drop from 3 m. Wheel contact alone would accept a car still leaning, so
  // its up axis must also be within about 8 degrees of vertical.
  const double back =
      secondsUntil(s, 6, [&] { return car.wheelsOnGround() == 4 && s.vehicle().up().y > 0.99f; });
  EXPECT_GT(back, 1.0) << "it lies there a moment first";
  EXPECT_LT(back, 3.5);
  EXPECT_NEAR(std::atan2(s.vehicle().forward().x, s.vehicle().forward().z) * kRadToDeg, 30, 2)
      << "facing where it faced";
}

TEST(DrivingFeel, TheMotorbikeStaysUprightPicksUpSpeedAndTurns) {
  SceneVehicle s("Level11/BikeCourse/PlayerBike", {0, 0.5f, 0});
  Motorbike& bike = *s.vehicle().getComponent<Motorbike>();
  s.seconds(1);
  const Vec3 start = s.vehicle().position();
  bike.forwardThrottle = 1;
  float lowestUp = 1;
  double toForty = -1;
  for (int i = 0; i < 150; ++i) {
    s.frames(1);
    lowestUp = std::min(lowestUp, s.vehicle().up().y);
    // The frame has already run when the speed is read, hence i + 1; the test on toForty keeps the
    // first crossing only.
    if (toForty < 0 && bike.speed() >= 40) toForty = (i + 1) * SceneVehicle::kFrame;
  }
  EXPECT_GT(s.vehicle().position().z - start.z, 20.0f) << "five seconds of full throttle";
  EXPECT_GT(toForty, 0.5);
  EXPECT_LT(toForty, 2.5);
  s.seconds(5);
  EXPECT_NEAR(bike.speed(), bike.speedLimit, 1.0f) << "it tops out at its limit";
  bike.steer = 1;
  s.seconds(1);
  // The bike set off at heading 0, so its heading after one second compares directly with a turn
  // rate in degrees a second.
  EXPECT_NEAR(std::atan2(s.vehicle().forward().x, s.vehicle().forward().z) * kRadToDeg, bike.turnRate, 10)
      << "a second of full right";
  // lowestUp was sampled only during the first five seconds; the present value adds the end of the
  // turn.
  EXPECT_GT(std::min(lowestUp, s.vehicle().up().y), 0.999f) << "upright all along";
  bike.forwardThrottle = 0;
  bike.steer = 0;
  s.seconds(10);
  EXPECT_LT(bike.speed(), 0.5f) << "let go, it rolls to a stop";
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

// The sea of the gameplay scene over the fixture's ground: its surface 3 m up.
GameObject& sea(SceneVehicle& s) {
  GameObject& o = s.world().create("Sea");
  o.setLocalPosition({0, 3, 0});
  o.addComponent<Water>().size = {2000, 0.05f, 2000};
  return o;
}

TEST(DrivingFeel, TheShipFloatsLevelAtItsDraftAndSettles) {
  SceneVehicle s("Level12/ShipCourse/Ship", {0, 2.5f, 0});
  sea(s);
  const Buoyancy& floats = *s.vehicle().getComponent<Buoyancy>();
  s.seconds(6);
  const float hullBottom = s.vehicle().position().y + 0.8f;  // its box sits 0.8 m above its origin
  // The water is 0.05 thick and centred at 3, so its top is at 3.025. With a draft of 1, for
  // example, the hull's bottom would be at 2.025 and the origin at 1.225.
  EXPECT_NEAR(hullBottom, 3.025f - floats.draft, 0.05f) << "afloat, the hull the draft deep";
  EXPECT_TRUE(floats.inWater());
  EXPECT_GT(s.vehicle().up().y, 0.999f);
  const float y = s.vehicle().position().y;
  s.seconds(2);
  EXPECT_NEAR(s.vehicle().position().y, y, 0.01f) << "no bobbing once settled";
  EXPECT_LT(s.vehicle().getComponent<CarController>()->speed(), 0.2f);
}

TEST(DrivingFeel, TheShipGoesAheadOnItsThrottleUpToItsLimitAndTurnsOnItsRudder) {
  SceneVehicle s("Level12/ShipCourse/Ship", {0, 2.5f, 0});
  sea(s);
  CarController& ship = *s.vehicle().getComponent<CarController>();
  s.seconds(3);
  const Vec3 start = s.vehicle().position();
  ship.maxSpeed = 50;  // the lever's fastest band
  ship.throttle = 1;
  s.seconds(5);
  EXPECT_GT(s.vehicle().position().z - start.z, 20.0f) << "five seconds full ahead";
  s.seconds(20);
  EXPECT_NEAR(ship.speed(), 50, 5) << "it tops out at the lever's limit";
  // The throttle stays fully open, so it is the lowered limit alone that has to slow the ship.
  ship.maxSpeed = 20;  // the slow band
  s.seconds(15);
  EXPECT_NEAR(ship.speed(), 20, 3);
  ship.steer = 1;
  s.seconds(3);
  // atan2 gives -180 to 180, so a turn past 180 degrees would come out negative and fail the check
  // below.
  const float heading = std::atan2(s.vehicle().forward().x, s.vehicle().forward().z) * kRadToDeg;
  EXPECT_GT(heading, 45) << "three seconds of full rudder";
  EXPECT_GT(s.vehicle().up().y, 0.95f) << "it leans into the turn, never capsizes";
}

// No sea is made here, so the ship lies on the fixture's ground, where full throttle may shift it
// by less than half a metre in any direction.
TEST(DrivingFeel, TheShipAgroundDoesNotDrive) {
  SceneVehicle s("Level12/ShipCourse/Ship", {0, 0.5f, 0});
  CarController& ship = *s.vehicle().getComponent<CarController>();
  s.seconds(2);
  const Vec3 start = s.vehicle().position();
  ship.throttle = 1;
  s.seconds(3);
  EXPECT_LT(length(s.vehicle().position() - start), 0.5f);
}

}  // namespace
}  // namespace mr::test
