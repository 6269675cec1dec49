// The name screen and the leaderboard in their scenes: an empty name, or a key typed past the
// field's forty characters, turns the prompt red for five seconds of game time and loads nothing;
// any other name is stored exactly as typed, and survives a restart; the board's rows follow the
// shared name table, unset and empty entries apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/leaderboard.h"
#include "platform/log/log.h"
#include "platform/store/store.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_input.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using test::FrontendGame;

Color promptColour(FrontendGame& g) {
  return g.component<TextLabel>("Prompt").color;
}
bool isRed(const Color& c) {
  return c.r == 1 && c.g == 0 && c.b == 0 && c.a == 1;
}
bool isBlack(const Color& c) {
  return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1;
}

TEST(NameScreenTest, AnEmptyNameTurnsThePromptRedForFiveSecondsOfGameTime) {
  FrontendGame g("PlayerName");
  g.frames(30);                       // the name panel slides in from the left first
  g.app().time().setTimeScale(0.5f);  // game time runs at half speed
  ASSERT_EQ(g.press("OkName"), "");
  EXPECT_TRUE(isRed(promptColour(g)));
  g.seconds(9.8);  // 4.9 s of game time
  EXPECT_TRUE(isRed(promptColour(g)));
  g.seconds(0.4);
  EXPECT_TRUE(isBlack(promptColour(g)));
  EXPECT_EQ(g.app().scenes().activeName(), "PlayerName");
  EXPECT_FALSE(g.app().store().hasKey("USER_NAME"));
  EXPECT_FALSE(g.gm().playername);
  EXPECT_TRUE(g.active("OkName"));
}

TEST(NameScreenTest, ASecondPressWhileRedAddsAWaitAndTheFirstToEndTurnsItBlack) {
  FrontendGame g("PlayerName");
  g.frames(30);  // the name panel slides in from the left first
  ASSERT_EQ(g.press("OkName"), "");
  g.seconds(3);
  ASSERT_EQ(g.press("OkName"), "");
  g.seconds(2.1);
  EXPECT_TRUE(isBlack(promptColour(g)));
  EXPECT_TRUE(g.only<textfield>().isCallPending("wait"));
}

TEST(NameScreenTest, ANameIsStoredExactlyAsTypedAndThePlayBegins) {
  const std::string names[] = {" ", "  Ann  ", "Robert'); DROP TABLE prefs;--", "Zoë 🚚 \"x\" \\ %s",
                               "tab\there"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    test::ScratchDir dir;
    Log storeLog;
    FrontendGame::Options o;
    o.store = Store::open(dir.path(), storeLog);
    {
      FrontendGame g("PlayerName", std::move(o));
      g.frames(30);  // the name panel slides in from the left first
      ASSERT_EQ(UiInput::of(g.app()).enterText(g.object("NameInput"), name).refused, "");
      ASSERT_EQ(g.press("OkName"), "");
      EXPECT_EQ(g.app().store().getString("USER_NAME"), name);
      EXPECT_TRUE(g.gm().playername);
      EXPECT_FALSE(g.active("OkName"));
      g.frames(1);
      EXPECT_EQ(g.app().scenes().activeName(), "Gameplay");
    }
    // Read back from the disk as a later run would.
    Log reopenLog;
    auto again = Store::open(dir.path(), reopenLog);
    EXPECT_EQ(again->getString("USER_NAME"), name);
    EXPECT_EQ(again->entries().size(), 1u);
  }
}

