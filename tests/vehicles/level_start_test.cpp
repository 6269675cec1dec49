// From each level's start pose, five seconds of the player's full throttle (the car's pedal, the
// motorbike's Forward button, the ship's lever, the tricycle's forward button) take the vehicle
// forward: on the ground or the water, at rest when the level starts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

Vec3 vec(const json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

TEST(LevelStart, FiveSecondsOfFullThrottleFromTheStartPoseGoForward) {
  struct Case {
    int level;
    const char* vehicle;
    const char* press;    // the step that opens the throttle
    const char* release;  // and closes it
    float atLeast;        // metres along the start heading
  };
  const Case cases[] = {
      {1, "PlayerCar", R"({"input": {"throttle": 1}})", R"({"input": {"throttle": 0}})", 20},
      {7, "PlayerCar", R"({"pointer_down": "Gas"})", R"({"pointer_up": "Gas"})", 20},
      {11, "PlayerBike", R"({"pointer_down": "Forward"})", R"({"pointer_up": "Forward"})", 20},
      {12, "Ship", R"({"slider": {"object": "Lever", "value": 0.1}})",
       R"({"slider": {"object": "Lever", "value": 0.5}})", 20},
      // The tricycle rides at its fixed 2 m/s.
      {13, "ice cram cycle", R"({"pointer_down": "TricycleForward"})", R"({"pointer_up": "TricycleForward"})",
       9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + " " + c.vehicle);
    test::ScratchDir dir;
    const std::string dump = std::string(R"({"dump": {"object": ")") + c.vehicle + R"("}})";
    const test::RunResult r = test::runScript(
        dir, R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": )" +
                 std::to_string(c.level) +
                 R"(}, "steps": [{"frames": 1}, {"call": {"object": "GamePlay", "component": "GameController",
                 "method": "okbtn"}}, {"seconds": 1}, )" +
                 dump + ", " + c.press + R"(, {"seconds": 5}, )" + dump + ", " + c.release + "]}");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<json> d;
    for (const json& l : r.lines("dump")) d.push_back(l["data"]);
    ASSERT_EQ(d.size(), 2u);
    for (const json& comp : d[0]["components"])
      if (comp["type"] == "RigidBody" && !comp["fields"]["isKinematic"].get<bool>()) {
        EXPECT_LT(length(vec(comp["fields"]["velocity"])), 0.5f) << "at rest when the level starts";
      }
    const float heading = d[0]["rotation"][1].get<float>() * kDegToRad;
    const Vec3 moved = vec(d[1]["position"]) - vec(d[0]["position"]);
    EXPECT_GT(moved.x * std::sin(heading) + moved.z * std::cos(heading), c.atLeast);
  }
}

// A player who presses the gas at the start of a car level drives along its course: four seconds of
// full throttle without steering take the milk van a good way down the road or the ramp ahead,
// still gathering speed (it hit nothing), where a wall across the way stops it within three.
TEST(LevelStart, FullGasFromACarLevelsStartDrivesDownTheWayAhead) {
  for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15}) {
    SCOPED_TRACE("level " + std::to_string(level));
    test::ScratchDir dir;
    const char* dump = R"({"dump": {"object": "PlayerCar"}})";
    const test::RunResult r =
        test::runScript(dir, R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": )" +
                                 std::to_string(level) +
                                 R"(}, "steps": [{"frames": 1}, {"press": "OkButton"}, {"seconds": 1}, )" +
                                 dump + R"(, {"input": {"throttle": 1, "steer": 0}}, {"seconds": 4}, )" +
                                 dump + R"(, {"expect": {"game_manager": {"gameover": false}}}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<json> d;
    for (const json& l : r.lines("dump")) d.push_back(l["data"]);
    ASSERT_EQ(d.size(), 2u);
    const float heading = d[0]["rotation"][1].get<float>() * kDegToRad;
    const Vec3 moved = vec(d[1]["position"]) - vec(d[0]["position"]);
    EXPECT_GT(moved.x * std::sin(heading) + moved.z * std::cos(heading), 24);
    for (const json& comp : d[1]["components"])
      if (comp["type"] == "RigidBody") {
        EXPECT_GT(length(vec(comp["fields"]["velocity"])), 12) << "it hit something";
      }
  }
}

}  // namespace
}  // namespace mr
