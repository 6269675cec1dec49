// Computer cars in the gameplay scene: the chase enemies drive their routes at the scene's speed,
// and the player's car, driven at one as a player would, rams it and takes its health.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/math/math.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

// Runs the game as a separate process on a JSON script and judges the computer cars from the dumps
// it prints. Both scripts begin with the same opening steps, then dump an object before and after
// some driving. The helpers pick out one object's dumps and a component's fields, and the tests
// compare the two states.
Vec3 vec(const json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Returns a pointer into the dump, which must outlive it, or null when the component is absent;
// the tests dereference it unchecked.
const json* fields(const json& dump, const std::string& type) {
  for (const json& c : dump["components"])
    if (c["type"] == type) return &c["fields"];
  return nullptr;
}

// Keeps the order of the output, so index 0 is the earlier state.
std::vector<json> dumps(const test::RunResult& r, const std::string& what) {
  std::vector<json> out;
  for (const json& l : r.lines("dump"))
    if (l["what"] == what) out.push_back(l["data"]);
  return out;
}

// Deliberately incomplete JSON: the steps array stays open, and each test appends its own steps
// and the closing brackets.
const char* kStart =
    R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [{"frames": 1},
    {"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}},
    {"set": {"game_manager": {"f_Munites": 9}}}, )";

TEST(ComputerCars, AChaseEnemyDrivesItsRouteAtTheScenesSpeed) {
  test::ScratchDir dir;
  const test::RunResult r = test::runScript(
      dir, std::string(kStart) + R"({"seconds": 3}, {"dump": {"object": "Enemy1_1"}}, {"seconds": 5},
          {"dump": {"object": "Enemy1_1"}}]})");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> enemy = dumps(r, "Enemy1_1");
  ASSERT_EQ(enemy.size(), 2u);
  const float target = (*fields(enemy[1], "AiDriver"))["targetSpeed"].get<float>();
  const Vec3 moved = vec(enemy[1]["position"]) - vec(enemy[0]["position"]);
  // At 36 km/h, or 10 m/s, five seconds make 50 m, and 35 would be enough. The distance is
  // measured in a straight line, so the margin leaves room for bends.
  EXPECT_GT(length(moved), 0.7f * target / 3.6f * 5) << "five seconds on its route";
  EXPECT_NEAR(length(vec((*fields(enemy[1], "RigidBody"))["velocity"])) * 3.6f, target, 6)
      << "at the speed the scene gives it";
  EXPECT_FALSE((*fields(enemy[1], "RigidBody"))["isKinematic"].get<bool>()) << "driven, not moved";
}

TEST(ComputerCars, ThePlayersCarDrivenIntoAnEnemyRamsIt) {
  test::ScratchDir dir;
  const test::RunResult r = test::runScript(dir, std::string(kStart) + R"({"dump": {"object": "Bar0"}},
          {"autopilot": {"to": "Enemy1_1", "speed": 14, "timeout": 40, "radius": 4.6}}, {"seconds": 0.5},
          {"dump": {"object": "Bar0"}}]})");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> bar = dumps(r, "Bar0");
  ASSERT_EQ(bar.size(), 2u);
  // The first dump comes before the autopilot sets off, and a full bar there means that the later
  // drop happened during the drive.
  EXPECT_EQ((*fields(bar[0], "Image"))["fillAmount"].get<float>(), 1.0f);
  EXPECT_LT((*fields(bar[1], "Image"))["fillAmount"].get<float>(), 0.9f) << "the ram took some of its health";
}

}  // namespace
}  // namespace mr
