// Pickups and stunt zones in the gameplay scene: the ring trail, bonus time and its returning
// pickups, slow motion, the jet-ski ramp, the barrel load, the level-1 label and the follower.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "missions/pickups.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_input.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr {
namespace {

using test::GameplayScene;

// ---------------------------------------------------------------- rings

struct Rings {
  GameplayScene s{7};
  // The lookup has to include inactive objects, because the arrows ahead wait switched off. A null
  // result means the arrow has been removed.
  GameObject* arrow(int k) { return s.world().findIncludingInactive("TrailArrow" + std::to_string(k)); }
  bool shown(int k) {
    GameObject* a = arrow(k);
    return a && a->activeSelf();
  }
  // Rings 1..n passed by the player's car.
  void pass(int from, int to) {
    for (int n = from; n <= to; ++n) {
      s.reach("Ring" + std::to_string(n));
      s.frames(1);  // removals happen at the end of the frame
    }
  }
};

// Ring n removes arrow n - 1 and shows arrow n: after rings 1 to 3, arrows 0 and 2 are gone, arrow
// 3 is on and arrow 4 still waits.
TEST(RingsTest, EachRingMovesTheTrailOnOneStep) {
  Rings r;
  EXPECT_TRUE(r.shown(0));
  r.pass(1, 3);
  EXPECT_EQ(r.s.gm().rings_collected, 3);
  EXPECT_EQ(r.arrow(0), nullptr);
  EXPECT_EQ(r.arrow(2), nullptr);
  EXPECT_TRUE(r.shown(3));
  EXPECT_FALSE(r.shown(4));
  // Passing a ring again counts nothing.
  r.pass(3, 3);
  EXPECT_EQ(r.s.gm().rings_collected, 3);
  EXPECT_TRUE(r.shown(3));
  EXPECT_TRUE(r.s.component<AudioSource>("RingSound").isPlaying());
}

TEST(RingsTest, RingSixteenChangesNoArrowAndSeventeenTakesOverFromIt) {
  Rings r;
  r.pass(1, 15);
  EXPECT_TRUE(r.shown(15));
  r.pass(16, 16);
  EXPECT_EQ(r.s.gm().rings_collected, 16);
  EXPECT_TRUE(r.shown(15));
  EXPECT_FALSE(r.shown(16));
  // Arrow 16 must still exist here, switched off; otherwise its absence after ring 17 would not
  // show that ring 17 removed it.
  ASSERT_NE(r.arrow(16), nullptr);
  r.pass(17, 17);
  EXPECT_EQ(r.arrow(16), nullptr);
  EXPECT_TRUE(r.shown(17));
  EXPECT_TRUE(r.shown(15));  // left where ring 15 put it
}

// Level 5 shows neither arrow 9 nor arrow 10, levels 4 and 6 show arrow 9, level 7 shows both.
// Rings 9 and 10 still remove the arrow before them, shown or not, and ring 11 brings the trail
// back in all four levels.
TEST(RingsTest, LaterArrowsDependOnTheLevel) {
  struct Case {
    int level;
    bool nine, ten;  // arrows 9 and 10 shown after rings 9 and 10
  };
  for (const Case c :
       {Case{4, true, false}, Case{5, false, false}, Case{6, true, false}, Case{7, true, true}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Rings r;
    r.s.gm().i_CurrentLevel = c.level;  // the rings read the level when they are passed
    r.pass(1, 9);
    EXPECT_EQ(r.arrow(8), nullptr);
    EXPECT_EQ(r.shown(9), c.nine);
    r.pass(10, 10);
    EXPECT_EQ(r.arrow(9), nullptr);
    EXPECT_EQ(r.shown(10), c.ten);
    r.pass(11, 11);
    EXPECT_TRUE(r.shown(11));
  }
}

// Some arrows are moved when their ring is passed, and this depends on the level: ring 12 moves
// its arrow in level 7, ring 15 in level 8, ring 21 in both. The other rows check that the arrow
// is switched on where it already stood.
TEST(RingsTest, SomeArrowsArePlacedInLevelsSevenAndEight) {
  struct Case {
    int level, ring;
    Vec3 position, rotation;
    bool placed;
  };
  const Case cases[] = {
      {7, 12, {125.4f, 20.4f, 182}, {270, 0, 278}, true},
      {8, 12, {}, {}, false},
      {8, 15, {139.61f, 20.9f, 100.1f}, {270, 80, 270}, true},
      {7, 15, {}, {}, false},
      {7, 21, {-130.75f, 9.1f, -14.5f}, {270, 0, 0}, true},
      {8, 21, {-130.75f, 9.1f, -14.5f}, {270, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " ring " + std::to_string(c.ring));
    Rings r;
    r.s.gm().i_CurrentLevel = c.level;
    const Vec3 before = r.arrow(c.ring)->localPosition();
    r.pass(1, c.ring);
    GameObject& a = *r.arrow(c.ring);
    EXPECT_TRUE(a.activeSelf());
    const Vec3 p = a.localPosition();
    const Vec3 expected = c.placed ? c.position : before;
    EXPECT_NEAR(p.x, expected.x, 1e-3);
    EXPECT_NEAR(p.y, expected.y, 1e-3);
    EXPECT_NEAR(p.z, expected.z, 1e-3);
    if (c.placed) {
      const Vec3 e = a.localEulerAngles();
      // Compared as rotations, since one rotation can be written as several Euler triples, for
      // example 270 and -90 degrees about one axis.
      EXPECT_NEAR(angleBetween(Quat::euler(e), Quat::euler(c.rotation)), 0, 0.05);
    }
  }
}

TEST(RingsTest, APassedRingIsNotCounted) {
  Rings r;
  // Calling "pass" marks the ring as used before the car arrives, so reaching it neither counts
  // nor moves the trail on from arrow 0.
  ASSERT_TRUE(r.s.component<rings_collect>("Ring1").call("pass"));
  r.pass(1, 1);
  EXPECT_EQ(r.s.gm().rings_collected, 0);
  EXPECT_TRUE(r.shown(0));
  // A ring that lost its tag counts nothing either.
  r.s.object("Ring2").setTag("Untagged");
  r.pass(2, 2);
  EXPECT_EQ(r.s.gm().rings_collected, 0);
}

// ---------------------------------------------------------------- bonus time

TEST(BonusTimeTest, EveryPickupAddsTheSameBonusAndComesBackTwentySecondsLater) {
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE("a = " + std::to_string(a));
    GameplayScene s(3);
    auto& bonus = s.component<timerincrease>("PlayerCar");
    bonus.a = a;
    // The value of a picks the bonus: 0 gives 10 s, 1 gives 12 s, 2 gives 15 s; two pickups with a
    // = 1 add 24 s.
    const float expected = a == 0 ? 10 : a == 1 ? 12 : 15;
    const float clock = s.gm().f_Seconds;
    s.reach("t2");
    EXPECT_FALSE(s.object("t2").activeSelf());
    // i holds the number of the pickup taken last, so t3 overwrites the 2 left by t2. The delayed
    // return goes by i when it runs, not by its value when the return was scheduled.
    EXPECT_EQ(bonus.i, 2);
    EXPECT_FLOAT_EQ(s.gm().f_Seconds, clock + expected);
    s.reach("t3");
    EXPECT_EQ(bonus.i, 3);
    EXPECT_FLOAT_EQ(s.gm().f_Seconds, clock + 2 * expected);
    EXPECT_TRUE(s.component<AudioSource>("PickupSound").isPlaying());
    // 19.9 s and then 0.2 s put the two checks on either side of the 20 s return.
    s.seconds(19.9);
    EXPECT_FALSE(s.object("t2").activeSelf());
    s.seconds(0.2);
    // Both returns bring back the pickup taken last.
    EXPECT_TRUE(s.object("t3").activeSelf());
    EXPECT_FALSE(s.object("t2").activeSelf());
  }
}

TEST(BonusTimeTest, ThePickupTakenLastIsTheOneThatReturns) {
  GameplayScene s(3);
  auto& bonus = s.component<timerincrease>("PlayerCar");
  EXPECT_GE(bonus.a, 0);
  EXPECT_LE(bonus.a, 2);
  EXPECT_EQ(bonus.i, 0);
  s.reach("t1");
  EXPECT_EQ(bonus.i, 1);
  s.seconds(20.1);
  EXPECT_TRUE(s.object("t1").activeSelf());
  s.reach("t2");
  s.seconds(20.1);
  EXPECT_TRUE(s.object("t2").activeSelf());
  // Something not tagged as a pickup is left alone.
  const float clock = s.gm().f_Seconds;
  s.reach("Collider3");
  EXPECT_EQ(s.gm().f_Seconds, clock);
  EXPECT_TRUE(s.object("Collider3").activeSelf());
}

// ---------------------------------------------------------------- slow motion and the jet ski

TEST(SlowMotionTest, OnlyTheJetSkiSlowsTheGameButAnyExitRestoresIt) {
  GameplayScene s(14);
  GameObject& zone = s.object("SlowZone14");
  auto& slow = *zone.getComponent<slow_motion>();
  s.enter(zone, s.car());
  EXPECT_FLOAT_EQ(s.app().time().timeScale(), 1);
  Physics::of(s.app()).deliverTrigger(ContactPhase::Exit, zone, s.car());
  EXPECT_TRUE(slow.isCallPending("RESUME_TIME"));
  s.seconds(0.5);
  EXPECT_FALSE(slow.isCallPending("RESUME_TIME"));

  s.enter(zone, s.object("JETSKI"));
  EXPECT_FLOAT_EQ(s.app().time().timeScale(), 0.2f);
  Physics::of(s.app()).deliverTrigger(ContactPhase::Exit, zone, s.object("JETSKI"));
  // 0.35 s of scaled time: 1.75 s of real time at a fifth.
  s.seconds(1.6);
  // 1.6 s of real time is 0.32 s scaled, short of 0.35; another 0.3 s makes 0.38 and the call
  // runs.
  EXPECT_FLOAT_EQ(s.app().time().timeScale(), 0.2f);
  s.seconds(0.3);
  EXPECT_FLOAT_EQ(s.app().time().timeScale(), 1);
}

struct JetSki {
  GameplayScene s{14};
  GameObject& ski() { return s.object("JETSKI"); }
  GameObject& ramp() { return s.object("JetRamp"); }
  // Passable means all four tiles are triggers, solid means none is. With a mixture both functions
  // return false, so one is not the negation of the other.
  bool tilesPassable() {
    for (int n = 1; n <= 4; ++n)
      if (!s.object("Tile" + std::to_string(n)).getComponent<BoxCollider>()->isTrigger()) return false;
    return true;
  }
  bool tilesSolid() {
    for (int n = 1; n <= 4; ++n)
      if (s.object("Tile" + std::to_string(n)).getComponent<BoxCollider>()->isTrigger()) return false;
    return true;
  }
  // Moves the jet ski 5 units along x as well, so that the dome check fails if the dome does not
  // follow it.
  void height(float y) {
    Vec3 p = ski().position();
    ski().setPosition({p.x + 5, y, p.z});
  }
};

// The stunt goes through ordered phases: entering the ramp turns CameraX on and opens the tiles,
// coming down to 20 swaps b_coll_on for b_coll_on2, and rising to 35 clears that and closes the
// tiles. The camera goes off about a second after the end.
TEST(JetSkiTest, TheStuntTipsTheJetSkiUpAndEndsOnceItHasComeDownAndRisenAgain) {
  JetSki j;
  EXPECT_TRUE(j.tilesSolid());
  j.s.enter(j.ramp(), j.ski());
  EXPECT_TRUE(j.s.object("CameraX").activeSelf());
  j.s.frames(2);
  EXPECT_TRUE(j.tilesPassable());
  j.s.seconds(1.6);
  EXPECT_NEAR(j.ski().localEulerAngles().x, 43, 0.01);
  EXPECT_NEAR(j.ski().localEulerAngles().y, 0, 0.01);

  j.height(20);
  j.s.frames(1);
  auto& stunt = *j.ramp().getComponent<jet_ski_stunt_1>();
  EXPECT_FALSE(stunt.b_coll_on);
  EXPECT_TRUE(stunt.b_coll_on2);
  GameObject& dome = j.s.object("Dome");
  EXPECT_FLOAT_EQ(dome.position().x, j.ski().position().x);
  EXPECT_FLOAT_EQ(dome.position().z, j.ski().position().z);
  EXPECT_FLOAT_EQ(dome.position().y, 0);
  EXPECT_TRUE(j.tilesPassable());

  j.height(35);
  j.s.frames(1);
  EXPECT_FALSE(stunt.b_coll_on2);
  EXPECT_TRUE(j.tilesSolid());
  EXPECT_TRUE(j.s.object("CameraX").activeSelf());
  j.s.seconds(1.05);
  EXPECT_FALSE(j.s.object("CameraX").activeSelf());
}

TEST(JetSkiTest, AJetSkiThatNeverComesDownKeepsTheTilesPassableAndTheCameraOn) {
  JetSki j;
  j.s.enter(j.ramp(), j.ski());
  j.s.seconds(5);
  EXPECT_TRUE(j.tilesPassable());
  EXPECT_TRUE(j.s.object("CameraX").activeSelf());
  EXPECT_TRUE(j.ramp().getComponent<jet_ski_stunt_1>()->b_coll_on);
  // Leaving the ramp brings the time scale back as a slow-motion zone does.
  j.s.app().time().setTimeScale(0.2f);
  // The time scale was set by hand above and it is the car that leaves, so the restoring does not
  // depend on who slowed the game or entered the ramp.
  Physics::of(j.s.app()).deliverTrigger(ContactPhase::Exit, j.ramp(), j.s.car());
  j.s.seconds(1.9);
  EXPECT_FLOAT_EQ(j.s.app().time().timeScale(), 1);
  // Only the jet ski starts the stunt.
  JetSki other;
  other.s.enter(other.ramp(), other.s.car());
  other.s.frames(2);
  EXPECT_FALSE(other.s.object("CameraX").activeSelf());
  EXPECT_TRUE(other.tilesSolid());
}

// ---------------------------------------------------------------- barrel load

TEST(BarrelTest, StandingTruckStopsTheParticlesAndShakesTheBarrelsLater) {
  GameplayScene s(5);
  GameObject& truck = s.object("BarrelTruck");
  RigidBody& body = *truck.getComponent<RigidBody>();
  body.setKinematic(true);  // standing
  s.frames(2);
  EXPECT_FALSE(s.object("Level5/BarrelTruck5/BarrelTruck/Barrel1/Dust").activeSelf());
  EXPECT_FALSE(s.object("Level5/BarrelTruck5/BarrelTruck/Barrel2/Splash").activeSelf());
  auto& barrel = s.component<BarrelEffect>("Barrel1");
  EXPECT_TRUE(barrel.isCallPending("wait"));
  s.seconds(2.35);
  const double t = s.now();
  // Each axis swings by at most one degree, as sin(2t) lies between -1 and 1. A negative angle may
  // read back near 360, so the check compares rotations.
  const float wobble = static_cast<float>(std::sin(2 * t));
  const Vec3 e = s.object("Barrel1").localEulerAngles();
  EXPECT_NEAR(angleBetween(Quat::euler(e), Quat::euler({wobble, wobble, wobble})), 0, 0.05);

  body.setKinematic(false);
  body.setUseGravity(false);
  body.setVelocity({10, 0, 0});  // 36 km/h
  s.frames(1);
  EXPECT_TRUE(s.object("Level5/BarrelTruck5/BarrelTruck/Barrel1/Dust").activeSelf());
  EXPECT_TRUE(s.object("Level5/BarrelTruck5/BarrelTruck/Barrel1/Splash").activeSelf());
  // The shakes asked for while it stood still keep coming for 2.3 s.
  EXPECT_TRUE(barrel.isCallPending("wait"));
  s.seconds(2.4);
  EXPECT_FALSE(barrel.isCallPending("wait"));
}

TEST(BarrelTest, APausedStandingTruckKeepsOneShakeWaitingPerBarrelAndShakesOnceAfterResume) {
  GameplayScene s(5);
  s.object("BarrelTruck").getComponent<RigidBody>()->setKinematic(true);  // standing
  s.frames(2);
  ASSERT_TRUE(UiInput::of(s.app()).press(s.object("PauseBtn")).done());
  s.seconds(1);
  ASSERT_EQ(s.app().time().timeScale(), 0);
  // Taken with the time scale at 0, where no delay runs down. If a standing truck added a request
  // on each frame, 30 s of 0.01 s frames would add 3000 per barrel.
  const std::size_t waiting = s.world().pendingCallCount();
  s.seconds(30);  // the player walks away from the paused game
  EXPECT_EQ(s.world().pendingCallCount(), waiting) << "nothing piles up while paused";

  ASSERT_TRUE(UiInput::of(s.app()).press(s.object("ResumeBtn")).done());
  auto& barrel = s.component<BarrelEffect>("Barrel1");
  int shakes = 0;
  Vec3 last = s.object("Barrel1").localEulerAngles();
  for (int frame = 0; frame < 300; ++frame) {  // 3 s of play: one shake due, none after it yet
    s.frames(1);
    const Vec3 now = s.object("Barrel1").localEulerAngles();
    // A shake is seen as a change of the barrel's angles between two frames. The shake delay is
    // 2.3 s, so a second one would come after about 4.6 s, beyond the 300 frames.
    shakes += !(now == last);
    last = now;
  }
  EXPECT_EQ(shakes, 1);
  EXPECT_TRUE(barrel.isCallPending("wait")) << "still standing: the next shake is waiting";
}

// ---------------------------------------------------------------- label and follower

TEST(LevelOneLabelTest, PopsUpOnceEachTimeLevelOneStarts) {
  // The second run shows that a new start of level 1 sets firsttimetag again after the first run
  // has used it up.
  for (int run = 0; run < 2; ++run) {
    GameplayScene s(1);
    GameObject& label = s.object("tag1");
    EXPECT_FALSE(s.gm().firsttimetag);  // taken by the first frame of the level
    s.seconds(1.05);
    EXPECT_EQ(label.localScale(), Vec3::one());
    // The checks fall at about 1.05, 7.95, 9.05 and 12.05 s: full size by the first, still so at
    // the second, gone by the third.
    s.seconds(6.9);
    EXPECT_EQ(label.localScale(), Vec3::one());
    s.seconds(1.1);
    EXPECT_EQ(label.localScale(), Vec3::zero());
    s.seconds(3);
    EXPECT_EQ(label.localScale(), Vec3::zero());  // no second pop-up in the same level
  }
}

TEST(LevelOneLabelTest, StaysAwayWhenLabelsAreSwitchedOff) {
  GameplayScene s(1, false);
  // showtag has to be off before okbtn() starts the level, otherwise the first frame would already
  // take the label's turn.
  s.gm().showtag = false;
  s.controller().okbtn();
  s.seconds(1.5);
  EXPECT_EQ(s.object("tag1").localScale(), Vec3::zero());
  EXPECT_TRUE(s.gm().firsttimetag);
}

TEST(FollowerTest, WalksTowardsItsTargetWhereverItGoes) {
  GameplayScene s(3);
  GameObject& follower = s.object("Follower");
  GameObject& man = s.object("Man3");
  auto& agent = *follower.getComponent<NavAgent>();
  s.frames(1);
  EXPECT_EQ(agent.destination(), man.position());
  const float before = distance(follower.position(), man.position());
  s.seconds(1);
  EXPECT_LT(distance(follower.position(), man.position()), before - 1);
  // A jump of 30 units checks that the destination is read from the target again on the next
  // frame, not kept from the start.
  man.setPosition(man.position() + Vec3{0, 0, 30});
  s.frames(1);
  EXPECT_EQ(agent.destination(), man.position());
}

}  // namespace
}  // namespace mr
