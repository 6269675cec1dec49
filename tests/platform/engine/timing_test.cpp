// Delayed calls, timed sequences and time scale.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace mr {
namespace {

struct Caller : Component {
  int calls = 0;
  std::vector<double> at;
  void Tick() {
    ++calls;
    at.push_back(app().time().time());
  }
  static void describe(TypeBuilder<Caller>& b) { b.method("Tick", &Caller::Tick); }
};

// Game code that fails half a second into a sequence or a delayed call: through its `target`,
// which no scene set (a scene-authoring fault), or through a bug of its own.
struct Faulty : Component {
  ObjectRef target;
  bool bug = false;
  int reached = 0;
  // The two failures differ in kind: the empty handle throws MissingObject, which the engine logs,
  // while the logic_error has to reach whoever runs the frames. In both cases the caller's
  // ++reached is skipped.
  void fail() {
    if (bug) throw std::logic_error("index 3 past the end of the stages");
    target->setActive(false);
  }
  Sequence run() {
    co_await seconds(0.5);
    fail();
    ++reached;
  }
  void Fail() {
    fail();
    ++reached;
  }
  // Fail is listed because callLater finds it by name; run is started directly and needs no entry.
  static void describe(TypeBuilder<Faulty>& b) { b.method("Fail", &Faulty::Fail); }
};

struct TimingTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { r.add<Caller>("Caller"); }};
};

TEST_F(TimingTest, DelayedCallFiresOnceItsScaledTimeHasPassed) {
  auto& c = t.world().create("C").addComponent<Caller>();
  c.callLater("Tick", 1.0);
  // Checks both sides of the due time: nothing after 29 frames, fired by frame 31. The gap leaves
  // room for rounding.
  t.frames(29);
  EXPECT_EQ(c.calls, 0);
  t.frames(2);
  EXPECT_EQ(c.calls, 1);
  EXPECT_FALSE(c.isCallPending("Tick"));
}

// Two calls to the same method wait side by side. At scale 0 only the real-time one comes due,
// giving 1; the scaled one still has its full delay left and fires after the scale returns, giving
// 2.
TEST_F(TimingTest, TimeScaleZeroHoldsScaledCallsButNotRealOnes) {
  auto& c = t.world().create("C").addComponent<Caller>();
  c.callLater("Tick", 0.5);
  c.callLater("Tick", 0.5, /*realTime=*/true);
  t.app->time().setTimeScale(0);
  t.seconds(2);
  EXPECT_EQ(c.calls, 1);
  t.app->time().setTimeScale(1);
  t.seconds(1);
  EXPECT_EQ(c.calls, 2);
}

// Deactivating the object does not hold back a delayed call, but destroying it drops the call, and
// no pending entry is left.
TEST_F(TimingTest, CallsSurviveDeactivationAndEndWithTheObject) {
  GameObject& o = t.world().create("C");
  auto& c = o.addComponent<Caller>();
  c.callLater("Tick", 0.1);
  o.setActive(false);
  t.seconds(0.5);
  EXPECT_EQ(c.calls, 1);
  c.callLater("Tick", 0.1);
  t.world().destroy(o);
  t.seconds(0.5);  // would crash or count if the call outlived its object
  EXPECT_EQ(t.world().pendingCallCount(), 0u);
}

TEST_F(TimingTest, RepeatingCallsAndCancel) {
  auto& c = t.world().create("C").addComponent<Caller>();
  c.callRepeating("Tick", 0.5, 0.5);
  // Calls fall due at 0.5, 1.0, 1.5 and 2.0 seconds; the extra 0.05 keeps rounding from pushing
  // the fourth one out.
  t.seconds(2.05);
  EXPECT_EQ(c.calls, 4);
  c.cancelCalls("Tick");
  t.seconds(2);
  EXPECT_EQ(c.calls, 4);
}

TEST_F(TimingTest, UnknownMethodIsLoggedWithClassAndName) {
  auto& c = t.world().create("C").addComponent<Caller>();
  c.callLater("Nope", 0.1);
  t.frames(5);
  EXPECT_TRUE(t.logged(LogLevel::Error, "Caller has no method \"Nope\""));
}

// Leaves a mark after each kind of wait, so that the length of steps tells how far the sequence
// has come.
struct Sequencer : Component {
  std::vector<std::string> steps;
  Sequence run() {
    steps.push_back("begin");
    co_await seconds(1);
    steps.push_back("after 1s");
    co_await realSeconds(1);
    steps.push_back("after real 1s");
    co_await nextFrame();
    steps.push_back("next frame");
  }
};

TEST_F(TimingTest, SequenceWaitsInScaledAndRealTime) {
  auto& s = t.world().create("S").addComponent<Sequencer>();
  s.startSequence(s.run());
  EXPECT_EQ(s.steps, (std::vector<std::string>{"begin"}));  // runs at once up to its first wait
  t.app->time().setTimeScale(0);
  t.seconds(3);
  EXPECT_EQ(s.steps.size(), 1u);
  t.app->time().setTimeScale(1);
  t.seconds(1.05);
  ASSERT_EQ(s.steps.size(), 2u);
  t.app->time().setTimeScale(0);  // real seconds go on at scale 0
  t.frames(29);
  ASSERT_EQ(s.steps.size(), 2u);
  // Stops at the very frame in which the real-time wait ends. Running on regardless could also
  // take the next-frame step and hide whether the two fell in one frame.
  for (int i = 0; i < 2 && s.steps.size() < 3; ++i) t.frames(1);
  ASSERT_EQ(s.steps.size(), 3u);  // not the next-frame step in the same frame
  t.frames(1);
  EXPECT_EQ(s.steps.back(), "next frame");
  EXPECT_EQ(t.world().runningSequenceCount(), 0u);
}

