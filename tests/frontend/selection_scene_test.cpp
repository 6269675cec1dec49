// The scrolling level strip in its scene: the slide-in at start, the locks, forward and backward
// scrolls with their arrows and sprite animations, the stop at the last card, the play button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/selection_scene.h"
#include "platform/ui/graphics.h"
#include "tests/frontend/frontend_fixture.h"

namespace mr {
namespace {

using test::FrontendGame;

// Drives the level strip scene headlessly and checks it from outside, through object positions,
// active flags, playing animations and the game manager's current level. Each test builds a Strip,
// which loads the scene with chosen preferences and finds its SelectionScene, and then lets the
// slide-in finish. Input goes through press() on a button, where an empty string is the expected
// answer, or straight to the scene's methods when a test needs a call mid-scroll or with the arrow
// hidden. Nothing moves until the test advances time with seconds() or frames().
constexpr double kScroll = 2.1;  // a scroll takes 2 s

// Cards are 8 units apart and the strip moves left, so level n rests at -8 * (n - 1): level 3 at
// -16, level 8 at -56.
float stripX(FrontendGame& g) {
  return g.object("Item").localPosition().x;
}

// Which of "animation1" to "animation8" are playing, by number.
std::vector<int> playing(FrontendGame& g) {
  std::vector<int> out;
  // Counting upwards keeps the result sorted, so tests can compare it with a whole vector.
  for (int k = 1; k <= 8; ++k)
    if (g.component<SpriteAnimator>("animation" + std::to_string(k)).isPlaying()) out.push_back(k);
  return out;
}

struct Strip {
  explicit Strip(std::map<std::string, int> prefs = {}) : g("LevelStrip", options(std::move(prefs))) {
    g.frames(1);
    s = &g.only<SelectionScene>();
  }
  // Static because it runs in the initialiser of g, before the Strip is fully built.
  static FrontendGame::Options options(std::map<std::string, int> prefs) {
    FrontendGame::Options o;
    o.prefs = std::move(prefs);
    return o;
  }
  void settle() { g.seconds(2.1); }  // the slide-in at start
  FrontendGame g;
  // Points into the scene that g loaded, so use it only while LevelStrip is the active scene.
  SelectionScene* s = nullptr;
};

TEST(SelectionSceneTest, TheStripSlidesInAndTheOverlaysFollowTheLocks) {
  // Level 7 stores 0 and level 2 has no entry; both must show no lock overlay.
  Strip t({{"LEVEL_3_LOCKED", 1}, {"LEVEL_6_LOCKED", 1}, {"LEVEL_7_LOCKED", 0}});
  EXPECT_GT(stripX(t.g), 0.0f);
  t.g.seconds(1.05);
  EXPECT_NEAR(stripX(t.g), 0, 1e-4);
  // Item has reached its local place after about 1 s, but Item1's world x is still negative and
  // needs the second one to reach 0.
  EXPECT_LT(t.g.object("Item1").position().x, 0.0f);  // still coming
  t.g.seconds(1.0);
  EXPECT_NEAR(t.g.object("Item1").position().x, 0, 1e-4);
  for (int k = 2; k <= 8; ++k)
    EXPECT_EQ(t.g.object("Lock" + std::to_string(k)).activeSelf(), k == 3 || k == 6) << "level " << k;
  EXPECT_EQ(t.s->centredLevel(), 1);
  EXPECT_FALSE(t.g.active("ArrowBack"));  // as the scene placed it
}

TEST(SelectionSceneTest, SevenScrollsReachTheLastCardAndTheNextArrowStaysHidden) {
  Strip t;
  t.settle();
  for (int step = 1; step <= 7; ++step) {
    ASSERT_EQ(t.g.press("ArrowNext"), "") << step;
    EXPECT_FALSE(t.g.active("ArrowNext") || t.g.active("ArrowBack") || t.g.active("PlayLevel") ||
                 t.g.active("BackToMenu"));
    EXPECT_EQ(playing(t.g), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    t.g.seconds(kScroll);
    EXPECT_FLOAT_EQ(stripX(t.g), -8.0f * static_cast<float>(step));
    EXPECT_EQ(t.s->centredLevel(), step + 1);
    EXPECT_TRUE(t.g.active("ArrowBack") && t.g.active("PlayLevel") && t.g.active("BackToMenu"));
    // Step 7 lands on level 8, where there is no next card, so the arrow stays hidden.
    EXPECT_EQ(t.g.active("ArrowNext"), step < 7) << step;
  }
  // At the last card only its own animation stops; earlier ends stopped 2 to 8 and left the first.
  EXPECT_EQ(playing(t.g), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  t.s->nextB();  // blocked: the forward scroll never ended its hold
  t.g.seconds(kScroll);
  EXPECT_FLOAT_EQ(stripX(t.g), -56);
  EXPECT_EQ(t.s->centredLevel(), 8);
  EXPECT_TRUE(t.g.errorFree()) << t.g.errors();
}

TEST(SelectionSceneTest, APressDuringAScrollInTheSameDirectionIsIgnored) {
  Strip t;
  t.settle();
  t.s->nextB();
  // A quarter of the way through the 2 s scroll. Had the second call counted, the strip would be
  // past -8 and heading for level 3.
  t.g.seconds(0.5);
  t.s->nextB();
  t.g.seconds(kScroll);
  EXPECT_EQ(t.s->centredLevel(), 2);
  EXPECT_FLOAT_EQ(stripX(t.g), -8);

  // A backward scroll blocks both directions.
  t.s->backb();
  t.g.seconds(0.5);
  t.s->backb();
  t.s->nextB();
  t.g.seconds(kScroll);
  EXPECT_EQ(t.s->centredLevel(), 1);
  EXPECT_FLOAT_EQ(stripX(t.g), 0);
}

TEST(SelectionSceneTest, ABackwardScrollToTheFirstCardHidesTheBackArrow) {
  Strip t;
  t.settle();
  // Two scrolls reach level 3, so the first press back ends on a middle card and the second on the
  // first card.
  t.s->nextB();
  t.g.seconds(kScroll);
  t.s->nextB();
  t.g.seconds(kScroll);
  ASSERT_EQ(t.g.press("ArrowBack"), "");
  t.g.seconds(kScroll);
  EXPECT_FLOAT_EQ(stripX(t.g), -8);
  EXPECT_TRUE(t.g.active("ArrowBack") && t.g.active("ArrowNext"));
  // Must come before the second press, because reaching the first card is what logs this line.
  EXPECT_FALSE(t.g.logged(LogLevel::Info, "Stop"));
  ASSERT_EQ(t.g.press("ArrowBack"), "");
  t.g.seconds(kScroll);
  EXPECT_FLOAT_EQ(stripX(t.g), 0);
  EXPECT_FALSE(t.g.active("ArrowBack"));
  EXPECT_TRUE(t.g.active("ArrowNext") && t.g.active("PlayLevel"));
  EXPECT_TRUE(playing(t.g).empty());
  EXPECT_TRUE(t.g.logged(LogLevel::Info, "Stop"));
  EXPECT_EQ(t.s->centredLevel(), 1);
}

TEST(SelectionSceneTest, PlayLoadsTheCentredLevelUnlessItIsLocked) {
  Strip t({{"LEVEL_2_LOCKED", 1}});
  t.settle();
  t.s->nextB();
  t.g.seconds(kScroll);
  ASSERT_EQ(t.g.press("PlayLevel"), "");
  t.g.frames(5);
  // The locked level 2 leaves both the scene and the current level, still 1, unchanged after as
  // many frames as the successful load below is given.
  EXPECT_EQ(t.g.app().scenes().activeName(), "LevelStrip");
  EXPECT_FALSE(t.g.active("loading"));
  EXPECT_EQ(t.g.gm().i_CurrentLevel, 1);

  t.s->nextB();
  t.g.seconds(kScroll);
  ASSERT_EQ(t.g.press("PlayLevel"), "");
  EXPECT_EQ(t.g.gm().i_CurrentLevel, 3);
  EXPECT_TRUE(t.g.active("loading"));
  EXPECT_FALSE(t.g.active("PlayLevel") || t.g.active("BackToMenu") || t.g.active("ArrowNext") ||
               t.g.active("ArrowBack"));
  t.g.frames(5);  // loaded asynchronously, over a few frames
  EXPECT_EQ(t.g.app().scenes().activeName(), "Gameplay");
}

TEST(SelectionSceneTest, ABackArrowShownAtTheFirstCardLeavesTheStripOnLevelOne) {
  Strip t;
  t.g.object("ArrowBack").setActive(true);  // a scene that shows the back arrow from the start
  t.settle();
  ASSERT_EQ(t.g.press("ArrowBack"), "");
  t.g.seconds(kScroll);
  EXPECT_EQ(t.s->centredLevel(), 1);
  EXPECT_NEAR(stripX(t.g), 0, 1e-4);
  EXPECT_TRUE(playing(t.g).empty());
  // The press back at level 1 must not leave the scroll block set.
  ASSERT_EQ(t.g.press("ArrowNext"), "") << "the next arrow still scrolls";
  t.g.seconds(kScroll);
  EXPECT_EQ(t.s->centredLevel(), 2);
  EXPECT_NEAR(stripX(t.g), -8, 1e-4);
  ASSERT_EQ(t.g.press("ArrowBack"), "");
  t.g.seconds(kScroll);
  ASSERT_EQ(t.g.press("PlayLevel"), "");
  EXPECT_EQ(t.g.gm().i_CurrentLevel, 1);
}

TEST(SelectionSceneTest, TheEndsReachedOnlyByName) {
  Strip t;
  t.settle();
  // Gives finalss() an animation to stop, so the empty list below proves something.
  t.g.component<SpriteAnimator>("animation1").play();
  t.s->finalss();
  EXPECT_TRUE(playing(t.g).empty());
  EXPECT_TRUE(t.g.active("ArrowNext") && t.g.active("PlayLevel") && t.g.active("BackToMenu"));
  EXPECT_FALSE(t.g.active("ArrowBack"));

  for (int level : {8, 7}) {
    // Hidden again on each pass, so at level 7 only finalsss() can have shown it. The strip never
    // leaves the first card here; the level set by hand decides the outcome.
    t.g.object("ArrowNext").setActive(false);
    t.g.gm().i_CurrentLevel = level;
    t.s->finalsss();
    EXPECT_EQ(t.g.active("ArrowNext"), level != 8) << level;
    EXPECT_TRUE(t.g.active("ArrowBack") && t.g.active("PlayLevel") && t.g.active("BackToMenu"));
  }
  ASSERT_EQ(t.g.press("BackToMenu"), "");
  t.g.frames(1);
  EXPECT_EQ(t.g.app().scenes().activeName(), "MainMenu");
}

}  // namespace
}  // namespace mr
