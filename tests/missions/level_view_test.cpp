// The minimap points the way (the vehicle's icon and heading, the stage's goal icon), and the cameras
// of the cut-scenes and the result dialogs look at the level where it is played.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "missions/level_view.h"
#include "platform/anim/camera.h"
#include "platform/ui/controls.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr::test {
namespace {

Vec2 iconAt(GameplayScene& s, const std::string& name) {
  return s.component<AnchoredRect>(name).anchoredPosition;
}

// The angle in degrees between a map vector (y north) and a world one (x, z).
float angleBetween(Vec2 map, float dx, float dz) {
  const float a = std::atan2(map.y, map.x), b = std::atan2(dz, dx);
  float d = std::abs(a - b) * 180.0f / 3.14159265f;
  return d > 180 ? 360 - d : d;
}

TEST(Minimap, TheVehiclesIconMovesWithItAndTheGoalsIconLiesTheWayToTheGoal) {
  GameplayScene s(1);
  s.frames(2);
  GameObject& goal = s.object("wining");
  ASSERT_TRUE(s.object("MapIcon1").activeSelf());
  auto goalFromIcons = [&] {
    const Vec2 me = iconAt(s, "MapPlayer"), target = iconAt(s, "MapIcon1");
    return Vec2{target.x - me.x, target.y - me.y};
  };
  Vec3 car = s.car().position();
  EXPECT_LT(angleBetween(goalFromIcons(), goal.position().x - car.x, goal.position().z - car.z), 2.0f);

  // Forty metres west and the vehicle's icon goes left, the goal's stays.
  const Vec2 before = iconAt(s, "MapPlayer"), target = iconAt(s, "MapIcon1");
  s.car().setPosition({car.x - 40, car.y, car.z});
  s.frames(1);
  EXPECT_LT(iconAt(s, "MapPlayer").x, before.x - 5);
  EXPECT_NEAR(iconAt(s, "MapPlayer").y, before.y, 0.5f);
  EXPECT_EQ(iconAt(s, "MapIcon1"), target);
  car = s.car().position();
  EXPECT_LT(angleBetween(goalFromIcons(), goal.position().x - car.x, goal.position().z - car.z), 2.0f);

  // Facing east, the heading mark stands to the right of the vehicle's icon; facing south, below.
  s.car().setEulerAngles({0, 90, 0});
  s.frames(1);
  EXPECT_GT(iconAt(s, "MapHeading").x, iconAt(s, "MapPlayer").x + 10);
  s.car().setEulerAngles({0, 180, 0});
  s.frames(1);
  EXPECT_LT(iconAt(s, "MapHeading").y, iconAt(s, "MapPlayer").y - 10);

  // Far off the frame, the vehicle's icon waits on the map's edge.
  s.car().setPosition({car.x + 5000, car.y, car.z});
  s.frames(1);
  const auto& map = s.component<AnchoredRect>("map");
  EXPECT_LE(std::abs(iconAt(s, "MapPlayer").x), map.size.x / 2);
}

TEST(Minimap, EachStageOfAStagedLevelPointsAtItsOwnStop) {
  GameplayScene s(8);
  s.frames(2);
  const char* stops[] = {"Collider1", "Collider4", "Collider8"};
  GameObject& level = s.object("Level8");
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stops[stage - 1]);
    s.gm().count = stage;  // set up: the stage the deliveries have reached
    s.frames(1);
    GameObject* stop = level.findChild(stops[stage - 1]);
    ASSERT_NE(stop, nullptr);
    const Vec3 car = s.car().position();
    const Vec2 me = iconAt(s, "MapPlayer"), target = iconAt(s, "MapIcon8");
    EXPECT_LT(angleBetween({target.x - me.x, target.y - me.y}, stop->position().x - car.x,
                           stop->position().z - car.z),
              2.0f);
  }
}

TEST(Minimap, TheBonusLevelsShowTheirGoalToo) {
  for (int n = 11; n <= 15; ++n) {
    SCOPED_TRACE(n);
    GameplayScene s(n);
    s.frames(2);
    EXPECT_TRUE(s.object("MapIcon" + std::to_string(n)).activeInHierarchy());
    EXPECT_NE(levelGoal(s.world(), n, 1), nullptr);
  }
}

// The angle in degrees, seen from above, by which `point` stands right of the middle of `camera`'s view.
float rightOfMiddle(GameObject& camera, const Vec3& point) {
  const Vec3 f = camera.forward();
  const float toX = point.x - camera.position().x, toZ = point.z - camera.position().z;
  // Clockwise from the view's heading to the point's, as a player turning right sees it.
  float d = (std::atan2(toX, toZ) - std::atan2(f.x, f.z)) * 180.0f / 3.14159265f;
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}

// How squarely `camera` looks at `point` (1: straight at it).
float facing(GameObject& camera, const Vec3& point) {
  Vec3 to{point.x - camera.position().x, point.y - camera.position().y, point.z - camera.position().z};
  const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  const Vec3 f = camera.forward();
  return (f.x * to.x + f.y * to.y + f.z * to.z) / length;
}

TEST(LevelCameras, TheCutSceneLooksAtTheVehicleAndTheWonLevelsDialogAtItsGoal) {
  GameplayScene s(1);
  s.frames(2);
  GameObject& result = s.object("ResultCamera");
  EXPECT_FALSE(result.getComponent<Camera>()->isOn());  // not while the level is played
  s.controller().ShowAnimation();
  s.frames(1);
  GameObject& cut = s.object("CameraLevel1");
  ASSERT_TRUE(cut.activeInHierarchy());
  EXPECT_GT(facing(cut, s.car().position()), 0.99f);
  EXPECT_LT(std::hypot(cut.position().x - s.car().position().x, cut.position().z - s.car().position().z),
            20.0f);

  s.controller().ShowLevelCompleteDialog();
  s.seconds(1.2);  // the dialog slides in
  ASSERT_TRUE(result.getComponent<Camera>()->isOn());
  // The goal stands right of the dialog, in view.
  const Vec3 goal = s.object("wining").position();
  EXPECT_NEAR(rightOfMiddle(result, goal), 38, 2);
  EXPECT_GT(facing(result, goal), 0.7f);
  EXPECT_LT(std::hypot(result.position().x - goal.x, result.position().z - goal.z), 25.0f);
}

TEST(LevelCameras, ALostLevelsDialogLooksAtWhereTheVehicleStopped) {
  GameplayScene s(5);
  s.frames(2);
  s.controller().ShowGameOverDialog();
  s.seconds(1.2);
  GameObject& result = s.object("ResultCamera");
  ASSERT_TRUE(result.getComponent<Camera>()->isOn());
  EXPECT_NEAR(rightOfMiddle(result, s.car().position()), 38, 2);
  EXPECT_GT(facing(result, s.car().position()), 0.7f);
}

}  // namespace
}  // namespace mr::test
