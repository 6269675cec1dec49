// Route guidance and parking in the gameplay scene: the parking test with its heading and distance
// rules, the stages of a two-spot level, the win claims, the guide arrow's targets, the goals on
// foot and the finish-line effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/level_table.h"
#include "missions/route.h"
#include "platform/anim/animation.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr {
namespace {

using test::GameplayScene;

constexpr const char* kComplete = "ShowLevelCompleteDialog";
constexpr const char* kTimeOver = "ShowTimeOver";

// The player's car held still (kinematic) at `offset` from the spot, facing `yaw` degrees.
void placeCar(GameplayScene& s, GameObject& spot, Vec3 offset, float yaw) {
  s.car().getComponent<RigidBody>()->setKinematic(true);
  s.car().setPosition(spot.position() + offset);
  s.car().setEulerAngles({0, yaw, 0});
}

float shownFill(GameplayScene& s, int level) {
  return s
      .component<ClippedSprite>("Level" + std::to_string(level) + "/Parking" + std::to_string(level) +
                                "/ParkBar" + std::to_string(level) + "/Fill")
      .clipRect.width;
}

TEST(ParkingTest, OnlyAPermittedHeadingFillsTheBar) {
  struct Case {
    float yawOffset;  // vehicle heading minus the spot's
    bool fills;
  };
  // The first spot of level 4 faces 270 degrees, so a smaller heading wraps nowhere: it is refused.
  for (const Case c : {Case{-10, false}, Case{0, true}, Case{60, true}}) {
    SCOPED_TRACE("heading offset " + std::to_string(c.yawOffset));
    GameplayScene s(4);
    GameObject& spot = s.object("Spot4_0");
    auto& parking = *spot.getComponent<checkDistance>();
    placeCar(s, spot, {0.5f, 0, 0}, 270 + c.yawOffset);
    for (int f = 0; f < 20; ++f) {
      s.frames(1);
      EXPECT_EQ(s.gm().gamewin, c.fills);
      EXPECT_EQ(s.object("ParkBar4").activeSelf(), c.fills);
      if (!c.fills) {
        EXPECT_EQ(parking.increse, 0);
      }
    }
    EXPECT_NEAR(parking.zDist, 0.5f, 1e-4);
    EXPECT_NEAR(parking.y_euler, c.yawOffset, 1e-3);
    if (c.fills) {
      EXPECT_GT(shownFill(s, 4), 0.2f);
    }
  }
}

TEST(ParkingTest, BetweenOneAndFiveUnitsNothingChanges) {
  GameplayScene s(4);
  GameObject& spot = s.object("Spot4_0");
  auto& parking = *spot.getComponent<checkDistance>();
  placeCar(s, spot, {0.5f, 0, 0}, 270);
  s.frames(10);
  const float progress = parking.increse;
  ASSERT_GT(progress, 0);
  for (float away : {1.5f, 3.0f, 4.9f}) {
    placeCar(s, spot, {away, 0, 0}, 270);
    s.frames(5);
    EXPECT_TRUE(s.gm().gamewin) << away;
    EXPECT_TRUE(s.object("ParkBar4").activeSelf()) << away;
    EXPECT_FLOAT_EQ(parking.increse, progress) << away;
  }
  placeCar(s, spot, {5, 0, 0}, 270);
  s.frames(1);
  EXPECT_FALSE(s.gm().gamewin);
  EXPECT_FALSE(s.object("ParkBar4").activeSelf());
  EXPECT_EQ(parking.increse, 0);
  // Back on the spot the bar starts again from nothing.
  placeCar(s, spot, {0, 0, 0}, 270);
  s.frames(1);
  EXPECT_NEAR(shownFill(s, 4), 4 * GameplayScene::kFrame * 0.5, 1e-4);
}

TEST(ParkingTest, ACorrectlyPlacedVehicleCompletesInAboutNineTenthsOfASecond) {
  GameplayScene s(4);
  GameObject& spot = s.object("Spot4_0");
  auto& parking = *spot.getComponent<checkDistance>();
  placeCar(s, spot, {0, 0, 0.3f}, 300);
  const double from = s.now();
  while (!parking.check1 && s.now() - from < 2) s.frames(1);
  ASSERT_TRUE(parking.check1);
  // Twice the speed while the progress is under 0.5, then once: 0.125 s + 0.75 s.
  EXPECT_NEAR(s.now() - from, 0.875, 0.02);
}

TEST(ParkingTest, LevelFoursTwoSpotsHandOverAndWin) {
  GameplayScene s(4);
  GameObject& first = s.object("Spot4_0");
  const float clock = s.gm().f_Seconds;
  // Driven there: the physics keeps the car, a little off the spot's exact heading.
  placeCar(s, first, {}, 300);
  s.car().getComponent<RigidBody>()->setKinematic(false);
  while (first.activeSelf() && s.now() < 5) s.frames(1);
  // Stage 1 done: its animation plays, 5 s more, the vehicle frozen, the spot and HUD gone.
  EXPECT_TRUE(s.component<Animation>("ParkAnim4_3").isPlaying());
  EXPECT_FLOAT_EQ(s.gm().f_Seconds, clock + 5);
  EXPECT_TRUE(s.car().getComponent<RigidBody>()->isKinematic());
  EXPECT_FALSE(first.activeSelf());
  EXPECT_FALSE(s.object("map").activeSelf());
  EXPECT_FALSE(s.object("ParkBar4").activeSelf());
  EXPECT_TRUE(isCollapsed(s.object("SteeringControls")));
  EXPECT_TRUE(isCollapsed(s.object("WatchVideoBtn")));
  EXPECT_FALSE(isDrawn(s.object("refresh")));
  EXPECT_EQ(s.gm().count, 1);

  s.seconds(3.45);  // the next stage comes 3.5 s after this one
  EXPECT_EQ(s.gm().count, 1);
  s.seconds(0.1);
  EXPECT_EQ(s.gm().count, 2);
  EXPECT_TRUE(s.object("ParkCam4_1").activeSelf());
  EXPECT_FALSE(s.object("ParkCam4_0").activeSelf());
  GameObject& second = s.object("Spot4_1");
  EXPECT_TRUE(second.activeSelf());
  EXPECT_TRUE(s.object("map").activeSelf());
  EXPECT_FALSE(isCollapsed(s.object("SteeringControls")));
  EXPECT_EQ(s.object("WatchVideoBtn").localScale(), (Vec3{1.5f, 1.7f, 1}));
  EXPECT_TRUE(isDrawn(s.object("PauseBtn")));
  EXPECT_FALSE(s.car().getComponent<RigidBody>()->isKinematic());
  EXPECT_TRUE(s.requested(kComplete).empty());

  placeCar(s, second, {}, 180);
  s.seconds(1);
  EXPECT_TRUE(s.object("ParkAnim4_4").activeSelf());  // shown for its stage
  EXPECT_TRUE(s.component<Animation>("ParkAnim4_4").isPlaying());
  EXPECT_FLOAT_EQ(s.gm().f_Seconds, clock + 10);
  const double stage2 = s.now();
  s.seconds(2);
  auto wins = s.requested(kComplete);
  ASSERT_EQ(wins.size(), 1u);
  EXPECT_EQ(wins[0].from, "checkDistance on \"Spot4_1\"");
  // The bar filled about 0.875 s after the car arrived; the claim follows 1.5 s later.
  EXPECT_NEAR(wins[0].time - (stage2 - 1 + 0.875), 1.5, 0.05);
}

TEST(ParkingTest, WinClaimsGiveWayToAnEarlierResult) {
  struct Case {
    const char* method;
    bool gameover, pause;
    int check1;
    const char* expected;  // nullptr: no request
    int check1After;
    bool timeAfter;
  };
  const Case cases[] = {
      {"wait", false, false, 0, kComplete, 0, false},    {"wait", true, false, 1, kTimeOver, 1, false},
      {"wait", false, true, 0, kComplete, 2, false},     {"complete", true, false, 1, kTimeOver, 1, true},
      {"complete", false, true, 0, kComplete, 2, false}, {"wait1", false, true, 0, nullptr, 0, false},
      {"wait2", false, false, 0, kComplete, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " gameover " + std::to_string(c.gameover) + " pause " +
                 std::to_string(c.pause));
    GameplayScene s(4);
    auto& parking = *s.object("Spot4_0").getComponent<checkDistance>();
    s.gm().gameover = c.gameover;
    s.gm().pause = c.pause;
    s.gm().check1 = c.check1;
    ASSERT_TRUE(parking.call(c.method));
    if (c.expected) {
      ASSERT_EQ(s.requests.size(), 1u);
      EXPECT_EQ(s.requests[0].method, c.expected);
    } else {
      EXPECT_TRUE(s.requests.empty());
    }
    EXPECT_EQ(s.gm().check1, c.check1After);
    EXPECT_EQ(s.gm().time, c.timeAfter);
    // Every claim that reached the controller marked the win; a refused one did not.
    EXPECT_EQ(s.gm().gamewin, c.expected == kComplete && std::string(c.method) != "wait");
  }
}

TEST(GuideArrowTest, PointsAtTheTargetOfTheLevelAndStage) {
  struct Case {
    int level;
    int controlSet;
    const char* pointer;
    const char* target;
  };
  const Case cases[] = {{1, 1, "1", "Collider1"},
                        {2, 1, "1", "Collider2"},
                        {4, 1, "1", "Level4"},
                        {8, 1, "1", "Level8"},
                        {8, 2, "1", "Collider81"},
                        {8, 3, "1", "Collider82"},
                        {9, 1, "Arrow", "Collider13"},
                        {10, 1, "Arrow", "Collider17"},
                        {12, 1, "1", "wining7"},
                        {13, 1, "1", "FarmerDelivery"},
                        // the courses ridden through their gates point at the first gate, not at the finish
                        {11, 1, "1", "Gate11_1"},
                        {14, 1, "1", "Gate14_1"},
                        {15, 1, "1", "Gate15_1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " control set " + std::to_string(c.controlSet));
    GameplayScene s(c.level);
    s.gm().i = c.controlSet;
    GameObject& pointer = s.object(c.pointer);
    GameObject& target = *s.world().find(c.target);
    pointer.setEulerAngles({0, 0, 0});
    s.frames(1);
    const Vec3 towards = normalized(target.position() - pointer.position());
    EXPECT_NEAR(dot(pointer.forward(), towards), 1, 1e-4);
    // The guide rides over what the player drives in the level.
    GameObject& vehicle = *s.world().findIncludingInactive(levels::level(c.level)->vehicle);
    EXPECT_TRUE(pointer.isChildOf(vehicle));
    EXPECT_LT(distance(pointer.position(), vehicle.position()), 4);
  }
}

// The HUD's round guide icon shows where the target lies from the vehicle: its arrow (the icon's
// own up) turned on the screen by the target's bearing from the vehicle's heading, clockwise to the
// right; straight up when the target is dead ahead.
TEST(GuideIconTest, PointsAtTheTargetsBearingFromTheVehiclesHeading) {
  struct Case {
    float heading;  // the van's yaw, degrees
    float bearing;  // the target from the van's nose, degrees clockwise seen from above
  };
  const Case cases[] = {{0, 0},  {0, -90},  {0, 90},  {0, 180},   {0, -30},
                        {90, 0}, {90, -90}, {90, 45}, {200, -60}, {-45, 135}};
  GameplayScene s(1);
  GameObject& icon = s.object("ta");
  GameObject& target = s.object("Collider1");
  for (const Case& c : cases) {
    SCOPED_TRACE("heading " + std::to_string(c.heading) + " bearing " + std::to_string(c.bearing));
    s.car().getComponent<RigidBody>()->setKinematic(true);
    s.car().setEulerAngles({0, c.heading, 0});
    const float world = (c.heading + c.bearing) * 3.14159265f / 180.0f;
    target.setPosition(s.car().position() + Vec3{30 * std::sin(world), 0.5f, 30 * std::cos(world)});
    s.frames(1);
    // On the screen x is to the right and y up.
    const Vec3 up = icon.localRotation() * Vec3{0, 1, 0};
    const float b = c.bearing * 3.14159265f / 180.0f;
    EXPECT_NEAR(up.x, std::sin(b), 1e-3);
    EXPECT_NEAR(up.y, std::cos(b), 1e-3);
    EXPECT_NEAR(up.z, 0, 1e-4);  // turned in the screen's plane only
  }
}

TEST(GuideIconTest, ComesBackAfterAPauseAndStaysThroughAReset) {
  GameplayScene s(1);
  GameObject& icon = s.object("ta");
  s.controller().PauseBtnUp();
  s.frames(2);
  EXPECT_TRUE(isCollapsed(icon));  // nothing of the HUD stands beside the pause dialog
  s.controller().ResumeBtnUp();
  s.frames(2);
  EXPECT_FALSE(isCollapsed(icon));
  s.controller().resetcar();
  s.frames(2);
  EXPECT_FALSE(isCollapsed(icon));
  // A result takes it away again.
  s.controller().ShowTimeOver();
  s.frames(1);
  EXPECT_TRUE(isCollapsed(icon));
}

// Only the level's own pointer shows over the vehicle: the other one would stand still beside it.
TEST(GuideArrowTest, ShowsOnlyTheLevelsPointer) {
  for (const int level : {1, 9}) {
    GameplayScene s(level);
    s.frames(1);
    const bool arrow = level == 9;
    EXPECT_EQ(isCollapsed(s.object("1")), arrow) << level;
    EXPECT_EQ(isCollapsed(s.object("Arrow")), !arrow) << level;
  }
}

// The arrow over the van is a shape of its own (a shaft and a head) clear above the roof; pointing
// away from the chase camera it leans its nose up so that the camera sees its top, and pointing
// across the view it lies flat.
TEST(GuideArrowTest, FloatsOverTheRoofAndLeansItsTopToTheCameraWhenPointingAway) {
  GameplayScene s(1);
  GameObject& pointer = s.object("1");
  GameObject& target = s.object("Collider1");
  ASSERT_EQ(pointer.childCount(), 1u);
  GameObject& shape = *pointer.child(0);
  EXPECT_GE(shape.childCount(), 2u);
  s.car().getComponent<RigidBody>()->setKinematic(true);
  s.car().setEulerAngles({0, 0, 0});
  for (const float side : {0.0f, 1.0f}) {
    target.setPosition(s.car().position() + (side ? Vec3{-40, 0, 0} : Vec3{0, 0, 40}));
    s.frames(1);
    const float lean = dot(shape.up(), -s.car().forward());
    if (side)
      EXPECT_NEAR(lean, 0, 0.05);
    else
      EXPECT_GT(lean, 0.5);
    for (std::size_t k = 0; k < shape.childCount(); ++k) {
      EXPECT_TRUE(isDrawn(*shape.child(k)));
      // The van's roof stands 1.35 m over its origin; every part stands well clear of it.
      EXPECT_GT(shape.child(k)->position().y - s.car().position().y, 1.35f + 0.6f) << k;
    }
  }
}

TEST(GuideArrowTest, StandsStillOutsideTheTimedModeOrWithTheClockStopped) {
  for (int variant = 0; variant < 3; ++variant) {
    GameplayScene s(2);
    if (variant == 0) s.gm().i_GameMode = 2;
    if (variant == 1) s.gm().b_IsTimeEnable = false;
    if (variant == 2) s.object("GuideArrow").setActive(false);
    // The arrow rides on the van: standing still is keeping its turn relative to the van.
    GameObject& pointer = s.object("1");
    pointer.setLocalEulerAngles({0, 0, 0});
    s.frames(2);
    EXPECT_EQ(pointer.localEulerAngles(), (Vec3{0, 0, 0})) << variant;
    s.gm().i_GameMode = 1;
  }
}

TEST(GuideArrowTest, LookAtFollowsItsPoint) {
  GameplayScene s(2);
  GameObject& arrow = s.object("LookArrow");
  GameObject& point = s.object("Collider2");
  point.setPosition(arrow.position() + Vec3{-10, 0, 0});
  s.frames(1);
  EXPECT_NEAR(dot(arrow.forward(), Vec3{-1, 0, 0}), 1, 1e-4);
}

TEST(OnFootGoalTest, TheLevelsGoalPlaysItsCutSceneAndSwitchesTheLevelOff) {
  struct Case {
    int level;
    const char* expected;
  };
  for (const Case c :
       {Case{3, "ShowAnimation"}, Case{5, "ShowAnimation"}, Case{7, "ShowAnimation"}, Case{8, kComplete}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    GameplayScene s(c.level);
    s.gm().b_IsDialogOpened = true;
    const std::string n = std::to_string(c.level);
    GameObject& man = s.object("Man" + n);
    s.enter(man, s.object("Level" + n + "/" + (c.level == 8 ? "" : "OnFoot" + n + "/") + "Collider" + n));
    EXPECT_FALSE(s.gm().b_IsDialogOpened);
    ASSERT_EQ(s.requests.size(), 1u);
    EXPECT_EQ(s.requests[0].method, c.expected);
    EXPECT_EQ(s.requests[0].from, "characterCollider on \"Man" + n + "\"");
    EXPECT_FALSE(s.object("Level" + n).activeSelf());
  }
}

TEST(OnFootGoalTest, OtherLevelsAndUntaggedVolumesDoNothing) {
  GameplayScene s(7);
  GameObject& man = s.object("Man7");
  // Level 8's goal volume, tagged as a goal, entered in level 7.
  GameObject& foreign = s.world().create("Collider8");
  foreign.setTag("MissionCollider");
  s.enter(man, foreign);
  GameObject& plain = s.world().create("Collider7");
  s.gm().b_IsDialogOpened = true;
  s.enter(man, plain);
  EXPECT_FALSE(s.gm().b_IsDialogOpened);  // cleared whatever entered
  EXPECT_TRUE(s.requests.empty());
  EXPECT_TRUE(s.object("Level7").activeSelf());
}

TEST(FinishLineTest, BikesMoveTheEffectToTheFinishPointAndThePlayerShowsIt) {
  GameplayScene s(11);
  GameObject& gate = s.object("FinishGate");
  auto& line = *gate.getComponent<collider_to_create_finish_line>();
  GameObject& effect = s.object("FXinish");
  GameObject& banner = s.object("Banner");
  EXPECT_FALSE(isDrawn(banner));
  const Vec3 finish = s.object("finish0").position();
  s.enter(gate, s.object("AIBike1"));
  EXPECT_EQ(line.rank, 1);
  EXPECT_EQ(effect.position(), finish);
  effect.setPosition({0, 0, 0});
  s.enter(gate, s.object("AIBike2"));
  EXPECT_EQ(line.rank, 2);
  EXPECT_EQ(effect.position(), finish);
  EXPECT_NEAR(effect.eulerAngles().y, 135, 1e-3);
  EXPECT_FALSE(isDrawn(banner));
  s.enter(gate, s.car());  // "myCar"
  EXPECT_TRUE(isDrawn(banner));
  EXPECT_FALSE(line.second);
  // A stored finish number picks that finish point.
  s.app().store().setInt("levelConditions", 1);
  s.enter(gate, s.object("AIBike1"));
  EXPECT_EQ(effect.position(), s.object("finish1").position());
}

}  // namespace
}  // namespace mr
