// Vehicles that end up on their side or roof: the reset button puts them back on their wheels where
// they lay and they drive on; the car rights itself after a moment, the motorbike at once. The
// tricycle rides on the ground as a body: up a kerb, down off it, and no further than a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/physics.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

// Setting up: the vehicle thrown over (rolled by `roll` degrees, a metre up), left to land.
void tipOver(PlayedLevel& p, GameObject& vehicle, float roll) {
  const float heading = headingOf(vehicle);
  vehicle.setPosition(vehicle.position() + Vec3{0, 1, 0});
  vehicle.setRotation(Quat::euler({0, heading, roll}));
  p.seconds(0.5);
}

float along(const Vec3& moved, float headingDeg) {
  return moved.x * std::sin(headingDeg * kDegToRad) + moved.z * std::cos(headingDeg * kDegToRad);
}

TEST(Upright, ATippedVehicleDrivesOnAfterTheResetButton) {
  struct Case {
    int level;
    const char* vehicle;
    const char* go;  // the control that drives it forward
    float roll;
    float atLeast;  // metres forward in three seconds on it
  };
  const Case cases[] = {
      {1, "PlayerCar", "Gas", 180, 8},
      {1, "PlayerCar", "Gas", 90, 8},
      {11, "PlayerBike", "Forward", 90, 12},
      {13, "ice cram cycle", "TricycleForward", 90, 5},  // its fixed 2 m/s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vehicle) + " rolled " + std::to_string(static_cast<int>(c.roll)));
    PlayedLevel p(c.level);
    GameObject& v = p.object(c.vehicle);
    const float heading = headingOf(v);
    tipOver(p, v, c.roll);
    const Vec3 lay = v.position();
    p.press("refresh");
    p.frames(1);
    EXPECT_LT(tiltOf(v), 1.0f) << "back on its wheels";
    EXPECT_NEAR(headingOf(v), heading, 2.0f) << "facing where it faced";
    EXPECT_LT(length(Vec3{v.position().x - lay.x, 0, v.position().z - lay.z}), 0.5f) << "where it lay";
    p.seconds(0.5);
    if (auto* car = v.getComponent<CarController>()) {
      EXPECT_EQ(car->wheelsOnGround(), 4);
    }
    const Vec3 from = v.position();
    float worst = 0;
    p.hold(c.go);
    for (int i = 0; i < 90; ++i) {
      p.frames(1);
      worst = std::max(worst, tiltOf(v));
    }
    p.letGo(c.go);
    EXPECT_GT(along(v.position() - from, heading), c.atLeast) << "it drives on";
    EXPECT_LT(worst, 5.0f);
  }
}

TEST(Upright, TheCarRightsItselfAndTheBikeAtOnce) {
  {
    PlayedLevel p(1);
    GameObject& car = p.object("PlayerCar");
    tipOver(p, car, 180);
    EXPECT_GT(tiltOf(car), 150.0f) << "on its roof";
    p.seconds(3.5);
    EXPECT_LT(tiltOf(car), 2.0f) << "back on its wheels by itself";
    EXPECT_EQ(car.getComponent<CarController>()->wheelsOnGround(), 4);
  }
  {
    PlayedLevel p(11);
    GameObject& bike = p.object("PlayerBike");
    tipOver(p, bike, 90);
    EXPECT_LT(tiltOf(bike), 1.0f) << "a rider never lets it lie";
  }
}

TEST(Upright, ACapsizedShipIsBackAfloatAfterTheResetButton) {
  PlayedLevel p(12);
  GameObject& ship = p.object("Ship");
  const Buoyancy& floats = *ship.getComponent<Buoyancy>();
  const float afloat = ship.position().y;
  const float heading = headingOf(ship);
  tipOver(p, ship, 150);
  ASSERT_GT(tiltOf(ship), 90.0f);
  p.press("refresh");
  p.frames(1);
  EXPECT_NEAR(ship.position().y, afloat, 0.1f) << "put on the water at its draft, not on the bed";
  p.seconds(1);
  EXPECT_LT(tiltOf(ship), 2.0f) << "keel down";
  EXPECT_NEAR(headingOf(ship), heading, 2.0f);
  EXPECT_TRUE(floats.inWater());
  EXPECT_NEAR(ship.position().y, afloat, 0.1f) << "and floating there";
}

// Forward held while the steering buttons swing it left and right, faster and faster.
TEST(Upright, TheMotorbikeStaysUprightThroughACourseOfTurns) {
  PlayedLevel p(11);
  GameObject& bike = p.object("PlayerBike");
  const Motorbike& motor = *bike.getComponent<Motorbike>();
  const float start = headingOf(bike);
  float worst = 0, fastest = 0, mostLeft = 0, mostRight = 0;
  p.hold("Forward");
  p.seconds(1);
  for (const char* turn : {"Left", "Right", "Left", "Right", "Right", "Left"}) {
    p.hold(turn);
    for (int i = 0; i < 24; ++i) {
      p.frames(1);
      worst = std::max(worst, tiltOf(bike));
      fastest = std::max(fastest, motor.speed());
      const float turned = deltaAngle(start, headingOf(bike));
      mostLeft = std::min(mostLeft, turned);
      mostRight = std::max(mostRight, turned);
    }
    p.letGo(turn);
    p.frames(6);
  }
  p.letGo("Forward");
  EXPECT_LT(worst, 2.5f) << "upright all through";
  EXPECT_GT(fastest, 30.0f);
  EXPECT_LT(mostLeft, -30.0f) << "it turned left";
  EXPECT_GT(mostRight, 30.0f) << "and right";
}

TEST(Upright, TheTricycleRidesUpAKerbDownOffItAndStopsAtAWall) {
  PlayedLevel p(13);
  GameObject& cycle = p.object("ice cram cycle");
  const Vec3 start = cycle.position();
  const float heading = headingOf(cycle);
  const Vec3 ahead{std::sin(heading * kDegToRad), 0, std::cos(heading * kDegToRad)};
  // Setting up: a raised pavement 0.15 m high from 3 m to 8 m ahead, and a wall 12 m ahead.
  auto piece = [&](const char* name, float at, Vec3 size) {
    GameObject& o = p.world().create(name);
    o.setPosition(start + ahead * at + Vec3{0, size.y * 0.5f, 0});
    o.setRotation(Quat::euler({0, heading, 0}));
    o.addComponent<BoxCollider>().setSize(size);
  };
  piece("Pavement", 5.5f, {4, 0.15f, 5});
  piece("Wall", 12.25f, {4, 2, 0.5f});
  p.frames(2);
  p.hold("TricycleForward");
  float worst = 0, highest = start.y;
  for (int i = 0; i < 8 * 30; ++i) {
    p.frames(1);
    worst = std::max(worst, tiltOf(cycle));
    if (along(cycle.position() - start, heading) < 7) highest = std::max(highest, cycle.position().y);
  }
  EXPECT_NEAR(highest - start.y, 0.15f, 0.04f) << "up on the pavement";
  EXPECT_NEAR(cycle.position().y, start.y, 0.04f) << "and down on the road again";
  // The wall's face is 12 m ahead; the tricycle's nose is 1 m before its middle.
  EXPECT_NEAR(along(cycle.position() - start, heading), 11, 0.2f) << "against the wall, not through it";
  const Vec3 pressed = cycle.position();
  p.seconds(1);
  EXPECT_LT(length(cycle.position() - pressed), 0.05f) << "held against it";
  p.letGo("TricycleForward");
  EXPECT_LT(worst, 1.0f) << "never tipped";
}

}  // namespace
}  // namespace mr::test
