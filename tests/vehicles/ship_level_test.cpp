// Level 12 played with the ship: its lever sets how fast it goes, and it reaches the goal afloat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/math/math.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

// Keeps the order of the dump lines, so a test can match each entry by index to the dump step that
// wrote it.
std::vector<json> shipDumps(const test::RunResult& r) {
  std::vector<json> out;
  for (const json& l : r.lines("dump"))
    if (l["what"] == "Ship") out.push_back(l["data"]);
  return out;
}

// Horizontal speed from the dumped velocity in m/s, leaving out y so that bobbing on the water
// does not count: {3, 1, 4} gives 5 m/s, or 18 km/h. Without a RigidBody the result is -1.
float kmh(const json& dump) {
  for (const json& c : dump["components"])
    if (c["type"] == "RigidBody") {
      const json& v = c["fields"]["velocity"];
      return length(Vec3{v[0].get<float>(), 0, v[2].get<float>()}) * 3.6f;
    }
  return -1;
}

// Deliberately incomplete JSON: it ends inside the "steps" array after a comma, so each test must
// append at least one step and then close with ]}.
const char* kStart =
    R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 12}, "steps": [{"frames": 1},
    {"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}}, {"seconds": 1}, )";

TEST(ShipLevel, TheLeverSetsTheShipsSpeedBand) {
  test::ScratchDir dir;
  // Each dump follows a stretch of seconds at one lever setting, giving the ship time to settle at
  // that band's speed before it is measured.
  const test::RunResult r =
      test::runScript(dir, std::string(kStart) + R"({"seconds": 2}, {"dump": {"object": "Ship"}},
          {"slider": {"object": "Lever", "value": 0.35}}, {"seconds": 10}, {"dump": {"object": "Ship"}},
          {"slider": {"object": "Lever", "value": 0.1}}, {"seconds": 12}, {"dump": {"object": "Ship"}},
          {"slider": {"object": "Lever", "value": 0.5}}, {"seconds": 12}, {"dump": {"object": "Ship"}}]})");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> ship = shipDumps(r);
  // Must stop the test on a mismatch, as the lines below index entries 0 to 3.
  ASSERT_EQ(ship.size(), 4u);
  EXPECT_LT(kmh(ship[0]), 1) << "the lever starts in the handbrake band";
  EXPECT_NEAR(kmh(ship[1]), 20, 3) << "slow ahead";
  EXPECT_NEAR(kmh(ship[2]), 50, 5) << "full ahead";
  EXPECT_LT(kmh(ship[3]), 10) << "back in the handbrake band it slows down";
}

// The height check at the end works from the ship's origin: a hull resting on the bed would have
// its origin at -5.6, giving -5.6 + 0.8 = -4.8, which fails the -4.75 limit by 0.05.
TEST(ShipLevel, TheShipReachesTheGoalOnItsLeverAndWins) {
  test::ScratchDir dir;
  const test::RunResult r =
      test::runScript(dir, std::string(kStart) +
                               R"({"autopilot": {"to": "wining7", "speed": 13, "timeout": 90}}, {"frames": 2},
          {"expect": {"game_manager": {"gamewin": true}}}, {"dump": {"object": "Ship"}}]})");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> ship = shipDumps(r);
  ASSERT_EQ(ship.size(), 1u);
  // The hull (0.8 m above the origin) clear of the sea bed, whose top is at -4.8.
  EXPECT_GT(ship[0]["position"][1].get<float>() + 0.8f, -4.75f) << "afloat, not on the sea bed";
}

}  // namespace
}  // namespace mr
