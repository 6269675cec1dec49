// The player's car and the motorbike down the world's steepest ramp (the hill farm's, 11 degrees,
// 28 m high) and over a kerb at its foot, round, and back over the kerb and up to the hilltop,
// driven on their on-screen controls: they never tip over and they get there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "tests/vehicles/played_level.h"

namespace mr::test {
namespace {

struct Leg {
  Vec3 to;  // x and z matter
  float kmh;
};

struct Course {
  std::vector<std::string> missed;  // the legs not reached in time
  float worstRoll = 0, worstPitch = 0, lowestUp = 1;
};

Course ride(PlayedLevel& p, GameObject& vehicle, Hands& hands, const std::vector<Leg>& legs) {
  Course c;
  for (const Leg& leg : legs) {
    int frames = 0;
    auto gap = [&] { return std::hypot(leg.to.x - vehicle.position().x, leg.to.z - vehicle.position().z); };
    for (; gap() > 5 && frames < 40 * 30; ++frames) {
      hands.towards(leg.to, leg.kmh);
      p.frames(1);
      c.worstRoll = std::max(c.worstRoll, std::abs(rollOf(vehicle)));
      c.worstPitch = std::max(c.worstPitch, std::abs(pitchOf(vehicle)));
      c.lowestUp = std::min(c.lowestUp, vehicle.up().y);
    }
    if (gap() > 5) c.missed.push_back("(" + std::to_string(leg.to.x) + ", " + std::to_string(leg.to.z) + ")");
  }
  return c;
}

// The hill farm's ramp runs south from its top edge (86, 27.85, 42) to its foot (86, 0, -101).
constexpr float kTop = 27.85f;
const std::vector<Leg> kCourse = {
    {{86, 0, 30}, 30},    // along the hilltop to the ramp
    {{86, 0, -95}, 50},   // down the ramp
    {{86, 0, -125}, 40},  // over the kerb
    {{76, 0, -133}, 20},  // round, clear of the depot's shed
    {{82, 0, -120}, 25},  // back to the kerb
    {{86, 0, -95}, 40},   // over it
    {{86, 0, 50}, 40},    // up the ramp to the hilltop
};

// Setting up: the vehicle on the hilltop facing the ramp, and a kerb 0.15 m high across the road
// 10 m past the ramp's foot.
void setUp(PlayedLevel& p, GameObject& vehicle) {
  vehicle.setPosition({86, kTop + 2, 50});
  vehicle.setRotation(Quat::euler({0, 180, 0}));
  ASSERT_TRUE(placeOnGround(vehicle));
  GameObject& kerb = p.world().create("Kerb");
  kerb.setPosition({86, 0.075f, -111});
  kerb.addComponent<BoxCollider>().setSize({20, 0.15f, 0.4f});
  p.seconds(1);
}

TEST(KerbsAndRamps, ThePlayersCarTakesTheRampAndTheKerbBothWaysWithoutTipping) {
  PlayedLevel p(1);
  GameObject& car = p.object("PlayerCar");
  setUp(p, car);
  Hands hands(p, Hands::carControls());
  const Course c = ride(p, car, hands, kCourse);
  EXPECT_TRUE(c.missed.empty()) << "did not reach " << (c.missed.empty() ? "" : c.missed.front());
  EXPECT_LT(c.worstRoll, 8.0f) << "no more than a lean in the turns";
  EXPECT_LT(c.worstPitch, 16.0f) << "the ramp's 11 degrees, and a bump at each end and on the kerb";
  EXPECT_GT(c.lowestUp, 0.9f);
  EXPECT_NEAR(car.position().y, kTop + car.getComponent<CarController>()->restHeight(), 0.3f)
      << "back on the hilltop";
  p.seconds(1);
  EXPECT_EQ(car.getComponent<CarController>()->wheelsOnGround(), 4) << "standing on its wheels";
}

TEST(KerbsAndRamps, TheMotorbikeTakesTheRampAndTheKerbBothWaysUpright) {
  PlayedLevel p(11);
  GameObject& bike = p.object("PlayerBike");
  setUp(p, bike);
  Hands hands(p, Hands::bikeControls());
  const Course c = ride(p, bike, hands, kCourse);
  EXPECT_TRUE(c.missed.empty()) << "did not reach " << (c.missed.empty() ? "" : c.missed.front());
  EXPECT_GT(c.lowestUp, 0.999f) << "upright all along";
  EXPECT_NEAR(bike.position().y, kTop, 0.3f) << "back on the hilltop";
}

}  // namespace
}  // namespace mr::test
