// The first-run tutorial: shown once, its mark stored at once, the skip button after four seconds.
#include "core/tutorial_script.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"

namespace mr {
namespace {

// Wires the script to five plain objects. The panel and the three game objects start hidden and
// the skip button starts visible, so each change the tests see was made by the script.
struct Tutorial {
  explicit Tutorial(test::TestApp& t) {
    panel = &t.world().create("TutorialPanel", nullptr, false);
    skip = &t.world().create("SkipButton");
    game = &t.world().create("Gameplay", nullptr, false);
    data = &t.world().create("GameplayAllData", nullptr, false);
    player = &t.world().create("Player", nullptr, false);
    script = &t.world().create("Tutorial").addComponent<TutorialScript>();
    script->TutorialPanel = panel->ref();
    script->SkipButton = skip->ref();
    script->Gameplay = game->ref();
    script->GameplayAllData = data->ref();
    script->Player = player->ref();
  }
  // True only when all three parts are active; the first test's false therefore does not prove
  // that each one is hidden.
  bool gameShown() const { return game->activeSelf() && data->activeSelf() && player->activeSelf(); }
  GameObject *panel, *skip, *game, *data, *player;
  TutorialScript* script;
};

TEST(TutorialScriptTest, FirstStartShowsTheTutorialAndStoresTheMarkAtOnce) {
  test::TestApp t{registerTutorialTypes};
  Tutorial tut(t);
  t.app->time().setTimeScale(0);  // the tutorial runs the clock itself
  t.frames(1);
  // The default of -1 tells a stored 0 apart from a missing key.
  EXPECT_EQ(t.app->store().getInt("FIRSTTIME", -1), 0);
  EXPECT_EQ(t.app->store().getInt("Controls", -1), 0);
  EXPECT_TRUE(tut.panel->activeSelf());
  EXPECT_FALSE(tut.gameShown());
  EXPECT_FALSE(tut.skip->activeSelf());
  EXPECT_EQ(t.app->time().timeScale(), 1.0f);
  // Together with the 0.2 s below this brackets the four-second mark from both sides.
  t.seconds(3.9);
  EXPECT_FALSE(tut.skip->activeSelf());  // nothing to press for four seconds
  t.seconds(0.2);
  EXPECT_TRUE(tut.skip->activeSelf());
  tut.script->skipButtonfunction();
  EXPECT_FALSE(tut.panel->activeSelf());
  EXPECT_FALSE(tut.skip->activeSelf());
  EXPECT_TRUE(tut.gameShown());
}

TEST(TutorialScriptTest, LaterStartsShowTheGameAndWriteNothing) {
  test::TestApp t{registerTutorialTypes};
  // The stored 0 is the same mark the first start leaves, so the key's presence counts, not a
  // non-zero value.
  t.app->store().setInt("FIRSTTIME", 0);
  Tutorial tut(t);
  int writes = 0;
  // Installed after the mark is stored, so the setup's own write is not counted.
  t.app->store().setWriteObserver([&](const StoreEntry&) { ++writes; });
  t.frames(1);
  EXPECT_TRUE(tut.gameShown());
  EXPECT_FALSE(tut.panel->activeSelf());
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(t.app->store().hasKey("Controls"));
}

}  // namespace
}  // namespace mr
