// Tweens: per-axis changes, the rotate-to wrap, time and speed, loops, delay, completion by name,
// identical and replacing requests, pause, resume, duration changes, time, activation and destroy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/tween/tween.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Records completion calls.
struct Recorder : Component {
  std::vector<double> doneAt;
  int other = 0;
  void Done() { doneAt.push_back(app().time().time()); }
  void Other() { ++other; }
  static void describe(TypeBuilder<Recorder>& t) {
    t.method("Done", &Recorder::Done).method("Other", &Recorder::Other);
  }
};

// A second component with a "Done" of its own: a completion reaches every component that has it.
struct OtherRecorder : Component {
  int done = 0;
  void Done() { ++done; }
  static void describe(TypeBuilder<OtherRecorder>& t) { t.method("Done", &OtherRecorder::Done); }
};

// A completion declared by a base class and registered by the class built on it.
struct Ending : Component {
  int ended = 0;
  void Ended() { ++ended; }
  void NotByName() { ++ended; }  // a method of the class that is not registered to be called by name
};
struct Ender : Ending {
  static void describe(TypeBuilder<Ender>& t) { t.method("Ended", &Ending::Ended); }
};

// Two tweens that call each other, as the scenery's swinging pairs do: startMoving goes up after a
// delay, its completion calls moveDown, whose completion calls startMoving again.
struct Swing : Component {
  TweenKind kind = TweenKind::Move;
  Axes axis = Axes::Y;
  float up = 0, down = 0, speed = 1;
  double upDelay = 0;
  void start() override { startMoving(); }
  void startMoving() { go(up, upDelay, &Swing::moveDown); }
  void moveDown() { go(down, 0, &Swing::startMoving); }
  void go(float v, double delay, void (Swing::*next)()) {
    Tweens::of(app())
        .tween(object(), kind, TweenMode::To, axis, Vec3{v, v, v})
        .speed(speed)
        .delay(delay)
        .easing("linear")
        .local()
        .onComplete(next, object())
        .start();
  }
  static void describe(TypeBuilder<Swing>& t) {
    t.method("startMoving", &Swing::startMoving).method("moveDown", &Swing::moveDown);
  }
};

// Asks for the same ping-pong every frame, as the guide arrows do.
struct EveryFrame : Component {
  float target = 99;
  void update() override {
    Tweens::of(app())
        .moveTo(object(), Axes::Z, target)
        .time(1)
        .loop(LoopType::PingPong)
        .easing("linear")
        .local()
        .start();
  }
};

// Two zero-length tweens that start each other from their completions.
struct Chain : Component {
  int steps = 0;
  void Ping() { next(1); }
  void Pong() { next(0); }
  void next(float x) {
    ++steps;
    Tweens::of(app())
        .moveTo(object(), Axes::X, x)
        .time(0)
        .onComplete(x > 0 ? &Chain::Pong : &Chain::Ping)
        .start();
  }
  static void describe(TypeBuilder<Chain>& t) { t.method("Ping", &Chain::Ping).method("Pong", &Chain::Pong); }
};

// Destroys its own object at once when a tween of it completes.
struct SelfDestroyer : Component {
  void Gone() { world().destroyNow(object()); }
  static void describe(TypeBuilder<SelfDestroyer>& t) { t.method("Gone", &SelfDestroyer::Gone); }
};

// Tweens its own object as it goes: the request comes after the world has reported the destroy.
struct LastWish : Component {
  void onDestroy() override { Tweens::of(app()).moveTo(object(), Axes::X, 5).time(1).start(); }
};

// Frames of 1/64 s: binary fractions add up exactly, so "after 0.5 s" means exactly that.
constexpr double kDt = 1.0 / 64;

struct TweenTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) {
    r.add<Recorder>("Recorder");
    r.add<OtherRecorder>("OtherRecorder");
    r.add<Swing>("Swing");
    r.add<EveryFrame>("EveryFrame");
    r.add<Chain>("Chain");
    r.add<SelfDestroyer>("SelfDestroyer");
    r.add<Ender>("Ender");
  }};
  Tweens& tweens() { return Tweens::of(*t.app); }
  void run(double seconds) { t.frames(static_cast<int>(std::lround(seconds / kDt)), kDt); }
  GameObject& make(const char* name, Vec3 position = {}, GameObject* parent = nullptr) {
    GameObject& o = t.world().create(name, parent);
    o.setLocalPosition(position);
    return o;
  }
  // Degrees between the object's local rotation and the one of these Euler angles.
  static float off(const GameObject& o, Vec3 euler) {
    return angleBetween(o.localRotation(), Quat::euler(euler));
  }
};

// ---------------------------------------------------------------- defaults and easing

TEST_F(TweenTest, ARequestLeftAloneTakesTheDefaults) {
  TweenRequest r;
  EXPECT_EQ(r.time, 1.0);
  EXPECT_FALSE(r.speed.has_value());
  EXPECT_EQ(r.delay, 0.0);
  EXPECT_EQ(r.loop, LoopType::None);
  EXPECT_EQ(r.space, Space::World);
  EXPECT_EQ(r.easing, "easeOutExpo");

  // In motion: one second of ease-out exponential in world space.
  GameObject& parent = make("Parent", {5, 1, 0});
  GameObject& o = make("O", {0, 0, 0}, &parent);
  TweenHandle h = tweens().moveTo(o, Axes::X, 10).start();
  EXPECT_DOUBLE_EQ(h.duration(), 1.0);
  run(0.5);
  EXPECT_NEAR(o.position().x, 5 + 5 * 0.96875, 1e-4);  // from world x 5 to 10
  run(0.5);
  EXPECT_FALSE(h);
  EXPECT_NEAR(o.position().x, 10, 1e-5);
  EXPECT_NEAR(o.localPosition().x, 5, 1e-5);
  EXPECT_NEAR(o.position().y, 1, 1e-6);
}

