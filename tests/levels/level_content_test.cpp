// Every level of the gameplay scene starts with the objects its rules look up, its own vehicle and
// a clock set from the level table.
#include <gtest/gtest.h>

#include <string>

#include "core/level_table.h"
#include "platform/log/log.h"
#include "platform/store/store.h"
#include "platform/ui/graphics.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr::test {
namespace {

TEST(LevelContent, EveryLevelStartsWithTheObjectsItsTableNames) {
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene scene(n);
    for (const LogLine& line : scene.app().log().lines())
      EXPECT_FALSE(line.level == LogLevel::Error && line.text.find("level " + std::to_string(n) + ":") == 0)
          << line.text;
    const float clock = scene.gm().f_Munites * 60 + scene.gm().f_Seconds;
    EXPECT_NEAR(clock, levels::limitSeconds(n), 1.0f);
    ASSERT_NE(scene.world().find("Level" + std::to_string(n)), nullptr);
    EXPECT_NE(scene.world().find(levels::level(n)->vehicle), nullptr) << levels::level(n)->vehicle;
    GameObject* briefing = scene.world().findIncludingInactive("Briefing");
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(briefing->getComponent<TextLabel>()->text,
              "Level " + std::to_string(n) + ": " + levels::level(n)->instruction);
  }
}

// A level starts with no other level's mission content in play: only its own level object is on
// (the staged levels switch an earlier level's object on themselves, stage by stage).
TEST(LevelContent, NoOtherLevelsContentIsInPlayWhenALevelStarts) {
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene scene(n);
    scene.frames(1);
    scene.controller().okbtn();
    scene.frames(2);
    for (int other = 1; other <= levels::kCount; ++other) {
      GameObject* content = scene.world().findIncludingInactive("Level" + std::to_string(other));
      ASSERT_NE(content, nullptr) << other;
      EXPECT_EQ(content->activeInHierarchy(), other == n) << "Level" << other;
    }
  }
}

TEST(LevelContent, AMissingObjectIsOneErrorNamingLevelAndObject) {
  GameplayScene scene(1, false);
  // The goal volume goes missing before the level starts.
  scene.world().destroy(scene.object("wining"));
  scene.frames(1);
  scene.controller().okbtn();
  scene.frames(1);
  int lines = 0;
  for (const LogLine& line : scene.app().log().lines())
    if (line.level == LogLevel::Error && line.text.find("level 1:") == 0) {
      ++lines;
      EXPECT_NE(line.text.find("\"wining\""), std::string::npos) << line.text;
    }
  EXPECT_EQ(lines, 1);
  // The level still runs.
  EXPECT_TRUE(scene.gm().b_IsTimeEnable);
}

TEST(LevelTable, LimitsStartPosesAndTimes) {
  EXPECT_EQ(levels::level(0), nullptr);
  EXPECT_EQ(levels::level(levels::kCount + 1), nullptr);
  EXPECT_FLOAT_EQ(levels::limitSeconds(5), 55);
  EXPECT_FLOAT_EQ(levels::limitSeconds(9), 125);
  EXPECT_EQ(levels::level(9)->start, levels::level(6)->start);
  EXPECT_EQ(levels::level(1)->start, nullptr);
  for (int n = 1; n <= levels::kCount; ++n) EXPECT_NE(std::string(levels::level(n)->instruction), "");
  EXPECT_EQ(levels::formatTime(65.34f), "1:05.3");
  EXPECT_EQ(levels::formatTime(0), "0:00.0");
  EXPECT_EQ(levels::bestTimeKey(12), "BEST_TIME_12");
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

std::string labelText(GameplayScene& s, const std::string& path) {
  GameObject* o = s.world().findIncludingInactive("LevelCompleteDialog");
  GameObject* label = o ? o->findChild(path) : nullptr;
  if (!label) return "<none>";
  auto* text = label->getComponent<TextLabel>();
  return text ? text->text : "<no label>";
}

TEST(BestTimes, AWinStoresTheTimeUsedAndShowsANewBestOnlyWhenItBeatsTheStoredOne) {
  GameplayScene s(3);
  s.seconds(12);
  s.controller().ShowLevelCompleteDialog();
  EXPECT_NEAR(s.app().store().getFloat("BEST_TIME_3"), 12.0f, 0.05f);
  EXPECT_EQ(labelText(s, "RunTime"), "Time 0:12.0");
  EXPECT_TRUE(s.object("NewBest").activeSelf());

  // A slower run keeps the stored best and shows no badge.
  GameplayScene slower(3);
  slower.app().store().setFloat("BEST_TIME_3", 5.0f);
  slower.seconds(8);
  slower.controller().ShowLevelCompleteDialog();
  EXPECT_FLOAT_EQ(slower.app().store().getFloat("BEST_TIME_3"), 5.0f);
  EXPECT_FALSE(slower.object("NewBest").activeSelf());
  EXPECT_EQ(labelText(slower, "RunTime"), "Time 0:08.0");
}

}  // namespace
}  // namespace mr::test
