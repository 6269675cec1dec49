// The chase levels in the gameplay scene: each ram drains the enemy's bar by the player's speed,
// burning, destroying, counting and removing enemies, and the win object lowered with the level's
// last enemy.
#include <gtest/gtest.h>

#include <string>

#include "missions/chase.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr {
namespace {

using test::GameplayScene;

struct Chase {
  GameplayScene s;
  int level;
  explicit Chase(int lv) : s(lv), level(lv) {}

  GameObject& bumper() { return s.object("ChaseBumper"); }
  enemyhealth& health() { return s.component<enemyhealth>("ChaseBumper"); }
  GameObject& enemy(int k) { return s.object("Enemy" + std::to_string(level) + "_" + std::to_string(k)); }
  float bar(int index) { return s.component<Image>("Bar" + std::to_string(index)).fillAmount(); }
  GameObject& fire(int k) {
    return s.object("Level" + std::to_string(level) + "/Chase" + std::to_string(level) + "/Enemy" +
                    std::to_string(level) + "_" + std::to_string(k) + "/Fire");
  }
  // The player's car rams enemy k going at `kmh`.
  void ram(int k, float kmh) {
    RigidBody& body = *s.car().getComponent<RigidBody>();
    body.setKinematic(false);
    body.setVelocity(s.car().forward() * (kmh / 3.6f));
    s.enter(bumper(), enemy(k));
  }
  // Down was called on the win object: its camera is on and the rig is on its way down.
  bool lowering() {
    return s.object("WinCamera").activeSelf() && Tweens::of(s.app()).isTweening(s.object("WinRig"));
  }
};

TEST(ChaseTest, FourRamsAtFiftyBurnStopAndRemoveTheFirstEnemyOfLevelTwo) {
  Chase c(2);
  c.ram(1, 50);
  c.ram(1, 50);
  EXPECT_NEAR(c.bar(1), 0.334f, 1e-4);
  c.s.frames(1);
  EXPECT_FALSE(c.fire(1).activeSelf());  // 0.334 is not below 0.3
  c.ram(1, 50);
  EXPECT_NEAR(c.bar(1), 0.001f, 1e-4);
  EXPECT_TRUE(c.health().ok);
  EXPECT_FALSE(c.fire(1).activeSelf());  // served on the next frame
  c.s.frames(1);
  EXPECT_TRUE(c.fire(1).activeSelf());
  EXPECT_FALSE(c.health().ok);
  EXPECT_EQ(c.s.gm().enemy, 0);

  c.ram(1, 50);
  EXPECT_EQ(c.bar(1), 0);
  EXPECT_TRUE(c.enemy(1).getComponent<RigidBody>()->isKinematic());
  EXPECT_TRUE(c.health().check);
  EXPECT_EQ(c.s.gm().enemy, 1);
  // A destroyed enemy rammed again burns again but is not counted again.
  c.ram(1, 50);
  EXPECT_EQ(c.s.gm().enemy, 1);
  EXPECT_TRUE(c.health().ok);
  c.s.seconds(2.9);
  EXPECT_TRUE(c.enemy(1).activeSelf());
  c.s.seconds(0.2);
  EXPECT_FALSE(c.enemy(1).activeSelf());
  // The other enemy is untouched.
  EXPECT_EQ(c.bar(2), 1);
  EXPECT_TRUE(c.enemy(2).activeSelf());
  EXPECT_FALSE(c.lowering());
}

TEST(ChaseTest, DamageDependsOnTheLevelTheEnemyAndTheSpeed) {
  struct Case {
    int level, enemy;
    float speed, damage;
  };
  const Case cases[] = {
      {2, 1, 50, 0.333f}, {2, 1, 40, 0.25f},   {2, 2, 10, 0.25f},  {4, 1, 50, 0.33f},  {4, 1, 30, 0.25f},
      {4, 2, 50, 0.333f}, {10, 1, 80, 0.333f}, {10, 3, 5, 0.333f}, {12, 1, 50, 0.5f},  {12, 1, 30, 0.333f},
      {12, 4, 50, 0.25f}, {12, 4, 30, 0.333f}, {12, 5, 41, 0.5f},  {8, 4, 41, 0.333f}, {7, 3, 20, 0.25f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(enemyhealth::damage(c.level, c.enemy, c.speed), c.damage)
        << "level " << c.level << " enemy " << c.enemy << " at " << c.speed;
  struct Burn {
    int level, enemy;
    float threshold;
  };
  for (const Burn b : {Burn{2, 1, 0.3f}, Burn{2, 2, 0.3f}, Burn{4, 1, 0.25f}, Burn{4, 2, 0.25f},
                       Burn{5, 3, 0.3f}, Burn{8, 4, 0.3f}, Burn{12, 5, 0.3f}, Burn{12, 2, 0.25f}})
    EXPECT_FLOAT_EQ(enemyhealth::burnThreshold(b.level, b.enemy), b.threshold)
        << "level " << b.level << " enemy " << b.enemy;
}

TEST(ChaseTest, EveryLevelsEnemiesHaveTheirOwnBars) {
  struct Layout {
    int level, enemies, firstBar;
  };
  const Layout layouts[] = {{1, 1, 0}, {2, 2, 1},  {4, 2, 3},   {5, 3, 5},
                            {7, 3, 8}, {8, 4, 11}, {10, 4, 15}, {12, 5, 19}};
  for (const Layout& l : layouts) {
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(enemyhealth::barIndex(l.level, k), k <= l.enemies ? l.firstBar + k - 1 : -1)
          << "level " << l.level << " enemy " << k;
  }
  for (int level : {3, 6, 9, 11, 13, 14, 15}) EXPECT_EQ(enemyhealth::barIndex(level, 1), -1) << level;
}

TEST(ChaseTest, LevelTwelvesFourthEnemyTakesLessAtSpeed) {
  // Level 12 is played on the ship in this scene, so its rule is checked from the car of level 2.
  Chase c(2);
  c.level = 12;
  c.s.gm().i_CurrentLevel = 12;
  c.ram(4, 50);
  EXPECT_NEAR(c.bar(22), 0.75f, 1e-4);
  c.ram(4, 30);
  EXPECT_NEAR(c.bar(22), 0.417f, 1e-4);
  c.ram(1, 50);
  EXPECT_NEAR(c.bar(19), 0.5f, 1e-4);
}

TEST(ChaseTest, LevelFiveLowersTheWinObjectOnlyWithItsThirdDestroyedEnemy) {
  Chase c(5);
  const float rigHeight = c.s.object("WinRig").position().y;
  for (int k = 1; k <= 2; ++k)
    for (int n = 0; n < 4; ++n) c.ram(k, 50);
  EXPECT_EQ(c.s.gm().enemy, 2);
  EXPECT_FALSE(c.lowering());
  // Something else entering with two destroyed changes nothing either.
  c.s.enter(c.bumper(), c.s.object("Ground"));
  EXPECT_FALSE(c.lowering());
  for (int n = 0; n < 3; ++n) c.ram(3, 50);
  EXPECT_FALSE(c.lowering());
  c.ram(3, 50);
  EXPECT_EQ(c.s.gm().enemy, 3);
  EXPECT_TRUE(c.lowering());
  c.s.seconds(5.2);
  EXPECT_LT(c.s.object("WinRig").position().y, rigHeight);
  EXPECT_NEAR(c.s.object("WinRig").position().y, 14, 1e-3);
}

TEST(ChaseTest, LevelOneLowersTheWinObjectOnceItsBarIsEmpty) {
  Chase c(1);
  for (int n = 0; n < 3; ++n) c.ram(1, 50);
  EXPECT_FALSE(c.lowering());
  EXPECT_TRUE(c.health().ok);  // below 0.3
  c.ram(1, 50);
  EXPECT_EQ(c.bar(0), 0);
  EXPECT_TRUE(c.lowering());
  EXPECT_EQ(c.s.gm().enemy, 0);           // never counted
  EXPECT_FALSE(c.enemy(1).activeSelf());  // the rig parks level 1's car
  c.s.object("WinCamera").setActive(false);
  c.s.enter(c.bumper(), c.enemy(1));
  EXPECT_FALSE(c.s.object("WinCamera").activeSelf());  // a further hit leaves the win move alone
}

TEST(ChaseTest, WithTheLevelsEnemiesDestroyedTheWinObjectComesDownOncePerLevel) {
  Chase c(2);
  for (int k = 1; k <= 2; ++k)
    for (int n = 0; n < 4; ++n) c.ram(k, 50);
  EXPECT_TRUE(c.lowering());
  c.s.object("WinCamera").setActive(false);
  c.s.enter(c.bumper(), c.s.object("Ground"));
  EXPECT_FALSE(c.s.object("WinCamera").activeSelf()) << "a later entry does not run it again";
}

TEST(ChaseTest, RamsInALevelWithoutAChaseChangeNothing) {
  GameplayScene s(3);
  GameObject& stranger = s.world().create("Stranger");
  stranger.setTag("enemy1");
  s.enter(s.object("ChaseBumper"), stranger);
  s.frames(2);
  for (int bar = 0; bar < 24; ++bar)
    EXPECT_EQ(s.component<Image>("Bar" + std::to_string(bar)).fillAmount(), 1) << bar;
  auto& health = s.component<enemyhealth>("ChaseBumper");
  EXPECT_FALSE(health.ok);
  EXPECT_EQ(s.gm().enemy, 0);
}

}  // namespace
}  // namespace mr