TEST_F(TweenTest, TheNamedEasingShapesTheMotionAndAnUnknownNameIsLinearWithAnError) {
  GameObject& a = make("A");
  GameObject& b = make("B");
  tweens().moveTo(a, Axes::X, 8).time(1).easing("easeInCubic").start();
  // A name from data (a scene file, a script) is only checked when the tween starts.
  TweenRequest misspelt = tweens().moveTo(b, Axes::X, 8).time(1).request();
  misspelt.easing = "easeInCubicc";
  tweens().start(misspelt);
  EXPECT_TRUE(t.logged(LogLevel::Error, "unknown easing \"easeInCubicc\", using linear"));
  run(0.5);
  EXPECT_NEAR(a.position().x, 1.0, 1e-4);  // 8 * 0.5^3
  EXPECT_NEAR(b.position().x, 4.0, 1e-4);
}

// ---------------------------------------------------------------- rule 1: one axis only

TEST_F(TweenTest, AMoveOfOneAxisLeavesTheOthersToWhateverElseSetsThem) {
  GameObject& o = make("O", {1, 2, 3});
  tweens().moveTo(o, Axes::Y, 12).time(1).easing("linear").local().start();
  run(0.25);
  o.setLocalPosition({7, o.localPosition().y, 9});  // other code moves x and z meanwhile
  run(0.25);
  EXPECT_NEAR(o.localPosition().y, 7, 1e-4);
  EXPECT_EQ(o.localPosition().x, 7);
  EXPECT_EQ(o.localPosition().z, 9);
  run(0.5);
  EXPECT_NEAR(o.localPosition().y, 12, 1e-5);
  EXPECT_EQ(o.localPosition().x, 7);
}

TEST_F(TweenTest, ARotationOfOneAxisKeepsTheOtherAnglesEvenPastNinetyDegrees) {
  // The engine reports an x beyond 90 as (180 - x, y + 180, z + 180); the spin must not take
  // those re-read angles for its own.
  GameObject& o = make("O");
  o.setLocalEulerAngles({0, 30, 10});
  tweens().rotateTo(o, Axes::X, 1080).speed(360).easing("linear").loop(LoopType::Loop).local().start();
  struct Sample {
    double at;
    float x;
  } samples[] = {{0.25, 90}, {0.5, 180}, {0.75, 270}, {1.0, 360}, {2.375, 135}};  // 2 s a cycle
  double now = 0;
  for (const Sample& s : samples) {
    run(s.at - now);
    now = s.at;
    EXPECT_LT(off(o, {s.x, 30, 10}), 0.05f) << "at " << s.at;
  }
}

TEST_F(TweenTest, AnotherAxisTurnedByOtherCodeDuringARotationIsKept) {
  GameObject& o = make("O");
  tweens().rotateTo(o, Axes::X, 180).time(1).easing("linear").local().start();
  run(0.625);  // x = 112.5, reported as (67.5, 180, 180)
  o.setLocalEulerAngles({112.5f, 50, 0});
  run(0.125);
  EXPECT_LT(off(o, {135, 50, 0}), 0.05f);
}

TEST_F(TweenTest, AWorldRotationDrivesTheWorldAngle) {
  GameObject& parent = make("Parent");
  parent.setLocalEulerAngles({0, 90, 0});
  GameObject& o = make("O", {}, &parent);
  tweens().rotateTo(o, Axes::Y, 180).time(1).easing("linear").start();
  run(1);
  EXPECT_LT(angleBetween(o.rotation(), Quat::euler({0, 180, 0})), 0.05f);
  EXPECT_LT(off(o, {0, 90, 0}), 0.05f);
}

// ---------------------------------------------------------------- rule 2: rotate-to wrap

TEST_F(TweenTest, RotateToTravelsTheWrappedDifferenceFromTheReportedAngle) {
  struct Case {
    float from;  // set as this local x; the engine reports it within 0..360
    float target;
    double travel;
  } cases[] = {
      {0, -1080, -720},    {0, 1080, 720},   {0, -20, -20},   {-20, -70, -50},  // 340 -> 290
      {-70, -20, 50},      {-90, -103, -13}, {90, -161, 109},                   // 270 -> 257; 90 -> 199
      {0, 108000, 107640}, {10, 200, -170},  {0, 180, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.target);
    GameObject& o = make("O");
    o.setLocalEulerAngles({c.from, 0, 0});
    // With a speed of |travel| / 2 the tween lasts 2 s exactly when it travels that far.
    TweenHandle h = tweens()
                        .rotateTo(o, Axes::X, c.target)
                        .speed(std::abs(c.travel) / 2)
                        .easing("linear")
                        .local()
                        .start();
    run(kDt);
    EXPECT_NEAR(h.duration(), 2.0, 1e-9);
    run(1 - kDt);  // half way: the sign of the travel shows
    EXPECT_LT(off(o, {static_cast<float>(c.from + c.travel / 2), 0, 0}), 0.05f);
    run(1);
    EXPECT_LT(off(o, {static_cast<float>(c.from + c.travel), 0, 0}), 0.05f);
    EXPECT_FALSE(h);
    t.world().destroyNow(o);
  }
}

