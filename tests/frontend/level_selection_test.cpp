// The level-selection screens in their scenes: the ten-card list with its layout by the level last
// played, its arrows, locks and four-second loading sequence with the interstitial at its middle;
// and the fifteen-card row with its slides, its buttons held for a second and its progress bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/level_selection.h"
#include "platform/engine/scenes.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "tests/frontend/frontend_fixture.h"

namespace mr {
namespace {

using test::FrontendGame;

std::string card(int k) {
  return "Card" + std::to_string(k);
}

// The cards shown, by level number.
std::vector<int> shownCards(FrontendGame& g) {
  std::vector<int> out;
  for (int k = 1; k <= 10; ++k)
    if (g.active(card(k))) out.push_back(k);
  return out;
}

FrontendGame::Options at(int level, std::map<std::string, int> prefs = {}) {
  FrontendGame::Options o;
  o.level = level;
  o.prefs = std::move(prefs);
  return o;
}

TEST(LevelSelectionTest, TheRowOpensAtTheLevelLastPlayed) {
  struct Case {
    int level;
    std::vector<int> shown;
    bool next, back;
    int index;
  };
  const Case cases[] = {
      {1, {1}, true, false, 0}, {0, {1}, true, false, 0}, {16, {1}, true, false, 0},  {2, {2}, true, true, 1},
      {4, {4}, true, true, 3},  {9, {9}, true, true, 8},  {10, {10}, false, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    FrontendGame g("LevelSelection", at(c.level));
    g.frames(1);
    EXPECT_EQ(shownCards(g), c.shown);
    EXPECT_EQ(g.active("ArrowNext"), c.next);
    EXPECT_EQ(g.active("ArrowBack"), c.back);
    EXPECT_EQ(g.only<levelselection1>().shownIndex(), c.index);
    EXPECT_TRUE(g.errorFree()) << g.errors();
  }
}

TEST(LevelSelectionTest, ArrowsWalkTheRowBothWays) {
  FrontendGame g("LevelSelection", at(4));
  g.frames(1);
  levelselection1& s = g.only<levelselection1>();
  ASSERT_EQ(g.press("ArrowBack"), "");
  EXPECT_EQ(shownCards(g), std::vector<int>{3});
  EXPECT_EQ(s.shownIndex(), 2);
  EXPECT_EQ(g.plays("ButtonSound"), 0);  // no sound manager in this scene alone

  ASSERT_EQ(g.press("ArrowBack"), "");
  ASSERT_EQ(g.press("ArrowBack"), "");
  EXPECT_EQ(shownCards(g), std::vector<int>{1});
  EXPECT_FALSE(g.active("ArrowBack"));

  for (int k = 2; k <= 10; ++k) {
    ASSERT_EQ(g.press("ArrowNext"), "") << k;
    EXPECT_EQ(shownCards(g), std::vector<int>{k});
    EXPECT_TRUE(g.active("ArrowBack"));
  }
  EXPECT_FALSE(g.active("ArrowNext"));  // hidden on reaching card 10
  ASSERT_EQ(g.press("ArrowBack"), "");
  EXPECT_EQ(shownCards(g), std::vector<int>{9});
  EXPECT_TRUE(g.active("ArrowNext"));

  // Past the end the index runs on alone, and stops counting steps beyond 14.
  for (int n = 0; n < 7; ++n) s.next1();
  EXPECT_EQ(s.shownIndex(), 15);
  const int steps = s.forwardSteps();
  s.next1();
  EXPECT_EQ(s.shownIndex(), 16);
  EXPECT_EQ(s.forwardSteps(), steps);
  EXPECT_EQ(shownCards(g), std::vector<int>{10});
}

TEST(LevelSelectionTest, OverlaysCoverOnlyTheLevelsStoredAsLocked) {
  // Level 4 was unlocked by a win, 7 holds a value other than 1, 9 was never written.
  std::map<std::string, int> prefs = {{"LEVEL_2_LOCKED", 1}, {"LEVEL_3_LOCKED", 1}, {"LEVEL_4_LOCKED", 0},
                                      {"LEVEL_5_LOCKED", 1}, {"LEVEL_6_LOCKED", 1}, {"LEVEL_7_LOCKED", 2},
                                      {"LEVEL_8_LOCKED", 1}, {"LEVEL_10_LOCKED", 1}};
  FrontendGame g("LevelSelection", at(1, prefs));
  g.frames(1);
  for (int k = 2; k <= 10; ++k) {
    const bool locked = k != 4 && k != 7 && k != 9;
    EXPECT_EQ(g.object("Lock" + std::to_string(k)).activeSelf(), locked) << "level " << k;
  }
}

TEST(LevelSelectionTest, ALockedCardIgnoresThePress) {
  FrontendGame g("MainMenu", at(1, {{"FIRSTTIMEOPENING", 0}}));
  g.frames(1);
  g.app().scenes().load(1);
  g.frames(2);  // the lock defaults of the first run were written in the menu
  ASSERT_TRUE(g.app().store().getFlag("LEVEL_2_LOCKED"));
  g.only<levelselection1>().select(2);
  g.seconds(5);
  EXPECT_FALSE(g.active("loading"));
  EXPECT_FALSE(isCollapsed(g.object("bg")));
  EXPECT_EQ(g.app().scenes().activeIndex(), 1);
  EXPECT_EQ(g.plays("ButtonSound"), 0);
  for (const auto& n : g.of("ad", "call", "show")) EXPECT_NE(n.text("ad"), "interstitial");
}

// The menu (where the ad and sound managers live) of a player who has been here before.
FrontendGame::Options menu(int level, Reachability network = Reachability::Local) {
  FrontendGame::Options o = at(level, {{"FIRSTTIMEOPENING", 0}, {"ConsentSet", 0}});
  o.network = network;
  return o;
}
void toLevelSelection(FrontendGame& g) {
  g.seconds(1);  // the advert network has started and loaded its first interstitial
  g.app().scenes().load(1);
  g.frames(1);
}

// A log line that is exactly `text`.
bool hasLine(FrontendGame& g, const std::string& text) {
  for (const LogLine& l : g.app().log().lines())
    if (l.text == text) return true;
  return false;
}

TEST(LevelSelectionTest, AnUnlockedCardReachesTheGameplaySceneFourSecondsLater) {
  FrontendGame g("MainMenu", menu(1));
  toLevelSelection(g);
  g.noticed.clear();
  ASSERT_EQ(g.press("Card1"), "");
  const double pressed = g.now();
  EXPECT_EQ(g.plays("ButtonSound"), 1);
  EXPECT_TRUE(isCollapsed(g.object("bg")));
  EXPECT_TRUE(g.active("loading") && g.active("LoadingAdText"));
  EXPECT_FALSE(g.active("LoadingText"));

  g.seconds(4.2);
  auto shown = g.of("ad", "call", "show");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text("ad"), "interstitial");
  EXPECT_NEAR(shown[0].time - pressed, 2.0, FrontendGame::kFrame + 1e-9);
  auto reported = g.of("analytics", "event", "LevelsSelection");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(g.reports()[0], "LevelsSelection Interstitial=Loading");
  EXPECT_NEAR(reported[0].time, shown[0].time, 1e-9);

  auto loads = g.of("scene");
  ASSERT_GE(loads.size(), 1u);
  EXPECT_EQ(loads[0].text("name"), "Gameplay");
  // Each wait ends with the first frame past it.
  EXPECT_NEAR(loads[0].time - pressed, 4.0 + FrontendGame::kFrame, FrontendGame::kFrame + 1e-9);
  EXPECT_EQ(g.reports()[1], "GamePlay GamePlayStartWithLevel=Level = 1");
}

TEST(LevelSelectionTest, TheChosenLevelTravelsInMemoryAndOfflineTheCaptionSaysSo) {
  FrontendGame g("MainMenu", menu(1, Reachability::None));
  toLevelSelection(g);
  g.app().store().setFlag("LEVEL_3_LOCKED", false);
  g.only<levelselection1>().select(3);
  EXPECT_TRUE(g.active("LoadingText"));
  EXPECT_FALSE(g.active("LoadingAdText"));
  g.seconds(3.9);
  EXPECT_EQ(g.gm().i_CurrentLevel, 1);  // only at the end of the wait
  g.seconds(0.3);
  EXPECT_EQ(g.app().scenes().activeName(), "Gameplay");
  EXPECT_EQ(g.gm().i_CurrentLevel, 3);
}

TEST(LevelSelectionTest, PlayOnALockedCardDoesNothing) {
  FrontendGame g("MainMenu", menu(4));  // a fresh install: level 4 is locked
  toLevelSelection(g);
  g.frames(1);
  EXPECT_NE(g.press("PlayLevel"), "") << "a greyed Play takes no press";
  g.only<levelselection1>().Play();  // nor does its handler, called by name
  EXPECT_FALSE(g.active("loading"));
  g.seconds(4.2);
  EXPECT_EQ(g.app().scenes().activeName(), "LevelSelection");
}

// Play is greyed, with its padlock, exactly while the card on screen is locked: it follows the
// arrows both ways, on the ten-card list and on the fifteen-card row.
TEST(LevelSelectionTest, PlayIsGreyedWithItsPadlockUnderALockedCardOnly) {
  struct Screen {
    const char* scene;
    bool fifteen;
  };
  for (const Screen& screen : {Screen{"LevelSelection", false}, Screen{"LevelSelection15", true}}) {
    SCOPED_TRACE(screen.scene);
    FrontendGame g(screen.scene, at(1, {{"LEVEL_2_LOCKED", 1}, {"LEVEL_3_LOCKED", 0}}));
    g.seconds(1.1);
    auto step = [&](bool forward) {
      if (screen.fifteen)
        forward ? g.only<levelselection>().next1() : g.only<levelselection>().back1();
      else
        forward ? g.only<levelselection1>().next1() : g.only<levelselection1>().back1();
      g.seconds(1.1);
    };
    const auto pressable = [&] {
      GameObject& play = g.object("PlayLevel");
      const Component* button = screen.fifteen
                                    ? static_cast<const Component*>(play.getComponent<SpriteButton>())
                                    : play.getComponent<Button>();
      return button && button->enabled();
    };
    const auto check = [&](int level, bool locked) {
      SCOPED_TRACE("level " + std::to_string(level));
      EXPECT_EQ(g.active("PlayLock"), locked) << "the padlock on Play";
      EXPECT_EQ(pressable(), !locked) << "Play's button";
    };
    check(1, false);
    step(true);
    check(2, true);
    step(true);
    check(3, false);
    step(false);
    check(2, true);
    step(false);
    check(1, false);
  }
}

TEST(LevelSelectionTest, PlayStartsTheCardOnScreenAndReportsTheCurrentLevel) {
  // Level 4 unlocked: the first-run locks were written long ago and level 4 has been reached since.
  FrontendGame::Options unlocked = menu(4);
  unlocked.prefs["first_time_lock_items"] = 1;
  FrontendGame g("MainMenu", std::move(unlocked));
  toLevelSelection(g);
  g.frames(1);  // the screen has laid out its row at card 4
  levelselection1& s = g.only<levelselection1>();
  ASSERT_EQ(s.levelselect, 1);  // as the scene sets it
  ASSERT_EQ(s.shownIndex(), 3);
  g.noticed.clear();
  ASSERT_EQ(g.press("PlayLevel"), "");
  EXPECT_EQ(g.reports(), std::vector<std::string>{"LevelsSelection LevelsSelected=Selected Level = 4"});
  EXPECT_TRUE(hasLine(g, "4"));
  for (const char* name : {"PlayLevel", "ArrowNext", "ArrowBack", "bg"})
    EXPECT_TRUE(isCollapsed(g.object(name))) << name;
  g.seconds(4.2);
  EXPECT_EQ(g.app().scenes().activeName(), "Gameplay");
  EXPECT_EQ(g.gm().i_CurrentLevel, 4);  // the card on screen, not the scene's value
}

TEST(LevelSelectionTest, WithoutTheManagersTheLoadingGoesOnSilently) {
  FrontendGame g("LevelSelection");
  g.frames(1);
  ASSERT_EQ(g.press("Card1"), "");
  g.seconds(4.2);
  EXPECT_EQ(g.app().scenes().activeName(), "Gameplay");
  EXPECT_TRUE(g.of("ad").empty());
  EXPECT_TRUE(g.of("analytics", "event", "LevelsSelection").empty());
}

TEST(LevelSelectionTest, BackGoesToTheMenu) {
  FrontendGame g("LevelSelection");
  g.frames(1);
  ASSERT_EQ(g.press("BackToMenu"), "");
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeName(), "MainMenu");
}

// ================================================================ the fifteen-card row

float cardX(FrontendGame& g, int k) {
  return g.object("Level" + std::to_string(k)).position().x;
}

TEST(LevelSelectionTest, ABonusLevelOpensTheFifteenCardScreenAtItsCard) {
  for (int level : {11, 15}) {
    SCOPED_TRACE("level " + std::to_string(level));
    FrontendGame g("LevelSelection", at(level));
    g.frames(2);
    EXPECT_EQ(g.app().scenes().activeName(), "LevelSelection15");
    g.seconds(1.5);
    EXPECT_NEAR(cardX(g, level), 0, 1e-3);
  }
}

TEST(LevelSelectionTest, TheBonusButtonLeadsToLevelEleven) {
  FrontendGame g("LevelSelection");
  g.frames(1);
  ASSERT_EQ(g.press("BonusLevels"), "");
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeName(), "LevelSelection15");
  EXPECT_EQ(g.gm().i_CurrentLevel, 11);
}

