// The level walkthroughs prove what a player can do, so they may use only a player's steps: the
// pedals and buttons, presses on visible controls, waiting and looking.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_config.h"
#include "core/level_table.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

using json = nlohmann::json;

// A player's hands (a tap, a finger held and lifted, a click where the screen shows something,
// the controls the autopilot works), waiting and looking.
const std::set<std::string> kPlayerSteps = {
    "input",  "autopilot", "press",  "press_blocked", "click_at", "pointer_down", "pointer_up", "slider",
    "toggle", "text",      "frames", "seconds",       "until",    "expect",       "dump"};

std::filesystem::path levelScripts() {
  return game::assetsFolder() / "scripts" / "levels";
}

json read(const std::filesystem::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

// The steps of `script` that a player could not take, as "index: step".
std::vector<std::string> foreignSteps(const json& script) {
  std::vector<std::string> out;
  const json& steps = script.at("steps");
  for (std::size_t i = 0; i < steps.size(); ++i)
    for (auto it = steps[i].begin(); it != steps[i].end(); ++it)
      if (!kPlayerSteps.count(it.key())) out.push_back(std::to_string(i) + ": " + it.key());
  return out;
}

TEST(LevelWalkthroughs, EveryLevelHasAWinAndALoseScript) {
  for (int n = 1; n <= levels::kCount; ++n)
    for (const char* kind : {"win", "lose"}) {
      char name[32];
      std::snprintf(name, sizeof name, "level-%02d-%s.json", n, kind);
      EXPECT_TRUE(std::filesystem::exists(levelScripts() / name)) << name;
    }
  EXPECT_TRUE(std::filesystem::exists(levelScripts() / "campaign.json"));
}

TEST(LevelWalkthroughs, UseOnlyAPlayersSteps) {
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(levelScripts())) {
    if (entry.path().extension() != ".json") continue;
    ++scripts;
    const json script = read(entry.path());
    EXPECT_EQ(foreignSteps(script), std::vector<std::string>{}) << entry.path().filename();
    // The start may say which level the gameplay scene opens with, and that the player has seen
    // the first start's tutorial; it sets nothing else up.
    if (script.contains("start")) {
      for (auto it = script["start"].begin(); it != script["start"].end(); ++it)
        EXPECT_TRUE(it.key() == "scene" || it.key() == "level" ||
                    (it.key() == "prefs" && it.value() == json{{"FIRSTTIME", 0}}))
            << entry.path().filename() << ": start/" << it.key();
    }
  }
  // A win and a lose script a level, the campaign, and a short cut at the finish of each of the
  // three courses ridden through gates (levels 11, 14 and 15).
  EXPECT_EQ(scripts, 2 * levels::kCount + 1 + 3);
}

TEST(LevelWalkthroughs, TheCheckCatchesASetUpStep) {
  const json script = json::parse(R"({"steps": [{"frames": 1}, {"call": {}}, {"press": "OkButton"},
                                                {"trigger": {}}, {"set": {}}, {"move": {}}, {"drive": {}},
                                                {"collision": {}}]})");
  EXPECT_EQ(foreignSteps(script), (std::vector<std::string>{"1: call", "3: trigger", "4: set", "5: move",
                                                            "6: drive", "7: collision"}));
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

TEST(LevelTableCommand, PlaysEveryWinWalkthroughAndPrintsOneRowPerLevel) {
  ScratchDir dir;
  const RunResult r = runArgs(dir, {"--levels"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("level", 0), 0u) << line;
  int rows = 0;
  while (std::getline(lines, line)) {
    ++rows;
    std::istringstream row(line);
    int level = 0;
    std::string result, used, limit;
    float share = 0;
    row >> level >> result >> used >> limit >> share;
    EXPECT_EQ(level, rows);
    EXPECT_EQ(result, "won") << line;
    // A decent run uses 40 to 80 per cent of the clock.
    EXPECT_GE(share, 40) << line;
    EXPECT_LE(share, 80) << line;
  }
  EXPECT_EQ(rows, levels::kCount);
}

}  // namespace
}  // namespace mr::test
