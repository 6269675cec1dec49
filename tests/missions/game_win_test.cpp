// The goal test of the player's vehicle in the gameplay scene: the goal table walked in order with
// its once-flags, the four actions, the win claim's arbitration, and the fade-to-black stops of
// the delivery levels with their stage hand-overs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "missions/game_win.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr {
namespace {

using test::GameplayScene;

constexpr const char* kComplete = "ShowLevelCompleteDialog";
constexpr const char* kTimeOver = "ShowTimeOver";

// The component sits on PlayerCar whatever the level, so tests can preset its flags or call its
// methods directly and skip the drive to a goal.
GameWin& winOf(GameplayScene& s) {
  return s.component<GameWin>("PlayerCar");
}
// Returned raw, so a test can see a level above 1 or below 0 at the end of a fade.
float fadeAlpha(GameplayScene& s) {
  return s.component<Image>("FadeImage").color.a;
}

// For each row, checks the bonus and HUD at the moment of arrival, then the request at its delay,
// then that a second arrival adds nothing. The scene is rebuilt per row because the win leaves
// flags behind that would block the next goal.
TEST(GameWinTest, PlainGoalsClaimTheWinWithTheirBonusAndDelay) {
  struct Case {
    int level;
    const char* goal;
    float bonus;
    double delay;  // 0: at once
  };
  const Case cases[] = {
      {1, "wining", 9, 5},  {2, "wining1", 5, 3},  {3, "wining2", 5, 3},  {4, "wining3", 0, 0},
      {6, "wining4", 9, 5}, {10, "wining5", 0, 0}, {11, "wining6", 0, 0}, {12, "wining7", 9, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + " " + c.goal);
    GameplayScene s(c.level);
    s.car().setActive(true);  // level 12 sails the ship and parks the car
    // Clock and game time are sampled before the arrival, so bonus and delay are tested as
    // differences. Level 1 must gain 9 on whatever its clock held and make its request 5 s after
    // this moment.
    const float seconds = s.gm().f_Seconds;
    const double reached = s.now();
    s.reach(c.goal);
    EXPECT_TRUE(s.gm().gamewin);
    EXPECT_FLOAT_EQ(s.gm().f_Seconds, seconds + c.bonus);
    // The HUD is hidden at once.
    EXPECT_TRUE(isCollapsed(s.object("WatchVideoBtn")));
    EXPECT_TRUE(isCollapsed(s.object("DRV_Main")));
    EXPECT_FALSE(s.object("GoalBar").activeSelf());
    for (const char* widget : {"SteeringControls", "ButtonControlsGroup", "ExtraControls"})
      EXPECT_TRUE(isCollapsed(s.object(widget))) << widget;
    EXPECT_FALSE(isCollapsed(s.object("AltControls")));
    for (const char* drawn : {"TimerText", "TimerBg", "PauseBtn"})
      EXPECT_FALSE(isDrawn(s.object(drawn))) << drawn;
    // A goal without a delay must have made its request and frozen the car by now, with no time
    // advanced here.
    if (c.delay == 0) {
      ASSERT_EQ(s.requested(kComplete).size(), 1u);
      EXPECT_TRUE(s.component<RigidBody>("PlayerCar").isKinematic());
    } else {
      // Brackets the delay from both sides. For 5 s there must be nothing at 4.95 s and one
      // request by 5.05 s, and the recorded time may differ from 5 s by two frames at most.
      s.seconds(c.delay - 0.05);
      EXPECT_TRUE(s.requested(kComplete).empty()) << "too early";
      s.seconds(0.1);
      ASSERT_EQ(s.requested(kComplete).size(), 1u);
      EXPECT_NEAR(s.requested(kComplete)[0].time - reached, c.delay, 2 * GameplayScene::kFrame);
    }
    // Reached again: nothing more.
    s.reach(c.goal);
    // Waits past the full delay again, since a wrongly accepted second arrival would make its
    // request that much later.
    s.seconds(c.delay + 0.5);
    EXPECT_EQ(s.requested(kComplete).size(), 1u);
    // Equality after this much game time means two things: the bonus was not added twice, and the
    // clock does not run on once the level is won.
    EXPECT_FLOAT_EQ(s.gm().f_Seconds, seconds + c.bonus);
  }
}

TEST(GameWinTest, GoalsOfOtherLevelsAndUntaggedVolumesAreIgnored) {
  {
    GameplayScene s(2);
    // Raised beforehand so that its clearing can be observed. The entry has to lower it even
    // though no goal matches.
    s.gm().b_IsDialogOpened = true;
    GameObject& wining = s.object("wining");  // a level-1 goal, switched on here by hand
    wining.setActive(true);
    const float seconds = s.gm().f_Seconds;
    s.enter(s.car(), wining);
    EXPECT_FLOAT_EQ(s.gm().f_Seconds, seconds) << "no bonus";
    EXPECT_TRUE(isDrawn(s.object("TimerText"))) << "no HUD hide";
    // Longer than the 5 s this goal takes in level 1, so a claim that had been scheduled would
    // have come through by now.
    s.seconds(6);
    EXPECT_FALSE(s.gm().gamewin);
    EXPECT_FALSE(winOf(s).check);
    EXPECT_TRUE(s.requests.empty());
    EXPECT_FALSE(s.gm().b_IsDialogOpened) << "every entry clears the dialog flag";
  }
  {
    GameplayScene s(1);
    GameObject& wining = s.object("wining");
    // The level and the object name are right here and just the tag is gone, which shows that the
    // name alone does not make a volume a goal.
    wining.setTag("Untagged");
    s.gm().b_IsDialogOpened = true;
    s.enter(s.car(), wining);
    s.seconds(6);
    EXPECT_FALSE(s.gm().gamewin);
    EXPECT_TRUE(s.requests.empty());
    EXPECT_FALSE(s.gm().b_IsDialogOpened);
  }
}

// Level 6 has two goals, and the first one reached must shut out the other in both orders. If both
// counted, the clock would gain 15 instead of 6 or 9.
TEST(GameWinTest, LevelSixFinishLineAndWiningFourBlockEachOther) {
  for (bool finishFirst : {false, true}) {
    SCOPED_TRACE(finishFirst ? "Finish Line first" : "wining4 first");
    GameplayScene s(6);
    const float seconds = s.gm().f_Seconds;
    s.reach(finishFirst ? "Finish Line" : "wining4");
    s.reach(finishFirst ? "wining4" : "Finish Line");
    EXPECT_FLOAT_EQ(s.gm().f_Seconds, seconds + (finishFirst ? 6 : 9)) << "only the first goal's bonus";
    // The finish line's camera move belongs to the finish line alone.
    EXPECT_EQ(s.component<ChaseCameraConfig>("Driver").enabled(), finishFirst);
    // Outlasts both delays, 6 s for the finish line and 5 s for wining4, so a second request from
    // the blocked goal would be counted here.
    s.seconds(7);
    ASSERT_EQ(s.requested(kComplete).size(), 1u);
  }
}

TEST(GameWinTest, FinishLineRingsMovesTheCameraAndSpinsOut) {
  GameplayScene s(7);
  GameObject& camera = s.object("DRVMainCamera");
  // Switched off first, otherwise the later check that the line turns it on would prove nothing.
  s.object("Stop0").setActive(false);
  const Vec3 cameraAt = camera.localPosition();
  const float seconds = s.gm().f_Seconds;
  const double reached = s.now();
  s.reach("Finish Line");
  EXPECT_TRUE(s.gm().gamewin);
  EXPECT_FLOAT_EQ(s.gm().f_Seconds, seconds + 6);
  EXPECT_TRUE(s.object("Stop0").activeSelf());
  EXPECT_TRUE(s.component<AudioSource>("Stop0").isPlaying());
  EXPECT_TRUE(s.component<ChaseCameraConfig>("Driver").enabled());
  // The camera is lifted by 3 relative to where it stood, on the local y axis alone. Its follow
  // target is cleared as well.
  EXPECT_FLOAT_EQ(camera.localPosition().y, cameraAt.y + 3);
  EXPECT_FLOAT_EQ(camera.localPosition().x, cameraAt.x);
  EXPECT_FLOAT_EQ(camera.localPosition().z, cameraAt.z);
  EXPECT_FALSE(s.component<ChaseCamera>("DRVMainCamera").target);
  EXPECT_FLOAT_EQ(s.component<ChaseCamera>("DRVMainCamera").height, 5);
  // Read straight after the arrival, while the body still moves freely. The freeze comes a second
  // later, so the spin has that long to show.
  const Vec3 spin = s.component<RigidBody>("PlayerCar").angularVelocity();
  EXPECT_NEAR(spin.x, 0, 1e-4);
  EXPECT_NEAR(spin.y, 0, 1e-4);
  EXPECT_NEAR(spin.z, 2, 1e-4);
  EXPECT_TRUE(winOf(s).check1);

  // Brackets the freeze, with the car still free at 0.9 s and kinematic at 1.1 s. The win request
  // is separate and comes 6 s after the line, so the 5 s below end at 6.1 s.
  s.seconds(0.9);
  EXPECT_FALSE(s.component<RigidBody>("PlayerCar").isKinematic());
  s.seconds(0.2);
  EXPECT_TRUE(s.component<RigidBody>("PlayerCar").isKinematic()) << "frozen 1 s after the line";
  s.seconds(5);
  ASSERT_EQ(s.requested(kComplete).size(), 1u);
  EXPECT_NEAR(s.requested(kComplete)[0].time - reached, 6, 2 * GameplayScene::kFrame);
}

// This ending freezes the truck model, switches the level object off and asks for the complete
// dialog after 0.5 s, all with gamewin still false. Code that relies on gamewin to know the level
// has ended would miss it.
TEST(GameWinTest, EarlyEndStopsTheTruckAndEndsWithoutAWinFlag) {
  GameplayScene s(7);
  const double reached = s.now();
  s.reach("Collider72");
  EXPECT_FALSE(s.gm().gamewin);
  EXPECT_TRUE(s.component<RigidBody>("Model_Truck").isKinematic());
  EXPECT_TRUE(winOf(s).check2);
  EXPECT_FALSE(s.object("Level7").activeSelf());
  for (const char* widget : {"DRV_Main", "SteeringControls", "ButtonControlsGroup", "ExtraControls"})
    EXPECT_TRUE(isCollapsed(s.object(widget))) << widget;
  EXPECT_FALSE(isDrawn(s.object("PauseBtn")));
  // Not the full HUD hide: the bar and the clock stay.
  EXPECT_TRUE(s.object("GoalBar").activeSelf());
  EXPECT_TRUE(isDrawn(s.object("TimerText")));
  s.seconds(0.6);
  ASSERT_EQ(s.requested(kComplete).size(), 1u);
  EXPECT_NEAR(s.requested(kComplete)[0].time - reached, 0.5, 2 * GameplayScene::kFrame);
}

// The claim becomes a time-over when gameover or time is set and check1 is already 1. With check1
// at 0 the same flags still give the win and move check1 to 2, as a pause does. With no flag set,
// check1 stays 0.
TEST(GameWinTest, TheWinClaimDefersToATimeOverShownFirst) {
  struct Case {
    const char* name;
    bool gameover, time, pause;
    // By the case names, 1 means the time-over has been shown. The claim leaves that value alone
    // and writes 2 when it wins against a raised flag.
    int check1;
    const char* expected;
    int check1After;
  };
  const Case cases[] = {
      {"plain", false, false, false, 0, kComplete, 0},
      {"clock ran out first", true, false, false, 1, kTimeOver, 1},
      {"time-out flag with the time-over shown", false, true, false, 1, kTimeOver, 1},
      {"paused", false, false, true, 0, kComplete, 2},
      {"over, nothing shown yet", true, false, false, 0, kComplete, 2},
      {"time-out flag, nothing shown yet", false, true, false, 0, kComplete, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameplayScene s(1);
    s.gm().gameover = c.gameover;
    s.gm().time = c.time;
    s.gm().pause = c.pause;
    s.gm().check1 = c.check1;
    // Called directly, without a goal or its delay, so the request must be there on return. It is
    // the same method that the last stop of a delivery level schedules.
    winOf(s).wait();
    ASSERT_EQ(s.requests.size(), 1u);
    EXPECT_EQ(s.requests[0].method, c.expected);
    EXPECT_EQ(s.requests[0].from, "GameWin on \"PlayerCar\"");
    EXPECT_EQ(s.gm().check1, c.check1After);
    // Hiding the controls and freezing the car do not depend on which dialog won, so these checks
    // hold for every row.
    EXPECT_TRUE(isCollapsed(s.object("WatchVideoBtn")));
    EXPECT_TRUE(isCollapsed(s.object("DRV_Main")));
    EXPECT_TRUE(s.component<RigidBody>("PlayerCar").isKinematic());
  }
}

// Takes the deferral through a real goal: the 5 s delay still runs, and the flags are judged when
// it ends. The time-over replaces the win request and does not come on top of it.
TEST(GameWinTest, AGoalAfterTheClockRanOutShowsTheTimeOver) {
  GameplayScene s(1);
  s.gm().gameover = true;
  s.gm().check1 = 1;
  s.reach("wining");
  s.seconds(5.1);
  EXPECT_TRUE(s.requested(kComplete).empty());
  ASSERT_EQ(s.requested(kTimeOver).size(), 1u);
}

// Records the fade image's alpha whenever it changes, with the time since `from`.
struct FadeLog {
  // Pairs of seconds since `from` and the alpha after the change.
  std::vector<std::pair<double, float>> steps;
  void run(GameplayScene& s, double seconds, double from) {
    // The alpha at the start is the baseline and is not logged, so a run that starts after a step
    // has landed does not count that step. The comparison can be exact because an untouched value
    // stays bit for bit the same.
    float last = fadeAlpha(s);
    const double until = s.now() + seconds;
    while (s.now() < until) {
      s.frames(1);
      const float a = fadeAlpha(s);
      if (a != last) steps.emplace_back(s.now() - from, a);
      last = a;
    }
  }
};

// Follows one stop through all its phases: ten fade steps in 1.5 s, 1 s of black, the cut-scene
// set-up, ten steps back, "waiting" 0.1 s later and the win 3 s after that.
TEST(GameWinTest, AStopFadesOutInTenStepsSetsUpTheCutSceneAndFadesBackIn) {
  GameplayScene s(6);
  GameObject& fade = s.object("FadeImage");
  // Starts clear so that the first step, to 0.1, registers as a change in the log.
  s.component<Image>("FadeImage").color.a = 0;
  winOf(s).tranparancy = 0.5f;  // a stop with the fade reset starts from clear whatever it held
  // Paused here so that the resume made by the stop is visible below.
  AudioSystem::of(s.app()).setPaused(true);
  const double reached = s.now();
  s.reach("Collider6");
  EXPECT_TRUE(s.component<RigidBody>("Model_Truck").isKinematic());
  EXPECT_TRUE(winOf(s).check2);
  EXPECT_TRUE(fade.activeSelf());
  EXPECT_FALSE(AudioSystem::of(s.app()).paused());

  FadeLog out;
  // The tenth step is due at 1.5 s. The extra 0.05 s leaves room for the waits being rounded up to
  // whole frames.
  out.run(s, 1.5 + 0.05, reached);
  ASSERT_EQ(out.steps.size(), 10u);
  for (std::size_t k = 0; k < out.steps.size(); ++k) {
    // Step k is due at 0.15 * (k + 1) s with alpha 0.1 * (k + 1): the first at 0.15 s with 0.1,
    // the last at 1.5 s with 1.
    EXPECT_NEAR(out.steps[k].first, 0.15 * static_cast<double>(k + 1), 2 * GameplayScene::kFrame)
        << "step " << k;
    EXPECT_NEAR(out.steps[k].second, 0.1f * static_cast<float>(k + 1), 1e-5) << "step " << k;
  }
  // Held black for a second before the cut-scene.
  s.seconds(0.9);
  // About 2.45 s after the stop, just short of the 2.5 s at which the set-up is due. The 0.2 s
  // below step over that moment.
  EXPECT_FALSE(s.object("CutsceneActor").activeSelf());
  GameObject& truck = s.object("Model_Truck");
  const Vec3 truckAt = truck.localPosition();
  EXPECT_LT(truckAt.y, 50);
  s.seconds(0.2);
  // The truck is lifted to height 100 and stays active, with x and z kept. A later stage brings it
  // back by setting its height again.
  EXPECT_NEAR(truck.localPosition().y, 100, 1e-4) << "out of view";
  EXPECT_NEAR(truck.localPosition().x, truckAt.x, 1e-4);
  EXPECT_NEAR(truck.localPosition().z, truckAt.z, 1e-4);
  EXPECT_FALSE(s.object("map").activeSelf());
  EXPECT_FALSE(isDrawn(s.object("PauseBtn")));
  for (const char* widget : {"DRV_Main", "SteeringControls", "ButtonControlsGroup", "ExtraControls"})
    EXPECT_TRUE(isCollapsed(s.object(widget))) << widget;
  EXPECT_FALSE(isCollapsed(s.object("AltControls"))) << "control set 1 keeps the fifth widget";
  // Level 6's row: chart 1 on, the first stop off, the actor not moved.
  EXPECT_TRUE(s.object("Chart1").activeSelf());
  EXPECT_FALSE(s.object("Chart0").activeSelf());
  EXPECT_FALSE(s.object("Stop0").activeSelf());
  EXPECT_TRUE(s.object("CutsceneActor").activeSelf());
  EXPECT_FALSE(s.object("Driver").activeSelf());
  EXPECT_TRUE(s.component<Animation>("CutsceneActor").isPlaying("Serve"));

  FadeLog in;
  const double inFrom = s.now();
  in.run(s, 1.5 + 0.05, inFrom);
  ASSERT_EQ(in.steps.size(), 10u);
  // Compared as at most zero, since ten float steps of 0.1 need not land exactly on it.
  EXPECT_LE(in.steps.back().second, 0.0f);
  // The first fade-in of the run resets both levels.
  EXPECT_TRUE(s.gm().FadeProcess);
  // These are the starting values for another round: the fade-out level begins clear at 0 and the
  // fade-in level begins black at 1.
  EXPECT_FLOAT_EQ(winOf(s).tranparancy, 0);
  EXPECT_FLOAT_EQ(winOf(s).tranparancy1, 1);
  s.seconds(0.15);
  EXPECT_FALSE(fade.activeSelf()) << "\"waiting\" 0.1 s after the fade-in";
  s.seconds(2.8);
  EXPECT_TRUE(s.requested(kComplete).empty());
  s.seconds(0.2);
  ASSERT_EQ(s.requested(kComplete).size(), 1u) << "3 s after \"waiting\"";
}

// The counterpart of the stop with a reset: Collider4 keeps the level it finds. From 1 the first
// step gives 1.1, which is already past black, so the fade ends after one step and not ten. The
// alpha is not clamped.
TEST(GameWinTest, AStopWithoutResetTurnsBlackAtOnceWhenAlreadyDark) {
  GameplayScene s(7);
  winOf(s).tranparancy = 1;
  const double reached = s.now();
  s.reach("Collider4");
  FadeLog out;
  out.run(s, 0.3, reached);
  ASSERT_EQ(out.steps.size(), 1u);
  EXPECT_NEAR(out.steps[0].second, 1.1f, 1e-5);
  // Together with the 0.3 s above this makes 1.2 s, just past the 0.15 s step plus the 1 s hold. A
  // full fade would not have shown the actor before 2.5 s.
  s.seconds(0.9);
  EXPECT_TRUE(s.object("CutsceneActor").activeSelf()) << "black on the first step, then the 1 s hold";
}

// Each row is picked by level and gm().count. The last two rows have no entry in the table: the
// truck is still lifted, but no chart, actor or driver changes.
TEST(GameWinTest, TheStopTableSetsTheCutSceneByLevelAndStage) {
  struct Case {
    int level, count;
    // `off` objects are deactivated and stay in the world, while `destroyed` ones must be gone
    // from it. `on` holds nothing but charts, which the chart count below relies on.
    std::vector<const char*> on, off, destroyed;
    // When false, the row leaves the actor where the scene put it, and position and yaw are
    // unused.
    bool placed;
    Vec3 position;
    float yaw;
    bool cutScene;
  };
  // Named after stops that several rows share: at4 serves level 4, level 7 stage 1 and level 8
  // stage 3.
  const Vec3 at2{-170.23f, -3.25f, 436.23f}, at3{223.7f, -3.25f, 301.1f}, at4{-72.97f, -3.25f, 304.14f},
      at5{-127.26f, -3.25f, 348.4f};
  const Case cases[] = {
      {1, 1, {"Chart0"}, {"Stop0"}, {}, false, {}, 0, true},
      {2, 1, {"Chart1"}, {"Stop1"}, {}, true, at2, 0, true},
      {3, 1, {"Chart2"}, {"Stop3"}, {"Stop2"}, true, at3, 270, true},
      {4, 1, {"Chart2"}, {"Stop6"}, {"Stop7"}, true, at4, 270, true},
      {5, 1, {"Chart0"}, {"Stop9"}, {"Stop8"}, true, at5, 180, true},
      {6, 1, {"Chart1"}, {"Stop0"}, {}, false, {}, 0, true},
      {7, 1, {"Chart2"}, {"Stop6"}, {"Stop7"}, true, at4, 270, true},
      {7, 2, {"Chart0"}, {"Stop1"}, {}, true, at2, 0, true},
      {8, 1, {"Chart0"}, {}, {"Stop0"}, false, {}, 0, true},
      {8, 2, {"Chart1"}, {"Stop3"}, {"Stop2"}, true, at3, 270, true},
      {8, 3, {"Chart0"}, {"Stop6"}, {"Stop7"}, true, at4, 270, true},
      {7, 3, {}, {}, {}, false, {}, 0, false},
      {9, 1, {}, {}, {}, false, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " stage " + std::to_string(c.count));
    GameplayScene s(c.level);
    s.gm().count = c.count;
    GameObject& actor = s.object("CutsceneActor");
    const Vec3 actorAt = actor.localPosition();
    // Invoked by name, so no collider has to be reached and the row depends on level and count
    // alone. The assert catches a renamed method, which would otherwise show up as a table
    // failure.
    ASSERT_TRUE(winOf(s).call("fadeOut"));
    // 1.5 s of fade and 1 s of black, plus 0.1 s for frame rounding.
    s.seconds(2.6);
    EXPECT_NEAR(s.object("Model_Truck").localPosition().y, 100, 1e-4) << "the set-up runs in every level";
    for (const char* name : c.on) EXPECT_TRUE(s.object(name).activeSelf()) << name;
    for (const char* name : c.off) EXPECT_FALSE(s.object(name).activeSelf()) << name;
    // The lookup includes inactive objects, so null means destroyed and not merely switched off.
    for (const char* name : c.destroyed) EXPECT_EQ(s.world().findIncludingInactive(name), nullptr) << name;
    int charts = 0;
    // Adds 1 per active chart. A stray chart beside the row's own would make the sum 2 where `on`
    // has one name.
    for (const char* chart : {"Chart0", "Chart1", "Chart2"}) charts += s.object(chart).activeSelf();
    EXPECT_EQ(charts, static_cast<int>(c.on.size())) << "no other chart";
    EXPECT_EQ(actor.activeSelf(), c.cutScene);
    EXPECT_EQ(s.object("Driver").activeSelf(), !c.cutScene);
    const Vec3 want = c.placed ? c.position : actorAt;
    EXPECT_NEAR(actor.localPosition().x, want.x, 1e-3);
    EXPECT_NEAR(actor.localPosition().y, want.y, 1e-3);
    EXPECT_NEAR(actor.localPosition().z, want.z, 1e-3);
    if (c.placed) {
      EXPECT_NEAR(actor.localEulerAngles().y, c.yaw, 1e-3);
    }
    EXPECT_EQ(s.component<Animation>("CutsceneActor").isPlaying("Serve"), c.cutScene);
  }
}

// The mirror of control set 1. There ButtonControlsGroup and ExtraControls collapse and
// AltControls stays, while here the first two stay and AltControls goes.
TEST(GameWinTest, OtherControlSetsHideTheFifthWidgetInTheCutScene) {
  GameplayScene s(6);
  s.gm().i = 2;
  s.reach("Collider6");
  s.seconds(2.6);
  EXPECT_TRUE(isCollapsed(s.object("DRV_Main")));
  EXPECT_TRUE(isCollapsed(s.object("SteeringControls")));
  EXPECT_FALSE(isCollapsed(s.object("ButtonControlsGroup")));
  EXPECT_FALSE(isCollapsed(s.object("ExtraControls")));
  EXPECT_TRUE(isCollapsed(s.object("AltControls")));
}

// Pins where each delivery level ends. Level 7 goes on to another stage after stage 1 and wins
// after stage 2, level 8 goes on twice and wins after stage 3, and level 6 wins even with count at
// 3. Levels 9 and 15 schedule nothing.
TEST(GameWinTest, WaitingSchedulesTheNextStageOrTheWinByLevel) {
  struct Case {
    int level, count;
    const char* pending;  // nullptr: nothing
  };
  const Case cases[] = {{1, 1, "wait"}, {6, 3, "wait"}, {7, 1, "per"},  {7, 2, "wait"},  {7, 3, nullptr},
                        {8, 1, "per"},  {8, 2, "per"},  {8, 3, "wait"}, {9, 1, nullptr}, {15, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " stage " + std::to_string(c.count));
    GameplayScene s(c.level);
    s.gm().count = c.count;
    GameWin& win = winOf(s);
    // Switched on by hand because no fade has run, so that hiding it can be seen.
    s.object("FadeImage").setActive(true);
    win.waiting();
    EXPECT_FALSE(s.object("FadeImage").activeSelf());
    // At most one of the two may be pending. The null test comes first because building a
    // std::string from a null pointer is undefined.
    for (const char* method : {"wait", "per"})
      EXPECT_EQ(win.isCallPending(method), c.pending && std::string(c.pending) == method) << method;
  }
}

// Each fade step waits 0.15 s of game time, which frames round up: the phases of a stop are
// checked a little after they are due.
TEST(GameWinTest, LevelSevenHandsStageOneOverToStageTwo) {
  GameplayScene s(7);
  // Both are switched off so that the hand-over to stage 2 is seen to switch them on.
  s.object("Stop1").setActive(false);
  s.object("Stop20").setActive(false);
  s.reach("Collider4");
  // Fade-out 1.5 s, hold 1 s, fade-in 1.5 s, "waiting" 0.1 s later.
  s.seconds(4.4);
  // The phases add up to 4.1 s, so the 4.4 s above leave 0.3 s for rounding. The stage count has
  // not moved yet, since it changes in the second blackout.
  EXPECT_FALSE(s.object("FadeImage").activeSelf());
  EXPECT_EQ(s.gm().count, 1);
  EXPECT_TRUE(s.object("Chart2").activeSelf());
  EXPECT_TRUE(s.object("CutsceneActor").activeSelf());
  EXPECT_FALSE(winOf(s).isCallPending("wait"));
  ASSERT_TRUE(winOf(s).isCallPending("per"));
  s.seconds(3.0);
  EXPECT_TRUE(s.object("FadeImage").activeSelf())
      << "\"per\" starts the second fade-out 3 s after \"waiting\"";
  EXPECT_EQ(s.gm().count, 1);
  // About 10.1 s after the stop. The second fade-out began near 7.1 s, so its black hold ended
  // near 9.6 s and the new stage is in place under the dark screen.
  s.seconds(2.7);  // black after 1.5 s, held 1 s
  EXPECT_EQ(s.gm().count, 2);
  // Back from height 100, so the truck is in view again when the screen clears.
  EXPECT_NEAR(s.object("Model_Truck").localPosition().y, -0.85f, 1e-4);
  EXPECT_FALSE(s.object("Level4").activeSelf());
  EXPECT_TRUE(s.object("Level2").activeSelf());
  EXPECT_TRUE(s.object("Driver").activeSelf());
  EXPECT_FALSE(s.object("CutsceneActor").activeSelf());
  // Chart0 belongs to the stop of stage 2, which has not been reached.
  EXPECT_FALSE(s.object("Chart0").activeSelf());
  EXPECT_TRUE(s.object("Stop1").activeSelf());
  EXPECT_TRUE(s.object("Stop20").activeSelf());
  EXPECT_FALSE(s.component<RigidBody>("PlayerCar").isKinematic());
  EXPECT_TRUE(s.object("FadeImage").activeSelf());
  s.seconds(1.7);
  EXPECT_FALSE(s.object("FadeImage").activeSelf()) << "driving resumes once the fade-in is clear";
  EXPECT_LE(fadeAlpha(s), 0.0f);
  // Longer than the 3 s that "wait" and "per" take, so a call left over from stage 1 would make a
  // request or advance the count here.
  s.seconds(5);
  EXPECT_TRUE(s.requests.empty()) << "a stage hand-over claims nothing";
  EXPECT_EQ(s.gm().count, 2);
}

TEST(GameWinTest, LevelEightRunsThreeStagesToTheWin) {
  GameplayScene s(8);
  s.reach("Collider1");
  // The same timeline as level 7: 4.4 s to the end of the first stop, 3 s until "per", and 2.7 s
  // for the second fade-out and hold. The count is then 2.
  s.seconds(4.4 + 3 + 2.7);
  EXPECT_EQ(s.gm().count, 2);
  EXPECT_TRUE(s.object("Level3").activeSelf());
  EXPECT_TRUE(s.object("Stop2").activeSelf());
  EXPECT_TRUE(s.object("Stop3").activeSelf());
  EXPECT_EQ(s.world().findIncludingInactive("Stop0"), nullptr) << "stage 1's row";
  s.seconds(1.7);
  // The next stop is entered after this fade-in has finished, so two fades never overlap in this
  // run.
  EXPECT_FALSE(s.object("FadeImage").activeSelf());
  s.reach("Collider4");
  s.seconds(2.7);
  EXPECT_EQ(s.world().findIncludingInactive("Stop2"), nullptr) << "stage 2's row";
  EXPECT_TRUE(s.object("Chart1").activeSelf());
  // The rest of stage 2: the fade-in, the 3 s before "per" and the next blackout, after which the
  // count is 3.
  s.seconds(1.7 + 3 + 2.7);
  EXPECT_EQ(s.gm().count, 3);
  EXPECT_FALSE(s.object("Level3").activeSelf());
  EXPECT_TRUE(s.object("Level4").activeSelf());
  EXPECT_TRUE(s.object("Stop6").activeSelf());
  s.seconds(1.7);
  s.reach("Collider8");
  s.seconds(2.7);
  EXPECT_EQ(s.world().findIncludingInactive("Stop7"), nullptr) << "stage 3's row";
  // Two hand-overs and three blackouts have passed without a request. The win must come from the
  // "wait" that follows the third stop.
  EXPECT_TRUE(s.requests.empty());
  s.seconds(1.7 + 3.2);
  ASSERT_EQ(s.requested(kComplete).size(), 1u);
  // Counts requests of every kind, so a time-over or a duplicate win from an earlier stage would
  // fail here.
  EXPECT_EQ(s.requests.size(), 1u);
  // The last stop ends the level without another hand-over, so the count stays at 3.
  EXPECT_EQ(s.gm().count, 3);
}

}  // namespace
}  // namespace mr
