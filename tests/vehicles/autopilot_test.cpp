// The autopilot drives every kind of player vehicle in the gameplay scene on what a player has:
// the car's pedals and wheel, the motorbike's and the tricycle's on-screen buttons held with a
// finger, the ship's lever.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/math/math.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

Vec3 vec(const json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Keeps the last match, so a script that dumps an object repeatedly yields its final state.
// Without a match the result is a null json.
json lastDump(const test::RunResult& r, const std::string& what) {
  json found;
  for (const json& l : r.lines("dump"))
    if (l["what"] == what) found = l["data"];
  return found;
}

// The text ends inside the open "steps" array, after a comma: the caller must append at least one
// step and close with "]}".
std::string levelStart(int level) {
  return R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": )" + std::to_string(level) +
         R"(}, "steps": [{"frames": 1}, {"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}},
          {"set": {"game_manager": {"f_Munites": 9}}}, {"seconds": 1}, )";
}

// Each vehicle takes two runs with the same opening steps: the first shows where it stands and
// faces, the second drives it to a goal worked out from that pose.
TEST(Autopilot, DrivesEachKindOfPlayerVehicleToAPointAheadAndToTheSide) {
  struct Case {
    int level;
    const char* vehicle;
    const char* kind;
    float ahead, side, speed, timeout;
  };
  const Case cases[] = {
      {1, "PlayerCar", "car", 25, 8, 8, 20},
      {11, "PlayerBike", "motorbike", 25, 8, 6, 20},
      {12, "Ship", "ship", 30, 10, 6, 30},
      {13, "ice cram cycle", "tricycle", 12, 4, 2, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicle);
    test::ScratchDir dir;
    const test::RunResult first =
        test::runScript(dir, levelStart(c.level) + R"({"dump": {"object": ")" + c.vehicle + R"("}}]})");
    ASSERT_EQ(first.status, 0) << first.err;
    const json start = lastDump(first, c.vehicle);
    const Vec3 at = vec(start["position"]);
    const float heading = start["rotation"][1].get<float>() * kDegToRad;
    // Heading 0 looks along +z with +x to the right; at 90 degrees forward is +x and right is -z.
    const Vec3 fwd{std::sin(heading), 0, std::cos(heading)}, right{std::cos(heading), 0, -std::sin(heading)};
    // For the car, 25 ahead and 8 to the side make a goal about 26 units away that cannot be
    // reached by driving straight on.
    const Vec3 goal = at + fwd * c.ahead + right * c.side;
    const std::string to = "[" + std::to_string(goal.x) + ", 0, " + std::to_string(goal.z) + "]";
    const test::RunResult run =
        test::runScript(dir, levelStart(c.level) + R"({"autopilot": {"to": )" + to + R"(, "speed": )" +
                                 std::to_string(c.speed) + R"(, "timeout": )" + std::to_string(c.timeout) +
                                 R"(}}, {"dump": {"object": ")" + c.vehicle + R"("}}]})");
    ASSERT_EQ(run.status, 0) << run.err;
    Vec3 gap = vec(lastDump(run, c.vehicle)["position"]) - goal;
    // The goal is given to the script with height 0, so arrival is judged on the ground plane
    // alone.
    gap.y = 0;
    EXPECT_LE(length(gap), 3.5f);
  }
}

// Two seconds at speed 2 are too few here, so the run must end with status 1 and name the
// vehicle's kind, its object and the target.
TEST(Autopilot, SaysWhichVehicleDidNotArrive) {
  test::ScratchDir dir;
  const test::RunResult run = test::runScript(
      dir, levelStart(13) + R"({"autopilot": {"to": [0, 0, 0], "speed": 2, "timeout": 2}}]})");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(
                "autopilot: the player's tricycle \"ice cram cycle\" did not reach [0,0,0] (target 1 of 1)"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace mr
