// Stored progress: first-run level locks, item locks, the level loader and the shared state.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/progress.h"
#include "tests/support/run_binary.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Builds a new in-process app for each test, runs the progress components in it and reads back
// what they left in the store or in the shared GameManager. A component does its start-up work by
// the end of the first frame, so a test fills the store and the component's fields first, then
// runs one frame, then looks. The closing scenario instead runs the whole program twice on one
// save directory, to show what survives a restart.
struct ProgressTest : ::testing::Test {
  test::TestApp t{registerProgressTypes};
  Store& store() { return t.app->store(); }
};

TEST_F(ProgressTest, FirstRunLocksLevelsTwoToTenOnce) {
  t.world().create("Locks").addComponent<LockInApps>();
  t.frames(1);
  EXPECT_TRUE(store().getFlag("first_time_lock_items"));
  EXPECT_FALSE(store().getFlag("LEVEL_1_LOCKED"));
  for (int n = 2; n <= 10; ++n) EXPECT_TRUE(store().getFlag(AppConstants::levelLockKey(n))) << n;
  // hasKey is asked here because a flag that reads false would not prove that no key was written.
  for (int n = 11; n <= 15; ++n) EXPECT_FALSE(store().hasKey(AppConstants::levelLockKey(n))) << n;
  // A later start writes nothing, even over a level unlocked in the meantime.
  store().setFlag("LEVEL_2_LOCKED", false);
  // The observer goes in after the test's own setFlag, so the count holds only what the second
  // LockInApps writes.
  int writes = 0;
  store().setWriteObserver([&](const StoreEntry&) { ++writes; });
  t.world().create("Locks again").addComponent<LockInApps>();
  t.frames(1);
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(store().getFlag("LEVEL_2_LOCKED"));
}

TEST_F(ProgressTest, LockKeysAreSpelledWithoutLeadingZeros) {
  EXPECT_STREQ(AppConstants::CHECK_LEVEL_1_LOCKED, "LEVEL_1_LOCKED");
  // The table counts from zero, so entry 14 is level 15, while levelLockKey takes the level number
  // itself.
  EXPECT_STREQ(AppConstants::CHECK_LEVEL_LOCKED[14], "LEVEL_15_LOCKED");
  EXPECT_EQ(AppConstants::levelLockKey(16), "LEVEL_16_LOCKED");
  EXPECT_STREQ(AppConstants::IS_FIRST_TIME, "first_time_lock_items");
}

TEST_F(ProgressTest, ItemLocksFollowTheStoredInts) {
  auto& p = t.world().create("Shop").addComponent<prefs1>();
  EXPECT_FALSE(p.check_jetski_locked(2));  // absent reads 0
  EXPECT_FALSE(p.check_world2());
  // Until setFIRST runs, everything reads as unlocked; it locks items 2 to 5 and the second world
  // and leaves item 1 open.
  p.setFIRST();
  EXPECT_FALSE(p.check_jetski_locked(1));
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(p.check_jetski_locked(i)) << i;
  EXPECT_TRUE(p.check_world2());
  p.unlock_jetski(2);
  EXPECT_FALSE(p.check_jetski_locked(2));
  // The default of -1 shows that unlocking stores a 0 and does not just remove the key.
  EXPECT_EQ(store().getInt("JETSKI2", -1), 0);
  p.unlock_WORLD2();
  EXPECT_FALSE(p.check_world2());
  store().setInt("JETSKI3", 2);  // only exactly 1 is locked
  EXPECT_FALSE(p.check_jetski_locked(3));
}

// 0 and 6 lie just outside the range on either side. Asking about such an item answers "not
// locked"; unlocking one logs an error.
TEST_F(ProgressTest, ItemOutsideOneToFiveIsAnErrorNotACrash) {
  auto& p = t.world().create("Shop").addComponent<prefs1>();
  EXPECT_FALSE(p.check_jetski_locked(0));
  p.unlock_jetski(6);
  EXPECT_TRUE(t.logged(LogLevel::Error, "prefs1.unlock_jetski: item 6 is not one of 1 to 5"));
  // setFIRST is not called in this test, so a single entry here would have come from one of the
  // two bad item numbers.
  EXPECT_TRUE(store().entries().empty());
}