// The name field takes 40 characters: a key typed past them is refused as an empty name is, the
// prompt red for five seconds, and the 40 stay as they were.
TEST(NameScreenTest, TypingPastTheFortyCharactersTurnsThePromptRedAndKeepsTheName) {
  FrontendGame g("PlayerName");
  g.frames(30);  // the name panel slides in from the left first
  UiInput& ui = UiInput::of(g.app());
  ASSERT_EQ(g.press("NameInput"), "");  // the field takes the keys
  const std::string forty = "Ann-Marie Zoë Castellanos de la Fuente 1";
  for (const std::string& key : {std::string("A"), std::string("nn-Marie Zoë Castellanos de la Fuente 1")})
    ASSERT_EQ(ui.typeText(key).refused, "");
  EXPECT_EQ(g.component<TextInput>("NameInput").text(), forty);
  EXPECT_TRUE(isBlack(promptColour(g))) << "forty characters are a name";
  ASSERT_EQ(ui.typeText("x").refused, "");
  EXPECT_EQ(g.component<TextInput>("NameInput").text(), forty);
  EXPECT_TRUE(isRed(promptColour(g))) << "the forty-first is refused";
  g.seconds(5.1);
  EXPECT_TRUE(isBlack(promptColour(g)));
  // The forty are the name.
  ASSERT_EQ(g.press("OkName"), "");
  EXPECT_EQ(g.app().store().getString("USER_NAME"), forty);
}

TEST(NameScreenTest, MenuGoesBack) {
  FrontendGame g("PlayerName");
  g.frames(30);  // the name panel slides in from the left first
  ASSERT_EQ(g.press("BackToMenu"), "");
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeName(), "MainMenu");
}

// ---------------------------------------------------------------- the leaderboard

std::string labelText(FrontendGame& g, const std::string& name) {
  return g.component<TextLabel>(name).text;
}

TEST(LeaderboardTest, UntouchedTableShowsEveryRankWithBlankNames) {
  FrontendGame g("Leaderboard");
  g.frames(1);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(labelText(g, "rank" + std::to_string(k)), std::to_string(k) + ".");
    EXPECT_EQ(labelText(g, "name" + std::to_string(k)), "");
  }
}

// Each run's driver, level and time stand in their own columns, fastest first whatever the level.
TEST(LeaderboardTest, ThePlayersBestRunsFillTheBoardFastestFirst) {
  FrontendGame g("Leaderboard");
  // Before the scene starts: the stored name and three levels' best times.
  g.app().store().setString("USER_NAME", "Ann");
  g.app().store().setFloat("BEST_TIME_1", 67.2f);
  g.app().store().setFloat("BEST_TIME_3", 54.6f);
  g.app().store().setFloat("BEST_TIME_12", 62.4f);
  g.app().scenes().load("Leaderboard");
  g.frames(2);
  struct Row {
    const char *rank, *name, *level, *time;
  };
  const Row rows[] = {{"1.", "Ann", "3", "0:54.6"},
                      {"2.", "Ann", "12", "1:02.4"},
                      {"3.", "Ann", "1", "1:07.2"},
                      // The rows past the runs: the names as the table left them, no level or time.
                      {"4.", "", "", ""}};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    const Row& row = rows[k - 1];
    const std::string n = std::to_string(k);
    EXPECT_EQ(labelText(g, "rank" + n), row.rank);
    EXPECT_EQ(labelText(g, "name" + n), row.name);
    EXPECT_EQ(labelText(g, "level" + n), row.level);
    EXPECT_EQ(labelText(g, "time" + n), row.time);
  }
}

// Runs won before a name was given are the player's: they show the name stored since, and "You"
// only while no name is stored; a run kept with its own name keeps it.
TEST(LeaderboardTest, BestRunsAreAtMostEightAndNamelessRunsTakeTheStoredName) {
  Log log;
  auto store = Store::inMemory(log);
  for (int n = 1; n <= 10; ++n) store->setFloat("BEST_TIME_" + std::to_string(n), 100.0f - n);
  const std::vector<BestRuns::Row> rows = BestRuns::rows(*store);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.front(), (BestRuns::Row{"You", "10", "1:30.0"}));
  EXPECT_EQ(rows.back(), (BestRuns::Row{"You", "3", "1:37.0"}));

  store->setString("BEST_RUNS", "5\t42.4\t\n4\t45.4\tBo\n");
  store->setString("USER_NAME", "Zo\u00eb");
  const std::vector<BestRuns::Row> named = BestRuns::rows(*store);
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0], (BestRuns::Row{"Zo\u00eb", "5", "0:42.4"}));
  EXPECT_EQ(named[1], (BestRuns::Row{"Bo", "4", "0:45.4"}));
}

