// The courses ridden through gates (levels 11, 14 and 15): a gate counts only in its turn and only
// for the level's own vehicle, the finish comes on after the last one, and the way shown (the
// guide's target, the minimap's goal) is always the next gate.
#include <gtest/gtest.h>

#include <string>

#include "core/level_table.h"
#include "missions/course.h"
#include "missions/level_view.h"
#include "platform/physics/physics.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr {
namespace {

using test::GameplayScene;

constexpr const char* kComplete = "ShowLevelCompleteDialog";

struct CourseLevel {
  int level;
  const char* finish;
  int gates;
};
constexpr CourseLevel kCourses[] = {{11, "wining6", 4}, {14, "JetSkiParkExit", 5}, {15, "TrailFinish", 6}};

std::string gateName(int level, int k) {
  return "Gate" + std::to_string(level) + "_" + std::to_string(k);
}

TEST(Course, GatesCountInTurnForThePlayersVehicleAndThenTheFinishWins) {
  for (const CourseLevel& c : kCourses) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    GameplayScene s(c.level);
    s.frames(2);
    GameObject& vehicle = *levelVehicle(s.world(), c.level);
    GameObject& finish = s.object(c.finish);
    GameObject& first = s.object(gateName(c.level, 1));
    EXPECT_FALSE(finish.activeInHierarchy());
    EXPECT_EQ(levelGoal(s.world(), c.level, 1), &first);

    // Out of turn, or by something other than the player's vehicle: nothing counts.
    GameObject& second = s.object(gateName(c.level, 2));
    s.enter(vehicle, second);
    GameObject& other = s.object("Ground");
    s.enter(other, first);
    s.frames(1);
    EXPECT_TRUE(first.activeInHierarchy());
    EXPECT_TRUE(second.activeInHierarchy());
    EXPECT_EQ(levelGoal(s.world(), c.level, 1), &first);

    for (int k = 1; k <= c.gates; ++k) {
      GameObject& gate = s.object(gateName(c.level, k));
      EXPECT_FALSE(finish.activeInHierarchy()) << "before gate " << k;
      s.enter(vehicle, gate);
      s.frames(1);
      EXPECT_FALSE(gate.activeInHierarchy()) << "gate " << k;
      GameObject* next = k < c.gates ? &s.object(gateName(c.level, k + 1)) : &finish;
      EXPECT_EQ(levelGoal(s.world(), c.level, 1), next) << "after gate " << k;
    }
    EXPECT_TRUE(finish.activeInHierarchy());
    EXPECT_TRUE(s.requested(kComplete).empty());
    s.enter(vehicle, finish);
    s.seconds(6);
    EXPECT_EQ(s.requested(kComplete).size(), 1u);
  }
}

TEST(Course, TheGuidePointsAtTheNextGate) {
  GameplayScene s(15);
  s.frames(2);
  GameObject& pointer = s.object("1");
  GameObject& vehicle = *levelVehicle(s.world(), 15);
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE("gate " + std::to_string(k));
    GameObject& gate = s.object(gateName(15, k));
    s.frames(1);
    EXPECT_NEAR(dot(pointer.forward(), normalized(gate.position() - pointer.position())), 1, 1e-4);
    s.enter(vehicle, gate);
  }
}

}  // namespace
}  // namespace mr