TEST_F(ProgressTest, LevelLoaderActivatesTheStoredIndex) {
  struct Case {
    std::optional<int> levelId;
    int active;  // -1: none
  };
  // With three garages the valid indexes are 0 to 2. No stored value acts as 0, while 3 and -1
  // leave every garage inactive and log a warning.
  for (Case c : {Case{std::nullopt, 0}, Case{2, 2}, Case{3, -1}, Case{-1, -1}}) {
    test::TestApp local{registerProgressTypes};
    if (c.levelId) local.app->store().setInt("LevelID", *c.levelId);
    std::vector<GameObject*> levels;
    for (int i = 0; i < 3; ++i) levels.push_back(&local.world().create("Garage" + std::to_string(i)));
    auto& loader = local.world().create("Loader").addComponent<LevelLoader>();
    // The list must be filled before the first frame, when the loader makes its choice.
    for (GameObject* o : levels) loader.Levels.push_back(o->ref());
    local.frames(1);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(levels[static_cast<std::size_t>(i)]->activeSelf(), i == c.active) << i;
    EXPECT_EQ(local.logged(LogLevel::Warning, "LevelLoader: stored LevelID"), c.active < 0);
  }
}

TEST_F(ProgressTest, SharedStateStartsFromItsInitialValues) {
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(gm.i_CurrentLevel, 1);
  EXPECT_EQ(gm.i_GameMode, 1);
  EXPECT_EQ(gm.barfilling, 1.0f);
  EXPECT_TRUE(gm.firsttimetag);
  EXPECT_EQ(gm.current_Color, 1);
  gm.i_CurrentLevel = 7;
  EXPECT_EQ(&GameManager::Instance(), &gm);
  // Starting another app puts the one shared GameManager back to its initial values, so the 7 set
  // above reads 1 again.
  test::TestApp next{registerProgressTypes};
  EXPECT_EQ(GameManager::Instance().i_CurrentLevel, 1);
  EXPECT_EQ(GameManager::Instance().level(16), nullptr);
}

TEST(ProgressScenario, FreshInstallWritesTheLocksInOrderAndOnlyOnce) {
  test::ScratchDir dir;
  auto save = (dir.path() / "save").string();
  auto first = test::runScript(dir, R"({"steps": [{"frames": 2}]})", {"--save-dir", save});
  ASSERT_EQ(first.status, 0) << first.err;
  std::vector<std::string> keys;
  for (const auto& l : first.lines("prefs"))
    keys.push_back(l["key"].get<std::string>() + "=" + l["value"].dump());
  std::vector<std::string> expected{"first_time_lock_items=1", "LEVEL_1_LOCKED=0"};
  for (int n = 2; n <= 10; ++n) expected.push_back("LEVEL_" + std::to_string(n) + "_LOCKED=1");
  // Other first-run keys may follow; the locks come first and in this order.
  ASSERT_GE(keys.size(), expected.size());
  // Only the first eleven entries are compared: the marker, level 1, and levels 2 to 10. The size
  // check above keeps the end iterator inside the list.
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + static_cast<long>(expected.size())),
            expected);
  // The same save directory makes this run a second start of one install; it may write other keys,
  // but no lock.
  auto second = test::runScript(dir, R"({"steps": [{"frames": 2}]})", {"--save-dir", save});
  ASSERT_EQ(second.status, 0) << second.err;
  for (const auto& l : second.lines("prefs"))
    EXPECT_TRUE(l["key"] != "first_time_lock_items" &&
                l["key"].get<std::string>().find("_LOCKED") == std::string::npos)
        << l.dump();
}

}  // namespace
}  // namespace mr
