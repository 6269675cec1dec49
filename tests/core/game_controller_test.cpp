// The gameplay controller end to end in the gameplay scene: arming a level, starting it, the
// steering schemes and the small scene-bound operations.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

// Runs the gameplay scene at `level` with `steps` and returns the trace lines.
test::RunResult play(int level, const std::string& steps, const std::string& extraStart = "") {
  test::ScratchDir dir;
  // `extraStart` is spliced into the "start" object straight after the level number, so a
  // non-empty value must begin with a comma. `steps` follows the opening one-frame step and its
  // comma, so it must hold at least one step object or the script is not valid JSON.
  std::string script = R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": )" +
                       std::to_string(level) + extraStart + R"(}, "steps": [{"frames": 1}, )" + steps + "]}";
  return test::runScript(dir, script);
}

// Picks the dump number `index`, from 0 in trace order, among those whose "what" equals `what`.
// With too few of them it returns a null value, and reading a position out of that as a vector
// throws, which fails the test.
json dumpOf(const test::RunResult& r, const std::string& what, std::size_t index = 0) {
  std::vector<json> found;
  for (const auto& l : r.lines("dump"))
    if (l["what"] == what) found.push_back(l["data"]);
  return index < found.size() ? found[index] : json();
}

// The angle from b to a, in (-180, 180].
double angleGap(double a, double b) {
  // `fmod` keeps the sign of its first argument, so `d` lies strictly between -360 and 360 and a
  // single turn added or taken away is enough. A rotation of 359.8 against 0 gives 359.8, then
  // -0.2; a gap of -180 becomes 180.
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

TEST(GameControllerTest, EachLevelGetsItsStartPoseOnTheGround) {
  struct Case {
    int level;
    float x, z, heading;  // the level's table (the scene's own pose where it has none)
  };
  const Case cases[] = {
      {1, 0, 190, 0},
      {2, 71.3f, 69.44f, 142},
      {4, 101.4f, 61.46f, 270},
      {6, 264.8f, 241.42f, 334.592f},
      {9, 264.8f, 241.42f, 334.592f},
      {10, 256.2f, 124.5f, 0},
      {12, 0, 190, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // The level is never started here: the car only has its second to settle before the dump is
    // taken.
    auto r = play(c.level, R"({"seconds": 1}, {"dump": {"object": "PlayerCar"}})");
    ASSERT_EQ(r.status, 0) << r.err;
    json car = dumpOf(r, "PlayerCar");
    std::vector<float> pos = car["local_position"].get<std::vector<float>>();
    std::vector<float> rot = car["local_rotation"].get<std::vector<float>>();
    // Only x and z are compared, because the table has no height: that comes from the ground under
    // the car.
    EXPECT_NEAR(pos[0], c.x, 0.05);
    EXPECT_NEAR(pos[2], c.z, 0.05);
    // Dropped onto the ground there, it rests on its wheels within a second of the start.
    const json* body = nullptr;
    // `body` points into `car`, so `car` must stay alive and unchanged while it is used.
    for (const json& comp : car["components"])
      if (comp["type"] == "RigidBody") body = &comp["fields"];
    ASSERT_NE(body, nullptr);
    const std::vector<float> v = (*body)["velocity"].get<std::vector<float>>();
    // The sum of the absolute components is never less than the speed, so this bounds the speed as
    // well.
    EXPECT_LT(std::abs(v[0]) + std::abs(v[1]) + std::abs(v[2]), 0.1f) << "at rest";
    EXPECT_NEAR(angleGap(rot[0], 0), 0, 0.5);
    // The gap is used rather than the plain difference because one heading can be written in two
    // ways: -25.408 and 334.592 differ by a full turn and give a gap of about 0.
    EXPECT_NEAR(angleGap(rot[1], c.heading), 0, 0.2);
    EXPECT_NEAR(angleGap(rot[2], 0), 0, 0.5);
  }
}

TEST(GameControllerTest, LevelsBeyondTenHaveNoInstructionButStillStart) {
  // The expectations are part of the script, so the test itself looks only at the exit status and
  // prints the error text when it is not 0.
  auto r = play(
      12,
      R"({"expect": {"all": [{"inactive": "Instruction1"}, {"inactive": "Instruction10"}, {"inactive": "Level12"}]}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}},
      {"expect": {"active": "Level12"}},
      {"expect": {"game_manager": {"f_Munites": 1, "f_Seconds": 45, "b_IsTimeEnable": true}}})");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(GameControllerTest, SecondLevelStartSwitchesTheMissionOnButLeavesTheClock) {
  // `okbtn` sets the clock to 0:55, and the script then changes the seconds to 12 so that a second
  // reset would show. `SetLevels` switches the mission off again; `OnStartLevel` must switch it on
  // and still leave 0:12, not 0:55.
  auto r = play(5, R"({"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}},
      {"expect": {"game_manager": {"f_Munites": 0, "f_Seconds": 55}}},
      {"set": {"game_manager": {"f_Seconds": 12}}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "SetLevels"}},
      {"expect": {"inactive": "Level5"}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "OnStartLevel"}},
      {"expect": {"active": "Level5"}},
      {"expect": {"game_manager": {"f_Munites": 0, "f_Seconds": 12}}})");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(GameControllerTest, FreeModeHidesTheClockAndDoesNotStart) {
  // The mode is chosen in memory before the gameplay scene loads.
  test::ScratchDir dir;
  // `play` cannot be used here, since it starts directly in the gameplay scene. The mode has to be
  // set first and the scene loaded after it.
  auto r = test::runScript(dir, R"({"start": {"prefs": {"FIRSTTIME": 0}}, "steps": [
      {"set": {"game_manager": {"i_GameMode": 2, "i_CurrentLevel": 2}}},
      {"load": "Gameplay"},
      {"frames": 2},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}},
      {"expect": {"all": [{"inactive": "TimerBg"}, {"inactive": "Level2"}, {"inactive": "Instruction2"},
                          {"active": "MapIcon2"}, {"active": "panel"}]}},
      {"expect": {"game_manager": {"b_IsTimeEnable": false}}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "checking"}},
      {"expect": {"inactive": "Level2"}}]})");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(GameControllerTest, NextMissionInTheSameScene) {
  // The move from level 3 to 4 happens without loading a scene: the old mission object goes off,
  // the next comes on and the current level goes up by one.
  auto r = play(3, R"({"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "ShowNewLevelInstructions"}},
      {"expect": {"all": [{"inactive": "Level3"}, {"active": "Level4"}, {"game_manager": {"i_CurrentLevel": 4}}]}})");
  EXPECT_EQ(r.status, 0) << r.err;
  // At level 12 no object changes, but the level still advances.
  auto r12 = play(12, R"({"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "ShowNewLevelInstructions"}},
      {"expect": {"all": [{"active": "Level12"}, {"inactive": "Level13"}, {"game_manager": {"i_CurrentLevel": 13}}]}})");
  EXPECT_EQ(r12.status, 0) << r12.err;
}