// Deactivation ends a sequence rather than pausing it: switching the object straight back on does
// not resume it, even with no frame in between.
TEST_F(TimingTest, DeactivationStopsSequences) {
  GameObject& o = t.world().create("S");
  auto& s = o.addComponent<Sequencer>();
  s.startSequence(s.run());
  o.setActive(false);
  o.setActive(true);
  t.seconds(3);
  EXPECT_EQ(s.steps, (std::vector<std::string>{"begin"}));
  EXPECT_EQ(t.world().runningSequenceCount(), 0u);
}

// The body runs on to its next co_await after stopping itself, so after reaches 1 but not 2. The
// sequence must therefore not be freed inside setActive, while its own code is still running.
struct SelfStopper : Component {
  int after = 0;
  Sequence run() {
    co_await nextFrame();
    object().setActive(false);  // stops this very sequence while it runs
    ++after;
    co_await nextFrame();
    ++after;
  }
};

TEST_F(TimingTest, SequenceThatDeactivatesItsOwnObjectEndsCleanly) {
  auto& s = t.world().create("S").addComponent<SelfStopper>();
  s.startSequence(s.run());
  t.frames(4);
  EXPECT_EQ(s.after, 1);
  EXPECT_EQ(t.world().runningSequenceCount(), 0u);
}

enum class FaultyWay { Sequence, DelayedCall };
// Either way the failure comes half a second in. With bug false the target is left empty, and that
// is what fails.
Faulty& startFaulty(test::TestApp& t, FaultyWay way, bool bug) {
  auto& f = t.world().create("F").addComponent<Faulty>();
  f.bug = bug;
  if (way == FaultyWay::Sequence)
    f.startSequence(f.run());
  else
    f.callLater("Fail", 0.5);
  return f;
}

TEST_F(TimingTest, MissingObjectInSequenceOrDelayedCallIsLoggedAndTheGameGoesOn) {
  const struct {
    FaultyWay way;
    const char* logged;
  } cases[] = {
      {FaultyWay::Sequence, "Faulty sequence: "},
      {FaultyWay::DelayedCall, "Faulty.Fail on \"F\": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    test::TestApp local{[](TypeRegistry& r) {
      r.add<Caller>("Caller");
      r.add<Faulty>("Faulty");
    }};
    auto& ticker = local.world().create("T").addComponent<Caller>();
    // A healthy component beside the faulty one: a tick every 0.25 seconds over 2 seconds makes 8,
    // give or take one at the frame edges. Lost frames would lower the count.
    ticker.callRepeating("Tick", 0.25, 0.25);
    Faulty& f = startFaulty(local, c.way, false);
    local.seconds(2);
    EXPECT_EQ(f.reached, 0);  // the rest of the step is skipped
    EXPECT_TRUE(local.logged(LogLevel::Error, c.logged));
    EXPECT_EQ(local.world().runningSequenceCount(), 0u);
    EXPECT_NEAR(ticker.calls, 8, 1);  // and every frame after it ran in full
  }
}

TEST_F(TimingTest, BugInSequenceOrDelayedCallIsNotTurnedIntoALogLine) {
  for (FaultyWay way : {FaultyWay::Sequence, FaultyWay::DelayedCall}) {
    SCOPED_TRACE(way == FaultyWay::Sequence ? "sequence" : "delayed call");
    test::TestApp local{[](TypeRegistry& r) { r.add<Faulty>("Faulty"); }};
    Faulty& f = startFaulty(local, way, true);
    // The exception passes through the frame loop to the caller, unlike a missing object.
    EXPECT_THROW(local.seconds(1), std::logic_error);
    EXPECT_EQ(f.reached, 0);
    EXPECT_FALSE(local.logged(LogLevel::Error, "index 3"));
    // The failed step is over: it is not run again on the next frames.
    EXPECT_EQ(local.world().runningSequenceCount(), 0u);
    // The sequence count says nothing about a delayed call, so this second run is what shows that
    // a failed call is no longer pending.
    EXPECT_NO_THROW(local.seconds(1));
  }
}

TEST_F(TimingTest, PhysicsStepsFollowScaledTime) {
  struct Stepper : Component {
    int steps = 0;
    void physicsStep() override { ++steps; }
  };
  auto& s = t.world().create("P").addComponent<Stepper>();
  // Steps of 0.02 seconds make 50 in one scaled second, with one to spare for the remainder
  // carried between frames. At scale 0 no scaled time builds up, so there is no step at all.
  t.app->time().setPhysicsStepLength(0.02);
  t.frames(1);  // start happens after the first frame's physics
  s.steps = 0;
  t.seconds(1);
  EXPECT_NEAR(s.steps, 50, 1);
  t.app->time().setTimeScale(0);
  s.steps = 0;
  t.seconds(1);
  EXPECT_EQ(s.steps, 0);
}

}  // namespace
}  // namespace mr