TEST_F(TweenTest, TheGarbageLidsTurnTheShortWay) {
  GameObject& lid1 = make("dhakan1");
  GameObject& lid2 = make("dhakan2");
  lid1.setLocalEulerAngles({-90, 0, 0});
  lid2.setLocalEulerAngles({90, 0, 0});
  tweens().rotateTo(lid1, Axes::X, -103).time(5).delay(0.1).easing("linear").local().start();
  tweens().rotateTo(lid2, Axes::X, -161).time(6).delay(0.1).easing("linear").local().start();
  run(0.1 + 2.5);  // to the nearest frame: within 0.2 degrees
  EXPECT_LT(off(lid1, {270 - 6.5f, 0, 0}), 0.2f);
  EXPECT_LT(off(lid2, {90 + 109 * 2.5f / 6, 0, 0}), 0.2f);
  run(4);
  EXPECT_LT(off(lid1, {257, 0, 0}), 0.05f);
  EXPECT_LT(off(lid2, {199, 0, 0}), 0.05f);
}

TEST_F(TweenTest, RotateByAndAddTurnByTheValueWithoutWrapping) {
  GameObject& a = make("A");
  GameObject& b = make("B");
  tweens().rotateBy(a, Axes::Z, -540).time(1).easing("linear").local().start();
  tweens().rotateAdd(b, Axes::Z, 300).time(1).easing("linear").local().start();
  run(0.5);
  EXPECT_LT(off(a, {0, 0, -270}), 0.05f);
  EXPECT_LT(off(b, {0, 0, 150}), 0.05f);
  run(0.5);
  EXPECT_LT(off(a, {0, 0, 180}), 0.05f);
  EXPECT_LT(off(b, {0, 0, 300}), 0.05f);
}

// ---------------------------------------------------------------- rule 3: time or speed

TEST_F(TweenTest, ASpeedGivesTheDurationFromTheDistanceAndATimeIsTaken) {
  GameObject& a = make("A", {0, 9.12f, 0});
  GameObject& b = make("B", {1, 1, 1});
  GameObject& c = make("C");
  TweenHandle ha = tweens().moveTo(a, Axes::Y, 12.75f).speed(2).local().start();
  TweenHandle hb = tweens().moveTo(b, Vec3{4, 5, 1}).speed(2.5).start();  // distance 5
  TweenHandle hc = tweens().moveTo(c, Axes::X, 100).time(3).start();
  EXPECT_EQ(ha.duration(), 0.0);  // not known before it starts
  run(kDt);
  EXPECT_NEAR(ha.duration(), 3.63 / 2, 1e-5);
  EXPECT_NEAR(hb.duration(), 2.0, 1e-6);
  EXPECT_NEAR(hc.duration(), 3.0, 1e-12);
}

// ---------------------------------------------------------------- rule 4: loop types

TEST_F(TweenTest, LoopRestartsFromTheStartAndPingPongRunsBackAndForth) {
  GameObject& loop = make("Loop");
  GameObject& ping = make("Ping");
  GameObject& once = make("Once");
  tweens().moveTo(loop, Axes::Z, 10).time(1).easing("linear").loop(LoopType::Loop).start();
  tweens().moveTo(ping, Axes::Z, 10).time(1).easing("linear").loop(LoopType::PingPong).start();
  tweens().moveTo(once, Axes::Z, 10).time(1).easing("linear").start();
  struct Sample {
    double at, loop, ping;
  } samples[] = {{0.5, 5, 5},      {1.25, 2.5, 7.5}, {1.75, 7.5, 2.5},
                 {2.25, 2.5, 2.5}, {3.5, 5, 5},      {40.25, 2.5, 2.5}};
  double now = 0;
  for (const Sample& s : samples) {
    run(s.at - now);
    now = s.at;
    EXPECT_NEAR(loop.position().z, s.loop, 1e-3) << "at " << s.at;
    EXPECT_NEAR(ping.position().z, s.ping, 1e-3) << "at " << s.at;
  }
  EXPECT_EQ(once.position().z, 10);
  EXPECT_EQ(tweens().count(), 2u);
}

TEST_F(TweenTest, AnEndlessSpinFromZeroIsSeamless) {
  GameObject& o = make("LoopRotate");
  tweens().rotateTo(o, Axes::Z, -1080).speed(250).loop(LoopType::Loop).easing("linear").local().start();
  // -720 degrees at 250 per second: 2.88 s a cycle; across the restart the angle keeps turning.
  run(2.875);
  EXPECT_LT(off(o, {0, 0, static_cast<float>(-250 * 2.875)}), 0.05f);
  run(0.0625);
  EXPECT_LT(off(o, {0, 0, static_cast<float>(-250 * 2.9375)}), 0.05f);
}

// ---------------------------------------------------------------- rule 5: delay

TEST_F(TweenTest, ADelayHoldsTheTweenBackAndItStartsFromWhereTheObjectIsThen) {
  GameObject& o = make("O");
  TweenHandle h = tweens().moveTo(o, Axes::X, 10).time(1).delay(2).easing("linear").start();
  run(1);
  EXPECT_EQ(o.position().x, 0);
  EXPECT_EQ(h.progress(), 0);
  o.setPosition({6, 0, 0});
  run(1.5);
  EXPECT_NEAR(o.position().x, 8, 1e-4);  // half way from 6 to 10
  run(0.5);
  EXPECT_NEAR(o.position().x, 10, 1e-5);
  EXPECT_FALSE(h);
}

// ---------------------------------------------------------------- rule 6: completion by name

TEST_F(TweenTest, CompletionCallsTheMethodByNameOnTheTargetsComponents) {
  GameObject& o = make("O");
  GameObject& controller = make("Controller");
  auto& rec = controller.addComponent<Recorder>();
  auto& also = controller.addComponent<OtherRecorder>();
  tweens().moveTo(o, Axes::X, 1).time(1).onComplete(&Recorder::Done, controller).start();
  run(1 - kDt);
  EXPECT_TRUE(rec.doneAt.empty());
  run(kDt);
  ASSERT_EQ(rec.doneAt.size(), 1u);
  EXPECT_DOUBLE_EQ(rec.doneAt[0], 1.0);
  EXPECT_EQ(also.done, 1);
  run(2);
  EXPECT_EQ(rec.doneAt.size(), 1u);
}

