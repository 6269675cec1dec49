// The leaderboard's list of the player's fastest runs: every won run goes on it, several runs of
// one level apart, and a damaged list costs only its damaged lines; the board shows each run's
// driver, level and time, a run won before a name was given under the name given since.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_config.h"
#include "core/level_table.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using StoredRun = levels::Run;
using nlohmann::json;

TEST(BestRuns, AStoredListReadsBackAndItsDamagedLinesAreSkipped) {
  const std::vector<StoredRun> runs = {{3, 54.5f, "Ann"}, {3, 61.25f, "Bo"}, {12, 62.75f, ""}};
  EXPECT_EQ(levels::parseRuns(levels::formatRuns(runs)), runs);
  // Level out of range, no time, a time that is not a number, too few fields, a negative time and
  // an empty line go; what is left comes back fastest first.
  EXPECT_EQ(levels::parseRuns("16\t10.00\tAnn\n0\t9.00\tAnn\n2\t\tAnn\n2\tfast\tAnn\n2\t9.00\n"
                              "2\t-1.00\tAnn\n\n7\t80.50\tCy\n2\t9.00\tDi d\n"),
            (std::vector<StoredRun>{{2, 9.0f, "Di d"}, {7, 80.5f, "Cy"}}));
  EXPECT_TRUE(levels::parseRuns("").empty());
  EXPECT_TRUE(levels::parseRuns("garbage with no tabs").empty());
}

// A run's time reads the same to the tenth on the result dialog (the time used), on the level's
// card (the stored best time) and on the board (the stored list read back), at every rounding edge.
TEST(BestRuns, TheBoardShowsARunsTimeToTheSameTenthAsTheDialog) {
  const struct {
    float used;
    const char* shown;  // when the edge is not decided by the float's last bit
  } cases[] = {{12.749f, "0:12.7"}, {12.75f, "0:12.8"},     {12.7501f, "0:12.8"}, {64.449f, "1:04.4"},
               {64.45f, nullptr},   {64.4501f, "1:04.5"},   {0.049f, "0:00.0"},   {0.05f, nullptr},
               {59.949f, "0:59.9"}, {59.95f, nullptr},      {59.96f, "1:00.0"},   {119.999f, "2:00.0"},
               {3599.96f, nullptr}, {1.0f / 3.0f, "0:00.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    const std::string dialog = levels::formatTime(c.used);
    if (c.shown) {
      EXPECT_EQ(dialog, c.shown);
    }
    const std::vector<StoredRun> board =
        levels::parseRuns(levels::formatRuns(levels::withRun({}, {1, c.used, "Ann"})));
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(levels::formatTime(board[0].seconds), dialog) << "the board";
  }
}

TEST(BestRuns, ANewRunTakesItsPlaceAndTheListKeepsEight) {
  std::vector<StoredRun> runs;
  for (int k = 0; k < 8; ++k)
    runs = levels::withRun(std::move(runs), {1, 60.0f + static_cast<float>(k), "Ann"});
  runs = levels::withRun(std::move(runs), {4, 59.0f, "Bo\tB\nC"});
  ASSERT_EQ(runs.size(), levels::kRunsKept);
  EXPECT_EQ(runs.front(), (StoredRun{4, 59.0f, "Bo B C"}));  // a name cannot break the list's lines
  EXPECT_EQ(runs.back().seconds, 66.0f);                     // the slowest of the old eight fell off
  // A run slower than all eight kept stays off; one as fast as a kept run goes after it.
  EXPECT_EQ(levels::withRun(runs, {2, 90.0f, "Cy"}), runs);
  const std::vector<StoredRun> tied = levels::withRun(runs, {2, 60.0f, "Cy"});
  EXPECT_EQ(tied[1], (StoredRun{1, 60.0f, "Ann"}));
  EXPECT_EQ(tied[2], (StoredRun{2, 60.0f, "Cy"}));
}

std::string walkthrough(const char* name) {
  std::ifstream in(game::assetsFolder() / "scripts" / "levels" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string label(const test::RunResult& r, const std::string& name) {
  for (const json& line : r.lines("dump"))
    if (line["what"] == name)
      for (const json& c : line["data"]["components"])
        if (c["type"] == "TextLabel") return c["fields"]["text"].get<std::string>();
  return "<no label " + name + ">";
}

TEST(BestRuns, LevelsWonByThePlayerFillTheBoardRunByRun) {
  test::ScratchDir dir;
  const std::vector<std::string> save = {"--save-dir", (dir.path() / "save").string()};
  // Level 1 won twice and level 2 once, by the walkthroughs' inputs, on one save.
  for (const char* script : {"level-01-win.json", "level-02-win.json", "level-01-win.json"}) {
    const test::RunResult won = test::runScript(dir, walkthrough(script), save);
    ASSERT_EQ(won.status, 0) << script << ": " << won.err;
  }
  std::string dumps;
  for (int k = 1; k <= 4; ++k)
    for (const char* column : {"name", "level", "time"})
      dumps += R"(, {"dump": {"object": ")" + std::string(column) + std::to_string(k) + R"("}})";
  const test::RunResult board = test::runScript(
      dir, R"({"start": {"scene": "Leaderboard"}, "steps": [{"frames": 2})" + dumps + "]}", save);
  ASSERT_EQ(board.status, 0) << board.err;
  struct Row {
    std::string name, level, time;
  };
  std::vector<Row> rows;
  for (int k = 1; k <= 4; ++k) {
    const std::string n = std::to_string(k);
    rows.push_back({label(board, "name" + n), label(board, "level" + n), label(board, "time" + n)});
  }
  int level1 = 0, level2 = 0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rows[k].name, "You") << "no name was ever given";
    level1 += rows[k].level == "1";
    level2 += rows[k].level == "2";
  }
  EXPECT_EQ(level1, 2);
  EXPECT_EQ(level2, 1);
  // Times of one format ("m:ss.t") compare as texts.
  EXPECT_LE(rows[0].time, rows[1].time) << "fastest first";
  EXPECT_LE(rows[1].time, rows[2].time) << "fastest first";
  EXPECT_EQ(rows[3].name, "");
  EXPECT_EQ(rows[3].time, "");

  // The player gives a name on the name screen afterwards: the runs won before it are theirs.
  const test::RunResult named = test::runScript(dir, R"({"start": {"scene": "PlayerName"}, "steps": [
      {"seconds": 1}, {"text": {"object": "NameInput", "value": "Ann"}}, {"press": "OkName"}, {"frames": 2},
      {"expect": {"scene": "Gameplay"}}]})",
                                                save);
  ASSERT_EQ(named.status, 0) << named.err;
  const test::RunResult again = test::runScript(
      dir, R"({"start": {"scene": "Leaderboard"}, "steps": [{"frames": 2})" + dumps + "]}", save);
  ASSERT_EQ(again.status, 0) << again.err;
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(label(again, "name" + std::to_string(k)), "Ann") << "row " << k;
}

}  // namespace
}  // namespace mr