TEST(GameControllerTest, SteeringSchemesResetAndTimeScale) {
  // `times1` stops time before the first dump and `times11` restores it only after the second, so
  // a difference between the two positions comes from `resetcar` and not from the car rolling or
  // settling.
  auto r =
      play(1, R"({"call": {"object": "GamePlay", "component": "GameController", "method": "SteeringControl"}},
      {"expect": {"field": {"object": "PlayerCar", "component": "CarController", "field": "steeringWheel", "value": true}}},
      {"expect": {"all": [{"inactive": "SteeringButton"}, {"active": "ControllerButton"}]}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "ButtonControls"}},
      {"expect": {"field": {"object": "PlayerCar", "component": "CarController", "field": "steeringWheel", "value": false}}},
      {"expect": {"all": [{"active": "SteeringButton"}, {"inactive": "ControllerButton"}]}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "times1"}},
      {"expect": {"time_scale": 0}},
      {"dump": {"object": "PlayerCar"}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "resetcar"}},
      {"dump": {"object": "PlayerCar"}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "times11"}},
      {"expect": {"time_scale": 1}})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto before = dumpOf(r, "PlayerCar", 0)["position"].get<std::vector<double>>();
  auto after = dumpOf(r, "PlayerCar", 1)["position"].get<std::vector<double>>();
  // Standing on its wheels already, the reset leaves it where it stands.
  EXPECT_NEAR(after[0] - before[0], 0, 1e-3);
  // Height is allowed 0.05 where x and z are allowed 0.001: the reset may shift the car slightly
  // up or down, but not sideways.
  EXPECT_NEAR(after[1] - before[1], 0, 0.05);
  EXPECT_NEAR(after[2] - before[2], 0, 1e-3);
}

}  // namespace
}  // namespace mr