TEST_F(TweenTest, WithoutATargetTheTweenedObjectIsCalled) {
  GameObject& o = make("O");
  auto& rec = o.addComponent<Recorder>();
  tweens().scaleTo(o, Vec3{2, 2, 2}).time(0.5).onComplete(&Recorder::Other).start();
  run(0.5);
  EXPECT_EQ(rec.other, 1);
}

TEST_F(TweenTest, ACompletionNamedAsTheBaseClassOrTheDerivedClassMemberIsCalledByItsName) {
  GameObject& o = make("O");
  auto& ender = o.addComponent<Ender>();
  tweens().moveTo(o, Axes::X, 1).time(0.25).onComplete(&Ending::Ended).start();
  tweens()
      .rotateTo(o, Axes::Y, 10)
      .time(0.25)
      .onComplete(static_cast<void (Ender::*)()>(&Ender::Ended))
      .start();
  run(0.5);
  EXPECT_EQ(ender.ended, 2);
  EXPECT_FALSE(t.logged(LogLevel::Error, "tween"));
}

TEST_F(TweenTest, ACompletionNotRegisteredByNameIsLoggedAtTheRequestAndTheTweenRunsWithoutIt) {
  GameObject& o = make("Lift");
  auto& ender = o.addComponent<Ender>();
  const struct {
    MethodKey method;
    const char* logged;
  } cases[] = {
      {&Ending::NotByName, "a method of an unregistered class"},
      {static_cast<void (Ender::*)()>(&Ender::NotByName), "a method of Ender"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    t.app->log().clear();
    o.setLocalPosition({});
    TweenHandle h = tweens().moveTo(o, Axes::X, 1).time(0.25).onComplete(c.method).start();
    EXPECT_TRUE(h);
    EXPECT_TRUE(t.logged(LogLevel::Error, std::string("tween of \"Lift\": its completion, ") + c.logged +
                                              ", is not registered to be called by name"));
    run(0.5);
    EXPECT_NEAR(o.position().x, 1, 1e-5);
    EXPECT_EQ(ender.ended, 0);
  }
}

TEST_F(TweenTest, AnUnknownMethodOrAVanishedTargetIsLoggedAndTheTweenStillEnds) {
  GameObject& o = make("O");
  o.addComponent<Recorder>();
  GameObject& gone = make("Gone");
  TweenRequest unknown;  // as a scene file would ask, by a name
  unknown.object = o.ref();
  unknown.axes = Axes::X;
  unknown.value = {1, 1, 1};
  unknown.time = 0.25;
  unknown.onComplete = "Nope";
  TweenHandle a = tweens().start(unknown);
  TweenHandle b = tweens().rotateTo(o, Axes::Y, 10).time(0.25).onComplete(&Recorder::Done, gone).start();
  t.world().destroy(gone);
  run(0.5);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(t.logged(LogLevel::Error, "no component of \"O\" has a method \"Nope\" to call by name"));
  EXPECT_TRUE(t.logged(LogLevel::Warning, "the object to call \"Done\" on is gone"));
  EXPECT_NEAR(o.position().x, 1, 1e-5);
}

TEST_F(TweenTest, ALoopingTweenCallsItsCompletionEachTimeARunEnds) {
  GameObject& o = make("O");
  auto& rec = o.addComponent<Recorder>();
  tweens().moveTo(o, Axes::X, 1).time(1).loop(LoopType::PingPong).onComplete(&Recorder::Done).start();
  run(2.5);
  EXPECT_EQ(rec.doneAt.size(), 2u);
}

TEST_F(TweenTest, AZeroLengthTweenCompletesInTheFrameItIsAskedForEvenWhileInactive) {
  // The pause dialog: tweened while still inactive, shown in the same frame; its completion freezes time.
  GameObject& dialog = make("PauseDialog", {20, 0, 0});
  dialog.setActive(false);
  GameObject& controller = make("GamePlay");
  auto& rec = controller.addComponent<Recorder>();
  run(kDt);
  tweens()
      .moveTo(dialog, Axes::X, 0)
      .time(0)
      .easing("easeInCubic")
      .local()
      .onComplete(&Recorder::Done, controller)
      .start();
  run(1);
  EXPECT_TRUE(rec.doneAt.empty());  // held while the dialog is inactive
  EXPECT_EQ(dialog.localPosition().x, 20);
  dialog.setActive(true);
  t.app->frame(0);  // a frame of no time at all is enough
  ASSERT_EQ(rec.doneAt.size(), 1u);
  EXPECT_EQ(dialog.localPosition().x, 0);
}

TEST_F(TweenTest, ZeroLengthTweensStartedByCompletionsAdvanceOneStepAFrame) {
  GameObject& o = make("O");
  auto& chain = o.addComponent<Chain>();
  chain.Ping();
  t.frames(5, kDt);
  EXPECT_EQ(chain.steps, 6);  // the first by hand, then one a frame
  EXPECT_EQ(tweens().count(), 1u);
}

// ---------------------------------------------------------------- rule 7: identical and different requests

TEST_F(TweenTest, AnIdenticalRequestEveryFrameStartsTheTweenOnce) {
  // The level-2 guide arrow: between its start z and 99, once a second each way.
  GameObject& arrow = make("arrow2");
  arrow.addComponent<EveryFrame>();
  t.frames(1, kDt);  // the first request, counted from this frame on
  TweenHandle h = tweens().running(arrow, TweenKind::Move);
  ASSERT_TRUE(h);
  double expected[] = {49.5, 99, 49.5, 0, 49.5, 99};
  for (double z : expected) {
    run(0.5);
    EXPECT_NEAR(arrow.localPosition().z, z, 1e-3);
  }
  EXPECT_TRUE(h);  // still the first one
  EXPECT_EQ(tweens().count(), 1u);
}

TEST_F(TweenTest, TheSameRequestMadeAgainGivesTheRunningTweenAndKeepsItsTiming) {
  GameObject& dialog = make("TimeOverDialog", {-20, 0, 0});
  auto& rec = dialog.addComponent<Recorder>();
  auto slide = [&] {
    return tweens()
        .moveTo(dialog, Axes::X, 0)
        .time(1)
        .easing("easeInCubic")
        .local()
        .onComplete(&Recorder::Done)
        .start();
  };
  TweenHandle first = slide();
  for (int i = 0; i < 32; ++i) {
    run(kDt);
    TweenHandle again = slide();
    EXPECT_TRUE(again);
  }
  run(0.5);
  ASSERT_EQ(rec.doneAt.size(), 1u);
  EXPECT_DOUBLE_EQ(rec.doneAt[0], 1.0);  // one second after the first call
  EXPECT_FALSE(first);
}

TEST_F(TweenTest, ADifferentRequestReplacesTheRunningTweenOfThatKindOnly) {
  GameObject& o = make("O");
  auto& rec = o.addComponent<Recorder>();
  TweenHandle move =
      tweens().moveTo(o, Axes::X, 10).time(1).easing("linear").onComplete(&Recorder::Done).start();
  TweenHandle turn = tweens().rotateTo(o, Axes::Y, 90).time(1).easing("linear").start();
  run(0.5);
  TweenHandle other =
      tweens().moveTo(o, Axes::X, 10).time(2).easing("linear").start();  // only the time differs
  EXPECT_FALSE(move);
  EXPECT_TRUE(turn);
  EXPECT_TRUE(other);
  EXPECT_EQ(tweens().count(), 2u);
  run(1);  // from x 5 to 10 over 2 s
  EXPECT_NEAR(o.position().x, 7.5, 1e-4);
  EXPECT_FALSE(turn);
  run(1);
  EXPECT_NEAR(o.position().x, 10, 1e-5);
  EXPECT_TRUE(rec.doneAt.empty());  // the replaced tween never completes
}

TEST_F(TweenTest, EveryParameterCountsInTheComparison) {
  GameObject& o = make("O");
  GameObject& x = make("X");
  TweenRequest base;
  base.object = o.ref();
  base.axes = Axes::X;
  base.value = {3, 0, 0};
  std::vector<std::pair<const char*, TweenRequest>> variants;
  auto vary = [&](const char* what, auto change) {
    TweenRequest r = base;
    change(r);
    variants.emplace_back(what, r);
  };
  vary("mode", [](TweenRequest& r) { r.mode = TweenMode::By; });
  vary("axes", [](TweenRequest& r) { r.axes = Axes::XY; });
  vary("value", [](TweenRequest& r) { r.value.x = 4; });
  vary("time", [](TweenRequest& r) { r.time = 2; });
  vary("speed", [](TweenRequest& r) { r.speed = 1; });
  vary("delay", [](TweenRequest& r) { r.delay = 0.5; });
  vary("easing", [](TweenRequest& r) { r.easing = "linear"; });
  vary("loop", [](TweenRequest& r) { r.loop = LoopType::Loop; });
  vary("space", [](TweenRequest& r) { r.space = Space::Local; });
  vary("method", [](TweenRequest& r) { r.onComplete = "Done"; });
  vary("target", [&](TweenRequest& r) {
    r.onComplete = "Done";
    r.onCompleteTarget = x.ref();
  });
  vary("real time", [](TweenRequest& r) { r.realTime = true; });
  for (auto& [what, variant] : variants) {
    SCOPED_TRACE(what);
    TweenHandle a = tweens().start(base);
    EXPECT_TRUE(tweens().start(base));
    EXPECT_TRUE(a);  // the same request keeps it
    TweenHandle b = tweens().start(variant);
    EXPECT_FALSE(a);  // a different one replaces it
    EXPECT_TRUE(b);
  }
  // A completion method without a target means the tweened object: the same request as naming it.
  TweenRequest implicit = base;
  implicit.onComplete = "Done";
  TweenRequest named = implicit;
  named.onCompleteTarget = o.ref();
  TweenHandle a = tweens().start(implicit);
  tweens().start(named);
  EXPECT_TRUE(a);
}

// ---------------------------------------------------------------- rule 8: pause, resume, duration

TEST_F(TweenTest, PauseAndResumeActOnAllTweensOfTheObjectDelayIncluded) {
  GameObject& o = make("O");
  GameObject& bystander = make("B");
  tweens().moveTo(o, Axes::X, 10).time(1).easing("linear").start();
  tweens().scaleTo(o, Vec3{3, 3, 3}).time(1).delay(0.5).easing("linear").start();
  tweens().moveTo(bystander, Axes::X, 10).time(1).easing("linear").start();
  run(0.25);
  tweens().pause(o);
  EXPECT_TRUE(tweens().running(o, TweenKind::Move).paused());
  TweenHandle again = tweens().moveTo(o, Axes::X, 10).time(1).easing("linear").start();
  EXPECT_TRUE(again.paused());  // the same request leaves the paused tween as it is
  run(5);
  EXPECT_NEAR(o.position().x, 2.5, 1e-4);
  EXPECT_EQ(o.localScale().x, 1);
  EXPECT_NEAR(bystander.position().x, 10, 1e-5);
  tweens().resume(o);
  run(0.5);
  EXPECT_NEAR(o.position().x, 7.5, 1e-4);
  EXPECT_NEAR(o.localScale().x, 1.5, 1e-4);  // its delay ran out a quarter of a second ago
}

TEST_F(TweenTest, ChangingTheDurationKeepsThePositionAndPacesTheRest) {
  // The bicycle crank: a very long spin whose pace is set by its duration.
  GameObject& crank = make("Crank");
  TweenHandle spin = tweens()
                         .rotateTo(crank, Axes::X, 108000)
                         .speed(200)
                         .loop(LoopType::Loop)
                         .easing("linear")
                         .local()
                         .start();
  run(10);
  EXPECT_NEAR(spin.duration(), 538.2, 1e-6);
  const double before = spin.progress();
  EXPECT_NEAR(before, 10 / 538.2, 1e-9);
  spin.setDuration(225);
  EXPECT_DOUBLE_EQ(spin.duration(), 225);
  EXPECT_NEAR(spin.progress(), before, 1e-12);
  run(1);
  EXPECT_NEAR(spin.progress(), before + 1 / 225.0, 1e-9);
  // 107640 degrees in 225 s: about 478 degrees a second from here on.
  const double angle = 107640 * spin.progress();
  EXPECT_LT(off(crank, {static_cast<float>(std::fmod(angle, 360.0)), 0, 0}), 0.05f);
  spin.pause();
  spin.setDuration(360);
  run(1);
  EXPECT_NEAR(spin.progress(), before + 1 / 225.0, 1e-9);
  spin.resume();
  run(1);
  EXPECT_NEAR(spin.progress(), before + 1 / 225.0 + 1 / 360.0, 1e-9);
}

TEST_F(TweenTest, ADurationSetBeforeTheStartIsTakenThenAndABadOneIsRefused) {
  GameObject& o = make("O");
  TweenHandle h = tweens().moveTo(o, Axes::X, 10).speed(1).delay(1).easing("linear").start();
  h.setDuration(2);
  EXPECT_EQ(h.duration(), 2);
  h.setDuration(-1);
  EXPECT_TRUE(t.logged(LogLevel::Error, "duration -1 must be 0 or more seconds"));
  run(2);
  EXPECT_NEAR(o.position().x, 5, 1e-4);
}

TEST_F(TweenTest, StopEndsWithoutTheCompletionCall) {
  GameObject& o = make("O");
  auto& rec = o.addComponent<Recorder>();
  TweenHandle h =
      tweens().moveTo(o, Axes::X, 10).time(1).easing("linear").onComplete(&Recorder::Done).start();
  tweens().scaleTo(o, Vec3{2, 2, 2}).time(1).start();
  run(0.5);
  h.stop();
  EXPECT_FALSE(h);
  EXPECT_TRUE(tweens().isTweening(o));
  tweens().stop(o);
  EXPECT_FALSE(tweens().isTweening(o));
  run(1);
  EXPECT_NEAR(o.position().x, 5, 1e-4);
  EXPECT_TRUE(rec.doneAt.empty());
  // An empty handle does nothing, whatever is asked of it.
  TweenHandle none;
  none.pause();
  none.resume();
  none.setDuration(3);
  none.stop();
  EXPECT_FALSE(none.running());
  EXPECT_EQ(none.duration(), 0);
}

// ---------------------------------------------------------------- the swinging pairs

TEST_F(TweenTest, TheLooproatPairSwingsTheShortWayBetweenItsTwoAngles) {
  GameObject& o = make("looproat");
  auto& swing = o.addComponent<Swing>();
  swing.kind = TweenKind::Rotate;
  swing.axis = Axes::X;
  swing.up = -20;
  swing.down = -70;
  swing.speed = 55;
  swing.upDelay = 0.5;
  run(0.25);
  EXPECT_LT(off(o, {0, 0, 0}), 0.01f);  // waiting out the delay
  run(0.375);                           // 0.125 s into the first swing
  EXPECT_NEAR(tweens().running(o, TweenKind::Rotate).duration(), 20 / 55.0, 1e-6);
  EXPECT_LT(off(o, {-55 * 0.125f, 0, 0}), 1.0f);
  run(0.5);  // on the way down: 50 degrees over 0.91 s
  EXPECT_NEAR(tweens().running(o, TweenKind::Rotate).duration(), 50 / 55.0, 1e-6);
  run(0.875);  // at 290 and waiting for the rise
  EXPECT_NEAR(o.localEulerAngles().x, 290, 1e-3);
  EXPECT_EQ(tweens().running(o, TweenKind::Rotate).progress(), 0);
  run(1.0);  // back up by +50: 340 at the top
  float x = o.localEulerAngles().x;
  EXPECT_TRUE(x > 290.5f && x <= 340.01f) << x;
  // Over many swings it never leaves the band between 290 and 340.
  for (int i = 0; i < 400; ++i) {
    run(kDt);
    float a = o.localEulerAngles().x;
    EXPECT_TRUE(a >= 289.99f && a <= 340.01f) << a;
  }
}

TEST_F(TweenTest, TheLooproat1PairSwingsBetweenMinus100AndMinus160PastTheVertical) {
  // Beyond -90 the engine reads the angle back as 180 - x with y and z half round; the pair must
  // still swing the 60 degrees between its two angles rather than take the long way.
  GameObject& o = make("looproat1");
  auto& swing = o.addComponent<Swing>();
  swing.kind = TweenKind::Rotate;
  swing.axis = Axes::X;
  swing.up = -100;
  swing.down = -160;
  swing.speed = 55;
  swing.upDelay = 0.5;
  run(0.5 + 100 / 55.0 + 0.1);  // up to -100, and on the way down
  EXPECT_NEAR(tweens().running(o, TweenKind::Rotate).duration(), 60 / 55.0, 1e-6);
  run(60 / 55.0 + 0.2);  // waiting at -160 for the next rise
  EXPECT_LT(off(o, {-160, 0, 0}), 0.05f);
  run(0.5 + 60 / 55.0 - 0.3);  // risen back to just short of -100
  EXPECT_LT(angleBetween(o.localRotation(), Quat::euler({-100, 0, 0})), 2.0f);
  for (int i = 0; i < 300; ++i) {  // never further than the band's 60 degrees from either end
    run(kDt);
    float a = angleBetween(o.localRotation(), Quat::euler({-100, 0, 0}));
    float b = angleBetween(o.localRotation(), Quat::euler({-160, 0, 0}));
    EXPECT_NEAR(a + b, 60, 0.1) << i;
  }
}

TEST_F(TweenTest, TheJackRisesAfterHalfASecondAndFallsAtThreeUnitsASecond) {
  GameObject& jack = make("jack", {0, -1.45f, 0});
  auto& swing = jack.addComponent<Swing>();
  swing.up = -0.5f;
  swing.down = -1.45f;
  swing.speed = 3;
  swing.upDelay = 0.5;
  // One cycle: 0.5 s wait, 0.95 / 3 s up, 0.95 / 3 s down.
  const double leg = 0.95 / 3;
  const double cycle = 0.5 + 2 * leg;
  double minY = 0, maxY = -10;
  double now = 0;
  int atBottom = 0, frames = 0;
  while (now < 3 * cycle) {
    run(kDt);
    now += kDt;
    float y = jack.localPosition().y;
    minY = std::min<double>(minY, y);
    maxY = std::max<double>(maxY, y);
    atBottom += std::abs(y + 1.45f) < 1e-5f;
    ++frames;
  }
  EXPECT_NEAR(minY, -1.45, 1e-5);
  EXPECT_NEAR(maxY, -0.5, 1e-5);
  // About half a second of every cycle is spent waiting at the bottom.
  EXPECT_NEAR(atBottom * kDt, 3 * 0.5, 4 * kDt);
  EXPECT_NEAR(tweens().running(jack, TweenKind::Move).duration(), leg, 1e-5);
}

// ---------------------------------------------------------------- time, activation, destroy

TEST_F(TweenTest, TweensCountScaledTimeUnlessRealTime) {
  GameObject& scaled = make("Scaled");
  GameObject& real = make("Real");
  tweens().moveTo(scaled, Axes::X, 10).time(1).easing("linear").start();
  tweens().moveTo(real, Axes::X, 10).time(1).easing("linear").realTime().start();
  t.app->time().setTimeScale(0);
  run(0.5);
  EXPECT_EQ(scaled.position().x, 0);
  EXPECT_NEAR(real.position().x, 5, 1e-4);
  t.app->time().setTimeScale(0.5);
  run(0.5);
  EXPECT_NEAR(scaled.position().x, 2.5, 1e-4);
}

TEST_F(TweenTest, ATweenIsHeldWhileItsObjectIsInactiveInTheHierarchy) {
  GameObject& parent = make("Parent");
  GameObject& o = make("O", {}, &parent);
  tweens().moveTo(o, Axes::X, 10).time(1).delay(0.25).easing("linear").local().start();
  run(0.125);
  parent.setActive(false);
  run(3);
  EXPECT_EQ(o.localPosition().x, 0);
  parent.setActive(true);
  run(0.125 + 0.5);
  EXPECT_NEAR(o.localPosition().x, 5, 1e-4);
}

TEST_F(TweenTest, ATweenIsDroppedWithItsObject) {
  GameObject& parent = make("Parent");
  GameObject& child = make("Child", {}, &parent);
  TweenHandle a = tweens().moveTo(parent, Axes::X, 10).start();
  TweenHandle b = tweens().rotateTo(child, Axes::Y, 10).loop(LoopType::Loop).start();
  run(0.25);
  t.world().destroy(parent);
  run(kDt);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(tweens().count(), 0u);
  // The facility's slot on a new object starts empty, whatever the destroyed object held.
  GameObject& fresh = make("Fresh");
  EXPECT_FALSE(tweens().isTweening(fresh));
  run(1);
}

TEST_F(TweenTest, ASceneLoadDropsTheTweensOfItsObjectsButNotOfKeptOnes) {
  t.scenes->builders["zero"] = [](World& w) { w.create("Spinner"); };
  ASSERT_TRUE(t.app->launch(0));
  GameObject& kept = make("Kept");
  t.world().keepAcrossLoads(kept);
  tweens().rotateTo(t.world().find("Spinner"), Axes::Z, -1080).speed(100).loop(LoopType::Loop).start();
  TweenHandle k = tweens().moveTo(kept, Axes::X, 5).time(2).start();
  run(0.25);
  t.app->scenes().load(1);
  run(0.25);
  EXPECT_EQ(tweens().count(), 1u);
  EXPECT_TRUE(k);
}

TEST_F(TweenTest, ATweenAskedForDuringItsObjectsTeardownIsDropped) {
  GameObject& o = make("O");
  o.addComponent<LastWish>();
  t.world().destroyNow(o);
  run(0.5);
  EXPECT_EQ(tweens().count(), 0u);
}

TEST_F(TweenTest, AnObjectDestroyedByItsOwnCompletionCallIsNoTrouble) {
  GameObject& o = make("O");
  o.addComponent<SelfDestroyer>();
  GameObject& other = make("Other");
  tweens().moveTo(o, Axes::X, 1).time(0.25).onComplete(&SelfDestroyer::Gone).start();
  tweens().moveTo(other, Axes::X, 1).time(1).easing("linear").start();
  run(0.5);
  EXPECT_EQ(t.world().find("O"), nullptr);
  EXPECT_NEAR(other.position().x, 0.5, 1e-4);
  EXPECT_EQ(tweens().count(), 1u);
}

// ---------------------------------------------------------------- modes and scale

TEST_F(TweenTest, ByIsRelativeToTheStartAndAddComesOnTopOfOtherMotion) {
  GameObject& to = make("To", {1, 0, 0});
  GameObject& by = make("By", {1, 0, 0});
  GameObject& add = make("Add", {1, 0, 0});
  tweens().moveTo(to, Axes::X, 10).time(1).easing("linear").start();
  tweens().moveBy(by, Axes::X, 10).time(1).easing("linear").start();
  tweens().moveAdd(add, Axes::X, 10).time(1).easing("linear").start();
  run(0.5);
  for (GameObject* o : {&to, &by, &add}) o->setPosition(o->position() + Vec3{100, 0, 0});  // a push
  run(0.5);
  EXPECT_NEAR(to.position().x, 10, 1e-4);
  EXPECT_NEAR(by.position().x, 11, 1e-4);
  EXPECT_NEAR(add.position().x, 111, 1e-4);
}

TEST_F(TweenTest, ScaleToByAndAddInLocalAndWorldSpace) {
  GameObject& label = make("tag1");
  label.setLocalScale({0, 0, 0});
  auto& rec = label.addComponent<Recorder>();
  tweens().scaleTo(label, Vec3::one()).time(1).easing("linear").onComplete(&Recorder::Done).start();
  run(0.5);
  EXPECT_NEAR(label.localScale().y, 0.5, 1e-4);
  run(0.5);
  ASSERT_EQ(rec.doneAt.size(), 1u);
  tweens().scaleTo(label, Vec3::zero()).time(1).delay(7).easing("linear").start();
  run(7.5);
  EXPECT_NEAR(label.localScale().z, 0.5, 1e-4);

  GameObject& parent = make("Parent");
  parent.setLocalScale({2, 2, 2});
  GameObject& child = make("Child", {}, &parent);
  child.setLocalScale({1.5f, 1, 1});
  tweens().scaleBy(child, Axes::X, 2).time(1).local().start();  // 1.5 times 2
  tweens().scaleTo(parent, Axes::Y, 4).time(1).start();         // world y, a root: local too
  GameObject& other = make("Other", {}, &parent);
  tweens().scaleAdd(other, Axes::Z, 1).time(1).start();  // world z 2 -> 3 under a parent of 2
  run(1);
  EXPECT_NEAR(child.localScale().x, 3, 1e-5);
  EXPECT_NEAR(parent.localScale().y, 4, 1e-5);
  EXPECT_NEAR(other.lossyScale().z, 3, 1e-4);
}

// ---------------------------------------------------------------- bad requests

TEST_F(TweenTest, BadRequestsAreLoggedAndGiveEmptyHandles) {
  GameObject& o = make("O");
  EXPECT_FALSE(tweens().moveTo(t.world().find("NoSuchObject"), Axes::X, 1).start());
  EXPECT_TRUE(t.logged(LogLevel::Error, "move tween requested for a missing object (none given)"));
  struct Case {
    const char* message;
    TweenBuilder (*build)(Tweens&, GameObject&);
  } cases[] = {
      {"speed 0 must be a number above 0",
       [](Tweens& tw, GameObject& g) { return tw.moveTo(g, Axes::X, 1).speed(0); }},
      {"speed -5 must be a number above 0",
       [](Tweens& tw, GameObject& g) { return tw.moveTo(g, Axes::X, 1).speed(-5); }},
      {"time -1 must be a number of seconds",
       [](Tweens& tw, GameObject& g) { return tw.rotateTo(g, Axes::X, 1).time(-1); }},
      {"time nan must be a number of seconds",
       [](Tweens& tw, GameObject& g) { return tw.rotateTo(g, Axes::X, 1).time(std::nan("")); }},
      {"delay -0.5 must be 0 or more seconds",
       [](Tweens& tw, GameObject& g) { return tw.scaleTo(g, Axes::X, 1).delay(-0.5); }},
      {"value inf is not a finite number",
       [](Tweens& tw, GameObject& g) { return tw.moveTo(g, Axes::Y, INFINITY); }},
      {"no axis to drive",
       [](Tweens& tw, GameObject& g) { return tw.moveTo(g, Vec3{}, static_cast<Axes>(0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(c.build(tweens(), o).start());
    EXPECT_TRUE(t.logged(LogLevel::Error, c.message));
  }
  EXPECT_EQ(tweens().count(), 0u);
  // A value on an axis that is not driven does not matter.
  EXPECT_TRUE(tweens().moveTo(o, Vec3{1, NAN, 0}, Axes::X).start());
  // A dead object's handle.
  GameObject& gone = make("Gone");
  ObjectRef ref = gone.ref();
  t.world().destroyNow(gone);
  EXPECT_FALSE(tweens().moveTo(ref, Axes::X, 1).start());
  EXPECT_TRUE(t.logged(LogLevel::Error, "missing object (destroyed)"));
}

TEST(TweenNames, AxesAndLoopTypesFromText) {
  EXPECT_EQ(parseAxes("x"), Axes::X);
  EXPECT_EQ(parseAxes("Y"), Axes::Y);
  EXPECT_EQ(parseAxes("zx"), Axes::XZ);
  EXPECT_EQ(parseAxes("all"), Axes::All);
  EXPECT_EQ(parseAxes("xyz"), Axes::All);
  EXPECT_EQ(parseAxes("xx"), std::nullopt);
  EXPECT_EQ(parseAxes("w"), std::nullopt);
  EXPECT_EQ(parseAxes(""), std::nullopt);
  EXPECT_EQ(parseLoopType("none"), LoopType::None);
  EXPECT_EQ(parseLoopType("loop"), LoopType::Loop);
  EXPECT_EQ(parseLoopType("pingPong"), LoopType::PingPong);
  EXPECT_EQ(parseLoopType("ping-pong"), LoopType::PingPong);
  EXPECT_EQ(parseLoopType("bounce"), std::nullopt);
}

}  // namespace
}  // namespace mr