TEST(FifteenCardRowTest, TheRowLaysItselfOutForTheLevelLastPlayed) {
  struct Case {
    int level;
    std::vector<float> x;  // of cards 1 to 15 once the slides are done
    bool next, back;
  };
  auto row = [](int shown, std::vector<std::pair<int, float>> special = {}) {
    std::vector<float> x(15);
    for (int k = 1; k <= 15; ++k) x[k - 1] = k < shown ? -10.0f : k == shown ? 0.0f : 10.0f;
    for (auto [k, v] : special) x[k - 1] = v;
    return x;
  };
  const Case cases[] = {
      {1, row(1), true, false},
      {4, row(4), true, true},
      {12, row(12), true, true},
      {14, row(14, {{6, -16}}), true, true},
      {15, row(15, {{6, -16}}), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    FrontendGame g("LevelSelection15", at(c.level));
    g.frames(1);
    if (c.level > 1) {
      EXPECT_FALSE(g.active("ArrowNext") || g.active("ArrowBack"));  // while it moves
    }
    g.seconds(1.2);
    for (int k = 1; k <= 15; ++k) EXPECT_NEAR(cardX(g, k), c.x[k - 1], 1e-4) << "card " << k;
    EXPECT_EQ(g.active("ArrowNext"), c.next);
    EXPECT_EQ(g.active("ArrowBack"), c.back);
    EXPECT_EQ(g.only<levelselection>().shownIndex(), c.level == 1 ? 0 : c.level - 1);
    EXPECT_TRUE(g.errorFree()) << g.errors();
  }
}

TEST(FifteenCardRowTest, ArrowsSlideTheCards) {
  FrontendGame g("LevelSelection15");
  g.frames(1);
  levelselection& s = g.only<levelselection>();
  s.next1();
  EXPECT_FALSE(g.active("ArrowNext"));
  g.seconds(1.1);
  EXPECT_NEAR(cardX(g, 1), -10, 1e-4);
  EXPECT_NEAR(cardX(g, 2), 0, 1e-4);
  EXPECT_TRUE(g.active("ArrowNext") && g.active("ArrowBack"));
  s.back1();
  EXPECT_FALSE(g.active("ArrowNext") || g.active("ArrowBack"));
  g.seconds(1.1);
  EXPECT_NEAR(cardX(g, 1), 0, 1e-4);
  EXPECT_NEAR(cardX(g, 2), 10, 1e-4);
  EXPECT_TRUE(g.active("ArrowNext"));
  EXPECT_FALSE(g.active("ArrowBack"));  // back at the first card

  // Seven steps forward in all (the step back took none away): a step back then shows the next
  // arrow at once, while the cards move.
  for (int n = 0; n < 6; ++n) {
    s.next1();
    g.seconds(1.1);
  }
  EXPECT_EQ(s.forwardSteps(), 7);
  EXPECT_EQ(s.shownIndex(), 6);
  s.back1();
  EXPECT_TRUE(g.active("ArrowNext"));
  EXPECT_FALSE(g.active("ArrowBack"));
  g.seconds(1.1);
  EXPECT_NEAR(cardX(g, 6), 0, 1e-4);
  EXPECT_NEAR(cardX(g, 7), 10, 1e-4);
}

TEST(FifteenCardRowTest, CardsTakePressesOnlyAfterTheFirstSecond) {
  FrontendGame g("LevelSelection15");
  g.frames(1);
  EXPECT_NE(g.press("Level1"), "");
  g.seconds(0.9);
  EXPECT_NE(g.press("Level1"), "");
  g.seconds(0.2);
  EXPECT_EQ(g.press("Level1"), "");
  EXPECT_TRUE(g.active("loading"));
}

TEST(FifteenCardRowTest, ALockedCardIsIgnoredAndAChosenOneDisablesTheRow) {
  FrontendGame g("LevelSelection15", at(1, {{"LEVEL_2_LOCKED", 1}}));
  g.seconds(1.1);
  levelselection& s = g.only<levelselection>();
  s.select(2);
  g.frames(5);
  EXPECT_FALSE(s.loadRunning());
  EXPECT_FALSE(g.active("loading"));
  s.select(3);
  EXPECT_TRUE(isCollapsed(g.object("bg")));
  EXPECT_TRUE(g.active("loading"));
  for (int k = 1; k <= 15; ++k) EXPECT_NE(g.press("Level" + std::to_string(k)), "") << k;
  g.frames(4);  // the wait of a tenth of a second
  EXPECT_TRUE(s.loadRunning());
  EXPECT_EQ(g.gm().i_CurrentLevel, 3);
}

TEST(FifteenCardRowTest, TheProgressBarIsFullExactlyWhenTheLoadIsDone) {
  FrontendGame g("LevelSelection15");
  g.seconds(1.1);
  // Kept across the load, the row sees the load finish.
  g.world().keepAcrossLoads(g.object("LevelSelection15"));
  levelselection& s = g.only<levelselection>();
  ClippedSprite& fill = g.component<ClippedSprite>("filling");
  s.Play();
  // Each frame the bar shows the progress the load had when the frame began.
  std::vector<float> widths;
  for (int n = 0; n < 12 && !(s.bar && s.bar->isDone); ++n) {
    const bool running = s.loadRunning();
    const float before = running ? s.bar->progress : 0;
    g.frames(1);
    if (running) {
      widths.push_back(fill.clipRect.width);
      EXPECT_FLOAT_EQ(fill.clipRect.width, before);
      EXPECT_LT(fill.clipRect.width, 1.0f);
    }
  }
  ASSERT_TRUE(s.bar && s.bar->isDone);
  EXPECT_EQ(g.app().scenes().activeName(), "Gameplay");
  ASSERT_GE(widths.size(), 2u);
  for (std::size_t k = 1; k < widths.size(); ++k) EXPECT_GE(widths[k], widths[k - 1]);
  g.frames(1);
  EXPECT_FLOAT_EQ(fill.clipRect.width, 1.0f);
  EXPECT_FLOAT_EQ(fill.clipRect.x, 0);
  EXPECT_FLOAT_EQ(fill.clipRect.height, 1);
}

TEST(FifteenCardRowTest, PlayStartsTheCardOnScreenAndSendsNothing) {
  FrontendGame g("LevelSelection15", at(6));
  g.seconds(1.2);
  g.only<levelselection>().Play();
  EXPECT_TRUE(hasLine(g, "6"));
  for (const char* name : {"PlayLevel", "ArrowNext", "ArrowBack", "bg"})
    EXPECT_TRUE(isCollapsed(g.object(name))) << name;
  g.seconds(0.5);
  EXPECT_EQ(g.app().scenes().activeName(), "Gameplay");
  EXPECT_EQ(g.gm().i_CurrentLevel, 6);  // the card on screen
  EXPECT_TRUE(g.of("analytics", "event", "LevelsSelection").empty());
  EXPECT_TRUE(g.of("ad").empty());
}

}  // namespace
}  // namespace mr
