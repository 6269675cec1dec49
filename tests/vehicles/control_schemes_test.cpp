// The three control schemes played headless in the gameplay scene: the bundled scripts hold their
// buttons and drag the ship's lever (and check what they can on the way); here the dumps they
// leave show that the vehicles really moved as told.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

// Plays a bundled control script in a headless run of the game and returns the dumps of one object
// in the order they were printed. The tests then compare successive dumps to see how far a vehicle
// moved or turned between two points of the script. Each call starts a new run, so dumps of two
// objects from the same script come from separate runs.
std::vector<json> dumpsOf(const std::string& script, const std::string& object) {
  test::ScratchDir dir;
  test::RunResult r = test::runArgs(dir, {"--headless", "--fresh", "--script",
                                          std::string(MILKRUN_ASSETS_DIR) + "/scripts/" + script + ".json"});
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. After a
  // failed run the tests stop at their checks on the number of dumps.
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<json> out;
  for (const json& l : r.lines("dump"))
    if (l["what"] == object) out.push_back(l["data"]);
  return out;
}

Vec3 vec(const json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// The result points into the dump passed in, so that dump has to stay alive while the fields are
// read.
const json* component(const json& dump, const std::string& type) {
  for (const json& c : dump["components"])
    if (c["type"] == type) return &c["fields"];
  return nullptr;
}

TEST(ControlSchemesTest, TheMotorbikeRidesOnItsButtonsAndItsCrankFollowsItsSpeed) {
  std::vector<json> bike = dumpsOf("bike_buttons", "PlayerBike");
  std::vector<json> crank = dumpsOf("bike_buttons", "Crank");
  ASSERT_EQ(bike.size(), 2u);
  ASSERT_EQ(crank.size(), 1u);
  const Vec3 moved = vec(bike[1]["position"]) - vec(bike[0]["position"]);
  EXPECT_GT(length(moved), 40.0f) << "five seconds on Forward, two of them boosted";
  // With x first, atan2 gives 0 along +z and 90 along +x, the same sense as a heading.
  EXPECT_NEAR(std::atan2(moved.x, moved.z) * kRadToDeg, 45, 0.5) << "straight along its heading";
  const json* loop = component(crank[0], "LoopRotate_X");
  ASSERT_NE(loop, nullptr);
  EXPECT_GT((*loop)["speed"].get<double>(), 60) << "the boosted bike's speed, handed to the crank";
}

TEST(ControlSchemesTest, TheShipGoesAheadOnTheGasBandOfItsLever) {
  std::vector<json> ship = dumpsOf("ship_lever", "Ship");
  ASSERT_EQ(ship.size(), 2u);
  const Vec3 moved = vec(ship[1]["position"]) - vec(ship[0]["position"]);
  EXPECT_GT(moved.z, 20.0f) << "six seconds full ahead";
  EXPECT_LT(std::abs(moved.x), 5.0f);
}

TEST(ControlSchemesTest, TheTricycleMovesAndTurnsOnlyWhileItsButtonsAreHeld) {
  std::vector<json> cycle = dumpsOf("tricycle", "ice cram cycle");
  std::vector<json> wheel = dumpsOf("tricycle", "Plane033");
  std::vector<json> arm = dumpsOf("tricycle", "Arm");
  // The four dumps bound three stretches: forward, one turn button, then both turn buttons.
  ASSERT_EQ(cycle.size(), 4u);
  ASSERT_EQ(wheel.size(), 2u);
  ASSERT_EQ(arm.size(), 2u);
  const Vec3 moved = vec(cycle[1]["position"]) - vec(cycle[0]["position"]);
  // Its body rides from the physics step after the press: a step or two short of the full second.
  EXPECT_NEAR(moved.x, 2, 0.1) << "a second forward at 2 units a second, heading 90";
  EXPECT_NEAR(moved.z, 0, 0.01);
  EXPECT_NEAR(moved.y, 0, 0.01) << "on the level lane";
  // 30 * 0.8 = 24. The yaws are subtracted as plain numbers, which works while the turn does not
  // cross the point where the angle wraps.
  EXPECT_NEAR(cycle[2]["rotation"][1].get<float>() - cycle[1]["rotation"][1].get<float>(), 24, 0.05)
      << "30 frames of 0.8 degrees";
  EXPECT_EQ(vec(cycle[2]["position"]), vec(cycle[1]["position"])) << "turning does not move it";
  EXPECT_NEAR(cycle[3]["rotation"][1].get<float>(), cycle[2]["rotation"][1].get<float>(), 0.01)
      << "both turns at once cancel";
  const Quat before = Quat::euler(vec(wheel[0]["local_rotation"]));
  const Quat after = Quat::euler(vec(wheel[1]["local_rotation"]));
  // Six frames of 1/30 s are 0.2 s, and 0.2 * 300 = 60. Comparing quaternions gives the turn
  // between the two poses without depending on how the Euler angles are written.
  EXPECT_NEAR(angleBetween(before, after), 60, 0.1) << "six frames at 300 degrees a second";
  // Exactly zero, so the arm has not begun to move at all by the first dump.
  EXPECT_EQ(vec(arm[0]["local_rotation"]), Vec3{}) << "4.9 s after the wave button";
  EXPECT_GT(length(vec(arm[1]["local_rotation"])), 10.0f) << "waving by 5.5 s";
}

}  // namespace
}  // namespace mr