TEST(LeaderboardTest, AnEmptyEntryBlanksItsRowAndAnUnsetOneKeepsItsRank) {
  FrontendGame g("Leaderboard", FrontendGame::Options{});
  // Filled before the board starts, as a caller would.
  NameTable& names = Ranking_list::NAMES_();
  names = {std::string("Ann"), std::string("Bo"), std::string("Cy"), std::string(""),
           std::string("Di"),  std::nullopt,      std::string(" "),  std::string("Ed")};
  g.frames(1);
  struct Row {
    const char* rank;
    const char* name;
  };
  const Row rows[] = {{"1.", "Ann"}, {"2.", "Bo"}, {"3.", "Cy"}, {"", ""},
                      {"5.", "Di"},  {"6.", ""},   {"7.", " "},  {"8.", "Ed"}};
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(labelText(g, "rank" + std::to_string(k)), rows[k - 1].rank) << "row " << k;
    EXPECT_EQ(labelText(g, "name" + std::to_string(k)), rows[k - 1].name) << "row " << k;
  }

  // Names changed later show on the next SetData, a name filled into a blank row with its rank.
  names[3] = std::string("Flo");
  names[0] = std::string("");
  g.only<BOARD>().SetData();
  EXPECT_EQ(labelText(g, "rank4"), "4.");
  EXPECT_EQ(labelText(g, "name4"), "Flo");
  EXPECT_EQ(labelText(g, "rank1"), "");
  EXPECT_EQ(labelText(g, "name1"), "");
}

TEST(LeaderboardTest, TheTableIsSharedWithinARunAndANewRunStartsUnset) {
  {
    FrontendGame g("Leaderboard");
    g.frames(1);
    Ranking_list::NAMES_()[2] = std::string("Cy");
    BOARD& board = g.only<BOARD>();
    ASSERT_NE(board.NAMES_, nullptr);
    EXPECT_EQ((*board.NAMES_)[2], std::optional<std::string>("Cy"));
    board.SetData();
    EXPECT_EQ(labelText(g, "name3"), "Cy");
  }
  FrontendGame fresh("Leaderboard");
  fresh.frames(1);
  for (const auto& entry : Ranking_list::NAMES_()) EXPECT_FALSE(entry.has_value());
  EXPECT_EQ(labelText(fresh, "name3"), "");
}

TEST(LeaderboardTest, AScriptFillsTheTableThroughTheSceneComponent) {
  test::ScratchDir dir;
  auto r = test::runScript(dir, R"({"start": {"scene": "Leaderboard"}, "steps": [
      {"frames": 1},
      {"set": {"component": "Ranking_list", "field": "NAMES_", "value": ["Ann", "Bo", null, ""]}},
      {"expect": {"field": {"component": "Ranking_list", "field": "NAMES_", "value": ["Ann", "Bo", null, "", null, null, null, null]}}},
      {"call": {"component": "BOARD", "method": "SetData"}},
      {"expect": {"text": {"object": "name2", "value": "Bo"}}},
      {"expect": {"text": {"object": "rank3", "value": "3."}}},
      {"expect": {"text": {"object": "rank4", "value": ""}}}]})");
  EXPECT_EQ(r.status, 0) << r.err;
  // A value of the wrong kind is refused when the script loads.
  auto bad = test::runScript(dir, R"({"start": {"scene": "Leaderboard"}, "steps": [
      {"set": {"component": "Ranking_list", "field": "NAMES_", "value": [1]}}]})");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("expected a text or null, got a whole number"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace mr
