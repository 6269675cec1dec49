// The shipped walkthroughs, run through the game binary: the first level from a fresh install to
// level 2 on the level-selection screen, and the demo `make run` plays with its summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_config.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

std::string script(const char* name) {
  return (game::assetsFolder() / "scripts" / name).string();
}

// "event key=value" for each analytics line, in order.
std::vector<std::string> reports(const test::RunResult& r) {
  std::vector<std::string> out;
  for (const json& l : r.lines("analytics"))
    for (auto it = l["params"].begin(); it != l["params"].end(); ++it)
      out.push_back(l["event"].get<std::string>() + " " + it.key() + "=" + it.value().get<std::string>());
  return out;
}

std::vector<std::string> scenes(const test::RunResult& r) {
  std::vector<std::string> out;
  for (const json& l : r.lines("scene")) out.push_back(l["name"].get<std::string>());
  return out;
}

// Scaled time of the first line of `type` whose fields include `with`; -1 when there is none.
double firstTime(const test::RunResult& r, const std::string& type, const json& with) {
  for (const json& l : r.lines(type)) {
    bool all = true;
    for (auto it = with.begin(); it != with.end() && all; ++it)
      all = l.contains(it.key()) && l[it.key()] == it.value();
    if (all) return l["t"].get<double>();
  }
  return -1;
}

TEST(WalkthroughTest, TheFirstLevelFromAFreshInstall) {
  test::ScratchDir dir;
  auto r = test::runArgs(dir, {"--headless", "--fresh", "--script", script("first-level.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(scenes(r),
            (std::vector<std::string>{"MainMenu", "LevelSelection", "Gameplay", "LevelSelection"}));
  EXPECT_EQ(reports(r), (std::vector<std::string>{
                            "MainMenu PlayButtonClicked=None",
                            "LevelsSelection Interstitial=Loading",
                            "GamePlay GamePlayStartWithLevel=Level = 1",
                            "GamePlay LevelCompleted==1",
                            "GamePlay Interstitial=Level Complete",
                        }));
  // The panel's answer is stored before anything is played; the unlock comes with the win.
  const double opened = firstTime(r, "prefs", {{"key", "FIRSTTIMEOPENING"}, {"value", 0}});
  const double played = firstTime(r, "analytics", {{"event", "MainMenu"}});
  const double unlocked = firstTime(r, "prefs", {{"key", "LEVEL_2_LOCKED"}, {"value", 0}});
  const double won =
      firstTime(r, "analytics", {{"event", "GamePlay"}, {"params", {{"LevelCompleted", "=1"}}}});
  ASSERT_GE(opened, 0);
  EXPECT_LT(opened, played);
  EXPECT_NEAR(unlocked, won, 1e-9);
  // The interstitial of the loading screen comes 2 s before the gameplay scene.
  const double advert = firstTime(r, "ad", {{"call", "show"}, {"ad", "interstitial"}});
  const double gameplay = firstTime(r, "scene", {{"name", "Gameplay"}});
  EXPECT_NEAR(gameplay - advert, 2.0, 2.0 / 30 + 1e-6);
  for (const json& l : r.lines("log")) EXPECT_NE(l["level"], "error") << l.dump();
}

TEST(WalkthroughTest, TheDemoPlaysALevelToItsResultAndEndsCleanlyWithASummary) {
  test::ScratchDir dir;
  auto r = test::runArgs(dir, {});
  ASSERT_EQ(r.status, 0) << r.err;
  // No raw trace on the terminal: the summary instead.
  EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 200);
  for (const char* part :
       {"the demo ran to the end, and the game quit",
        "scenes: MainMenu -> LevelSelection -> Gameplay -> MainMenu", "GamePlay LevelCompleted = \"=1\"",
        "MainMenu QuitedGame = \"None\"", "LEVEL_2_LOCKED=0", "FIRSTTIMEOPENING=0"})
    EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
  EXPECT_EQ(r.err.find("error:"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace mr
