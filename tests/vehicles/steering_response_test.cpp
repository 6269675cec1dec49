// How the van answers a steering key, played on level 1 by held keys through the game's own key
// bindings: the steer comes in and goes out quickly, a longer press turns it further, and once
// the key is up the van soon stops turning instead of swinging on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/input_bindings.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

struct SteerPress {
  float kmh;     // the speed the key is pressed at, Up held throughout
  double press;  // seconds the key is held
  // The heading the press turns the van by (degrees): at least, and at most; and at most what
  // it turns on after the key is up.
  float turnsAtLeast, turnsAtMost, swingsOnAtMost;
};

// What one press did, read from the game frame by frame.
struct Answer {
  double toMostOfLock = -1;  // from the press until the steer is past 0.8
  double toCentre = -1;      // from the release until the steer is 0
  double toStraight = -1;    // from the release until the van turns slower than 3 degrees a second
  float turned = 0;          // heading change from the press until it runs straight
  float turnedAfterRelease = 0;
};

// The press, with the steering buttons or, after M, the on-screen steering wheel.
Answer pressRight(const SteerPress& c, bool wheelMode = false) {
  PlayedLevel p(1);
  PlayerInput& keys = PlayerInput::install(p.app(), game::inputBindings());
  GameObject& van = p.object("PlayerCar");
  const CarController& car = *van.getComponent<CarController>();
  if (wheelMode) {
    keys.inputDown("M");
    keys.inputUp("M");
    p.frames(1);
  }
  EXPECT_EQ(car.steeringWheel, wheelMode);
  const RigidBody& body = *van.getComponent<RigidBody>();
  keys.inputDown("Up");
  for (int f = 0; car.forwardSpeed() < c.kmh && f < 300; ++f) p.frames(1);
  EXPECT_GE(car.forwardSpeed(), c.kmh) << "the van got up to speed";

  Answer a;
  const float start = headingOf(van);
  float atRelease = 0;
  const int held = static_cast<int>(c.press / PlayedLevel::kFrame + 0.5);
  keys.inputDown("Right");
  for (int f = 1; f <= held + 90; ++f) {
    if (f == held + 1) {
      keys.inputUp("Right");
      atRelease = headingOf(van);
    }
    p.frames(1);
    const double t = f * PlayedLevel::kFrame;
    const double sinceRelease = (f - held) * PlayedLevel::kFrame;
    if (a.toMostOfLock < 0 && car.appliedSteer() > 0.8f) a.toMostOfLock = t;
    if (f > held && a.toCentre < 0 && car.appliedSteer() == 0) a.toCentre = sinceRelease;
    if (f > held && a.toStraight < 0 && std::abs(body.angularVelocity().y) * kRadToDeg < 3)
      a.toStraight = sinceRelease;
  }
  keys.inputUp("Up");
  auto turn = [](float from, float to) { return std::remainder(to - from, 360.0f); };
  a.turned = turn(start, headingOf(van));
  a.turnedAfterRelease = turn(atRelease, headingOf(van));
  return a;
}

TEST(SteeringResponse, APressTurnsTheVanByItsLengthAndTheVanStopsTurningSoonAfterTheKeyIsUp) {
  const std::vector<SteerPress> table = {
      {30, 0.2, 5, 20, 10},   // a tap: a small correction
      {30, 0.5, 25, 45, 10},  // a bend
      {30, 1.0, 60, 95, 10},  // a corner
      {60, 0.2, 5, 25, 12.5}, {60, 0.5, 25, 50, 12.5},
  };
  float previous = 0;
  for (const SteerPress& c : table) {
    const std::string what = std::to_string(c.press) + " s at " + std::to_string(c.kmh) + " km/h";
    const Answer a = pressRight(c);
    if (c.press > 0.25) {
      EXPECT_GT(a.toMostOfLock, 0) << what;
      EXPECT_LE(a.toMostOfLock, 0.25) << what << ": the steer comes in at once";
    }
    EXPECT_GT(a.toCentre, 0) << what;
    EXPECT_LE(a.toCentre, 0.2) << what << ": let go, the wheels straighten";
    EXPECT_GT(a.toStraight, 0) << what;
    EXPECT_LE(a.toStraight, 0.35) << what << ": the van stops turning soon after";
    EXPECT_LE(a.turnedAfterRelease, c.swingsOnAtMost) << what << ": it does not swing on";
    EXPECT_GE(a.turned, c.turnsAtLeast) << what;
    EXPECT_LE(a.turned, c.turnsAtMost) << what;
    if (c.kmh == table.front().kmh) {
      EXPECT_GT(a.turned, previous) << what << ": a longer press turns it further";
      previous = a.turned;
    }
  }
}

TEST(SteeringResponse, TheOnScreenWheelTurnsBackAsQuicklyWhenTheKeyIsUp) {
  for (double press : {0.2, 0.5}) {
    const Answer a = pressRight({30, press, 5, 45, 10}, true);
    EXPECT_GT(a.toCentre, 0) << press << " s";
    EXPECT_LE(a.toCentre, 0.2) << press << " s: let go, the wheel turns back";
    EXPECT_GT(a.toStraight, 0) << press << " s";
    EXPECT_LE(a.toStraight, 0.35) << press << " s: the van stops turning soon after";
    EXPECT_LE(a.turnedAfterRelease, 10) << press << " s: it does not swing on";
  }
}

}  // namespace
}  // namespace mr::test
