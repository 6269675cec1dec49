// A staged level in a real window, played as its walkthrough plays it: level 8 from the instruction
// panel's OK along the depot lane to its first stop on the pedals (the autopilot works them), the
// handbrake held through the delivery. The stop switches the next stage on: the river road's level,
// its stop marker and stop posts and the map's pin; a few seconds later the play view is back, and
// with it the pedals and the pause button: the gas key drives the van on, Esc pauses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_config.h"
#include "tests/desktop/shot.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

using nlohmann::json;

TEST(StagedLevelInWindowTest, LevelEightsFirstStopSwitchesOnTheNextStage) {
  ScratchDir dir;
  std::ifstream in(game::assetsFolder() / "scripts" / "levels" / "level-08-win.json");
  json script = json::parse(in);
  // The walkthrough up to the first stop's end: the handbrake let go once the second stage began.
  json steps = json::array();
  bool stopped = false;
  for (const json& step : script["steps"]) {
    steps.push_back(step);
    if (step.contains("input") && step["input"].value("handbrake", true) == false) {
      stopped = true;
      break;
    }
  }
  ASSERT_TRUE(stopped) << "the walkthrough has no first stop";
  // What the stop switched on, checked where the player sees it.
  steps.push_back({{"expect", {{"game_manager", {{"count", 2}}}}}});
  steps.push_back({{"seconds", 4}});  // the view comes back from the delivery's fade
  steps.push_back({{"screenshot", (dir.path() / "after.png").string()}});
  // The next stage is driven as the first was: the gas key moves the van, Esc pauses.
  steps.push_back({{"dump", {{"object", "PlayerCar"}}}});
  steps.push_back({{"key", {{"down", "Up"}}}});
  steps.push_back({{"seconds", 3}});
  steps.push_back({{"key", {{"up", "Up"}}}});
  steps.push_back({{"dump", {{"object", "PlayerCar"}}}});
  steps.push_back({{"key", "Escape"}});
  steps.push_back({{"seconds", 1}});
  steps.push_back({{"expect", {{"active", "PauseDialog"}}}});
  script["steps"] = steps;
  RunResult r = runWindowed(dir, script.dump(), {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The expectations of the walkthrough held: before the stop the river road's level was off, after
  // it on with its marker, its posts and the map's pin.
  bool sawExpectAfter = false;
  for (const json& step : steps)
    if (step.contains("expect") && step["expect"].contains("all"))
      for (const json& c : step["expect"]["all"])
        if (c.value("active", "") == "Collider81") sawExpectAfter = true;
  EXPECT_TRUE(sawExpectAfter);
  const Shot after = load(dir.path() / "after.png");
  ASSERT_EQ(after.width, 1280);
  EXPECT_GT(after.share(0, 0, 1, 0.15, sky), 0.3) << "the play view is not back after the stop";
  const std::vector<json> dumps = r.lines("dump");
  ASSERT_EQ(dumps.size(), 2u);
  const json& p0 = dumps[0]["data"]["position"];
  const json& p1 = dumps[1]["data"]["position"];
  const double dx = p1[0].get<double>() - p0[0].get<double>();
  const double dz = p1[2].get<double>() - p0[2].get<double>();
  EXPECT_GT(std::hypot(dx, dz), 5.0) << "the gas key did not move the van in the second stage";
  for (const json& l : r.lines("log")) EXPECT_NE(l["level"], "error") << l.dump();
}

}  // namespace
}  // namespace mr::test
