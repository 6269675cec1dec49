// Tween-driven scenery: the spins, the configured rotation, the traffic and the guide arrows asked
// for every frame, the swinging pairs and the crank's pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "platform/tween/tween.h"
#include "scenery/scenery_types.h"
#include "scenery/tween_loops.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Frames of 1/64 s: binary fractions add up exactly.
constexpr double kDt = 1.0 / 64;

// The angle of a rotation about x alone, in (-180, 180].
float xAngle(const Quat& q) {
  // For a turn about x, q.x and q.w are the sine and cosine of half the angle, hence the doubling.
  // The doubled value can leave the range: -20 degrees stored with both signs flipped gives 170,
  // then 340, which deltaAngle brings back to -20.
  return deltaAngle(0, 2 * std::atan2(q.x, q.w) * kRadToDeg);
}

// Each test has its own app, while level() writes to the GameManager instance. Tests whose outcome
// depends on the level set it before adding the component.
struct TweenLoopsTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { registerSceneryTypes(r); }};
  Tweens& tweens() { return Tweens::of(*t.app); }
  void run(double seconds) { t.frames(static_cast<int>(std::lround(seconds / kDt)), kDt); }
  void level(int n) { GameManager::Instance().i_CurrentLevel = n; }
  // Places the object before any component is attached, so a tween that starts from the current
  // position starts from here.
  GameObject& make(const char* name, Vec3 position = {}) {
    GameObject& o = t.world().create(name);
    o.setLocalPosition(position);
    return o;
  }
  // Matches part of the text, among errors only, so a test can count reports by the name they
  // mention.
  std::size_t errorsMentioning(std::string_view text) const {
    return static_cast<std::size_t>(
        std::count_if(t.app->log().lines().begin(), t.app->log().lines().end(), [&](const LogLine& l) {
          return l.level == LogLevel::Error && l.text.find(text) != std::string::npos;
        }));
  }
  // Samples `value` after every frame for `seconds`.
  std::vector<float> trace(double seconds, const std::function<float()>& value) {
    std::vector<float> out;
    // Sample i is taken after frame i + 1, so it belongs to the time (i + 1) * kDt.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
      t.app->frame(kDt);
      out.push_back(value());
    }
    return out;
  }
};

// ---------------------------------------------------------------- spins

struct SpinCase {
  // The name under which the type registry creates the component.
  const char* type;
  int axis;         // 0 x, 1 y, 2 z
  float travelled;  // degrees of one run from angle 0
  double duration;  // seconds of one run
  bool local;
};

TEST_F(TweenLoopsTest, SpinsTurnTheirAxisInTheirSpaceAndLoop) {
  const SpinCase cases[] = {
      {"LoopRotate", 2, -720, 720.0 / 250, true}, {"LoopRotateOrn", 0, 720, 7.2, true},
      {"MOVETRYE", 0, -720, 720.0 / 35, false},   {"cartrye", 0, -720, 2.4, false},
      {"loadingrota", 2, -720, 7.2, false},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(c.type);
    // Under a parent turned about y, local and world angles differ.
    GameObject& parent = make("Parent");
    parent.setLocalEulerAngles({0, 90, 0});
    GameObject& o = t.world().create("Spun", &parent);
    o.attach(t.types.create(c.type), nullptr);
    t.app->frame(kDt);
    TweenHandle h = tweens().running(o, TweenKind::Rotate);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h.duration(), c.duration, 1e-6);
    // An eighth of a run: an eighth of the way.
    run(c.duration / 8 - kDt);
    Vec3 euler;
    // Uses the progress the tween reports, since an eighth of a run is seldom a whole number of
    // frames: 0.36 s is 23.04 frames. The expected angle is close to 90 degrees either way.
    euler[c.axis] = c.travelled * static_cast<float>(h.progress());
    if (c.local) {
      EXPECT_LT(angleBetween(o.localRotation(), Quat::euler(euler)), 0.5f);
    } else {
      // The world-space spins start from the parent's 90 degrees about y, so that angle stays in
      // the expected rotation.
      EXPECT_LT(angleBetween(o.rotation(), Quat::euler(euler + Vec3{0, 90, 0})), 0.5f);
    }
    EXPECT_NEAR(h.progress(), 0.125, 0.01);
    // It comes round and goes on.
    run(c.duration);
    EXPECT_TRUE(h.running());
    t.world().destroyNow(parent);
  }
}

TEST_F(TweenLoopsTest, RotationTurnsFiveDegreesThenSpinsForTwelveMinutesAndStops) {
  GameObject& o = make("Sign");
  o.addComponent<Rotation>();
  t.app->frame(kDt);
  TweenHandle h = tweens().running(o, TweenKind::Rotate);
  ASSERT_TRUE(h);
  // From 5 degrees to -15000: -15005 brought within a turn travels -14645.
  EXPECT_NEAR(h.duration(), 14645.0 / 20, 1e-3);
  // 732.25 s takes 2929 frames of a quarter second, far fewer than at 1/64 s; two more make sure
  // the end is passed.
  t.frames(static_cast<int>(std::ceil(732.25 / 0.25)) + 2, 0.25);
  EXPECT_FALSE(tweens().isTweening(o));
  // -15000 degrees is the same attitude as 120 degrees about z.
  EXPECT_LT(angleBetween(o.rotation(), Quat::euler({0, 0, -15000})), 0.5f);
}

// ---------------------------------------------------------------- moveTOO

struct TurnCase {
  const char* axis;
  // "time" reads the amount as seconds and "speed" as degrees per second: 90 degrees at 45 take 2
  // s.
  const char* timeOrSpeed;
  float amount;
  double seconds;  // expected length of the turn, 0: no turn
};

TEST_F(TweenLoopsTest, MoveTooTurnsOnceByTimeOrSpeed) {
  const TurnCase cases[] = {
      {"y", "time", 2, 2}, {"z", "speed", 45, 2}, {"X", "time", 4, 4},
      {"w", "time", 2, 0}, {"y", "slowly", 2, 0},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + c.timeOrSpeed);
    GameObject& o = make("Door");
    auto& m = o.addComponent<moveTOO>();
    m.axis = c.axis;
    m.value = 90;
    m.timeOrSpeed = c.timeOrSpeed;
    m.ThatValueTime = c.amount;
    m.delay = 0.5f;
    // Cleared for each case, so that the count of one error below belongs to this case alone.
    t.app->log().clear();
    run(0.5);
    EXPECT_LT(angleBetween(o.localRotation(), Quat::identity()), 1e-3f);
    // An unknown axis or mode is refused with a single error and starts no tween.
    if (c.seconds == 0) {
      EXPECT_FALSE(tweens().isTweening(o));
      EXPECT_EQ(errorsMentioning("moveTOO on \"Door\""), 1u);
      t.world().destroyNow(o);
      continue;
    }
    Vec3 half, full;
    // Maps x, y and z to 0, 1 and 2. The case "X" shows that capitals are accepted too.
    int axis = std::tolower(c.axis[0]) - 'x';
    half[axis] = 45;
    full[axis] = 90;
    run(c.seconds / 2);
    EXPECT_LT(angleBetween(o.localRotation(), Quat::euler(half)), 1.5f);
    // Two spare frames carry the clock past the end of the turn.
    run(c.seconds / 2 + 2 * kDt);
    EXPECT_LT(angleBetween(o.localRotation(), Quat::euler(full)), 1e-2f);
    EXPECT_FALSE(tweens().isTweening(o));  // no loop
    run(c.seconds);
    EXPECT_LT(angleBetween(o.localRotation(), Quat::euler(full)), 1e-2f);
    t.world().destroyNow(o);
  }
}

// ---------------------------------------------------------------- asked for every frame

TEST_F(TweenLoopsTest, MoveInLevelFourAsksForNothing) {
  level(4);
  // All three arrows exist, so the absence of tweens cannot come from a failed search.
  make("arrow1");
  make("arrow2");
  make("arrow3");
  make("Arrows").addComponent<move>();
  run(1);
  EXPECT_EQ(tweens().count(), 0u);
  EXPECT_EQ(errorsMentioning("move"), 0u);
}

TEST_F(TweenLoopsTest, MoveInLevelTwoPingPongsArrowTwoOncePerSecondEachWay) {
  level(2);
  GameObject& a1 = make("arrow1", {0, 0, 1});
  GameObject& a2 = make("arrow2", {0, 2, 3});
  make("Arrows").addComponent<move>();
  t.app->frame(kDt);
  TweenHandle h = tweens().running(a2, TweenKind::Move);
  ASSERT_TRUE(h);
  // The tween has not moved yet after its first frame, so half a second more is exactly halfway: 3
  // + 96 / 2 = 51. One frame is worth 1.5 units, far beyond the tolerance.
  run(0.5);
  EXPECT_NEAR(a2.localPosition().z, 51, 1e-3);  // halfway to 99, although asked for every frame
  run(0.5);
  EXPECT_NEAR(a2.localPosition().z, 99, 1e-3);
  run(0.5);
  EXPECT_NEAR(a2.localPosition().z, 51, 1e-3);  // on its way back
  run(0.5);
  EXPECT_NEAR(a2.localPosition().z, 3, 1e-3);
  run(1);
  EXPECT_NEAR(a2.localPosition().z, 99, 1e-3);
  EXPECT_TRUE(h.running());  // still the first tween
  // The component asks again in every frame; a second tween on the same arrow would show here.
  EXPECT_EQ(tweens().count(), 1u);
  EXPECT_EQ(a2.localPosition().y, 2);
  EXPECT_EQ(a1.localPosition().z, 1);
}

TEST_F(TweenLoopsTest, MissingArrowIsReportedOnceNotEveryFrame) {
  level(3);
  make("Arrows").addComponent<move>();
  run(1);
  EXPECT_EQ(errorsMentioning("\"arrow3\""), 1u);
  // The search goes on silently after the report, so an arrow created later is still picked up.
  GameObject& a3 = make("arrow3");
  run(0.5);
  // The tolerance covers one frame of travel, 415 / 64 or about 6.5 units.
  EXPECT_NEAR(a3.localPosition().z, -415.0f / 2, 7);
}

// The component sits on a separate object and finds its car by name. z is the local z at the end
// of the road, and seconds is the length of one run.
struct TrafficCase {
  const char* type;
  const char* object;
  float z;
  double seconds;
};

TEST_F(TweenLoopsTest, TrafficDrivesItsRoadAgainAndAgain) {
  const TrafficCase cases[] = {{"CYCLEMOVE", "Model_Truck", 208, 90},
                               {"carsmove1", "Car_6", 460.5f, 15},
                               {"carmove2", "Car_7", 210, 25}};
  for (const TrafficCase& c : cases) {
    SCOPED_TRACE(c.type);
    GameObject& car = make(c.object, {5, 0, 10});
    GameObject& driver = make("Traffic");
    driver.attach(t.types.create(c.type), nullptr);
    t.app->frame(kDt);
    TweenHandle h = tweens().running(car, TweenKind::Move);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.duration(), c.seconds);
    run(c.seconds / 2);
    EXPECT_NEAR(car.localPosition().z, 10 + (c.z - 10) / 2, 0.01);
    // This makes one and a quarter runs. A restart puts the truck at 10 + 198 / 4 = 59.5, whereas
    // a tween that swung back would have it at 158.5.
    run(c.seconds / 2 + c.seconds / 4);  // round again from the start
    EXPECT_NEAR(car.localPosition().z, 10 + (c.z - 10) / 4, 0.05);
    EXPECT_TRUE(h.running());
    EXPECT_EQ(car.localPosition().x, 5);
    t.world().destroyNow(driver);
    t.world().destroyNow(car);
  }
}

// ---------------------------------------------------------------- swinging pairs

TEST_F(TweenLoopsTest, JackInLevelThreeBobsAtThreeUnitsPerSecondWaitingBeforeEachRise) {
  level(3);
  GameObject& o = make("Jack", {1, -1.45f, 2});
  o.addComponent<jack>();
  std::vector<float> y = trace(6, [&] { return o.localPosition().y; });
  EXPECT_NEAR(*std::max_element(y.begin(), y.end()), -0.5f, 1e-4);
  EXPECT_NEAR(*std::min_element(y.begin(), y.end()), -1.45f, 1e-4);
  // At 3 units per second a frame moves at most 0.047, so a jump back to the start would fail
  // here.
  for (std::size_t i = 1; i < y.size(); ++i) EXPECT_LE(std::abs(y[i] - y[i - 1]), 3 * kDt + 1e-4) << i;
  // Stays at the bottom for 0.5 s before every rise, and only there.
  std::vector<int> bottomStays;
  // Length, in samples, of the current stay at the bottom. It is stored when the object leaves, so
  // a stay cut off by the end of the trace is not counted.
  int run = 0;
  for (float v : y) {
    if (std::abs(v + 1.45f) < 1e-4f) {
      ++run;
    } else if (run > 0) {
      bottomStays.push_back(run);
      run = 0;
    }
  }
  // One round takes 0.5 s of waiting and twice 0.95 / 3 s of travel, about 1.13 s, so 6 s hold at
  // least four finished stays.
  ASSERT_GE(bottomStays.size(), 4u);
  for (int frames : bottomStays) EXPECT_NEAR(frames * kDt, 0.5, 2 * kDt);
  EXPECT_EQ(o.localPosition().x, 1);
  EXPECT_EQ(o.localPosition().z, 2);
}

// The object first goes from start to up, then runs between down and up. speed is in units or
// degrees per second, and upDelay is the wait before each rise.
struct SwingCase {
  const char* type;
  int level;
  float start, up, down;  // local y, or the angle about local x
  double speed, upDelay;
  bool rotates;
};

TEST_F(TweenLoopsTest, SwingPairsRunBetweenTheirTwoLegs) {
  const SwingCase cases[] = {
      {"loopro", 1, 9.12f, 12.75f, 9.12f, 2, 2, false},   {"jack", 1, -1.4f, -0.5f, -1.4f, 3, 0.5, false},
      {"jack1", 7, -0.2f, 0.7f, -0.2f, 3, 0.2, false},    {"jack1", 6, -1.3f, -0.2f, -1.3f, 3, 0.2, false},
      {"jack1", 2, -1.25f, -0.5f, -1.25f, 3, 0.3, false}, {"looproat", 1, 0, -20, -70, 55, 0.5, true},
      {"looproat1", 1, 0, -100, -160, 55, 0.5, true},
  };
  for (const SwingCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " in level " + std::to_string(c.level));
    level(c.level);
    GameObject& o = make("Swing");
    if (c.rotates)
      o.setLocalEulerAngles({c.start, 0, 0});
    else
      o.setLocalPosition({0, c.start, 0});
    o.attach(t.types.create(c.type), nullptr);
    auto value = [&] { return c.rotates ? xAngle(o.localRotation()) : o.localPosition().y; };
    std::vector<float> v = trace(c.upDelay - kDt, value);
    for (float x : v) EXPECT_NEAR(x, c.start, 1e-4);  // waits before the first rise
    // For looproat a round is 2 * 50 / 55 + 0.5, about 2.32 s, and the first leg takes 20 / 55,
    // about 0.36 s.
    const double cycle = 2 * std::abs(c.up - c.down) / c.speed + c.upDelay;
    const double first = std::abs(c.up - c.start) / c.speed;
    v = trace(first + 2 * cycle, value);
    const float tol = c.rotates ? 0.05f : 1e-4f;
    // The start counts as an extreme because the trace begins before the motion does: looproat
    // starts at 0, above both of its legs at -20 and -70.
    EXPECT_NEAR(*std::max_element(v.begin(), v.end()), std::max({c.up, c.down, c.start}), tol);
    EXPECT_NEAR(*std::min_element(v.begin(), v.end()), std::min({c.up, c.down, c.start}), tol);
    for (std::size_t i = 1; i < v.size(); ++i)
      ASSERT_LE(std::abs(v[i] - v[i - 1]), c.speed * kDt * 1.01 + 1e-4) << i;  // the short way, at speed
    t.world().destroyNow(o);
  }
}

TEST_F(TweenLoopsTest, LooproatSwingsDownToTwoNinetyAndBack) {
  GameObject& o = make("Barrier");
  // 4 s cover one full swing. The second arrival at the bottom would come near 4.09 s, so the last
  // samples found at 290 still belong to the first.
  o.addComponent<looproat>();
  std::vector<float> x = trace(4, [&] { return o.localEulerAngles().x; });
  // Frame by frame: where the reported angle sits at each end of the swing.
  auto at = [&](float angle) {
    std::vector<double> times;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::abs(x[i] - angle) < 0.01f) times.push_back(static_cast<double>(i + 1) * kDt);
    return times;
  };
  // Reported angles are positive, so -20 reads as 340 and -70 as 290.
  const std::vector<double> rest = at(0), up = at(340), down = at(290);
  ASSERT_FALSE(rest.empty());
  ASSERT_FALSE(up.empty());
  ASSERT_FALSE(down.empty());
  const double kSlack = 3 * kDt;
  EXPECT_NEAR(rest.back(), 0.5, kSlack);                         // waits 0.5 s
  EXPECT_NEAR(up.front(), 0.5 + 20.0 / 55, kSlack);              // -20 at 55 degrees per second
  EXPECT_NEAR(down.front(), up.front() + 50.0 / 55, kSlack);     // -50 more, the short way, to 290
  EXPECT_NEAR(down.back(), down.front() + 0.5, kSlack);          // rests there 0.5 s
  EXPECT_NEAR(up.back(), down.back() + 50.0 / 55, kSlack);       // and back up to 340
  for (float v : x) EXPECT_TRUE(v < 0.01f || v > 289.99f) << v;  // never the long way round
}

// ---------------------------------------------------------------- the crank

TEST_F(TweenLoopsTest, CrankDurationFollowsTheBicycleSpeed) {
  struct Case {
    float speed;
    double duration;
  };
  // From 0 the spin travels 107640 degrees: 538.2 s at 200 per second until paced.
  const Case cases[] = {{0.5f, 538.2}, {5, 538.2}, {10, 225}, {12, 360}, {19.5f, 360}, {20, 225}, {25, 225}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    GameObject& o = make("Crank");
    o.addComponent<LoopRotate_X>().speed = c.speed;
    t.app->frame(kDt);
    TweenHandle h = tweens().running(o, TweenKind::Rotate);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h.duration(), c.duration, 1e-6);
    EXPECT_FALSE(h.paused());
    t.world().destroyNow(o);
  }
}

TEST_F(TweenLoopsTest, CrankKeepsItsLastPaceAndPausesWithinTheFrame) {
  GameObject& o = make("Crank");
  auto& crank = o.addComponent<LoopRotate_X>();
  crank.speed = 15;
  t.app->frame(kDt);
  TweenHandle h = tweens().running(o, TweenKind::Rotate);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.duration(), 360);
  crank.speed = 25;
  run(0.5);
  EXPECT_EQ(h.duration(), 225);
  // Speed 5 sets no pace of its own: a new crank would stay at 538.2 s, while this one keeps the
  // 225 s it had.
  crank.speed = 5;
  run(0.5);
  EXPECT_EQ(h.duration(), 225);
  EXPECT_FALSE(h.paused());
  crank.speed = 0.2f;
  const Quat before = o.localRotation();
  t.app->frame(kDt);
  EXPECT_TRUE(h.paused());
  // Exact equality: the pause takes effect before the tween can turn the crank in that same frame.
  EXPECT_EQ(o.localRotation(), before);
  run(1);
  EXPECT_EQ(o.localRotation(), before);
  crank.speed = 12;  // resumed at the next round, at the new pace
  run(0.5);
  EXPECT_FALSE(h.paused());
  EXPECT_EQ(h.duration(), 360);
  EXPECT_GT(angleBetween(o.localRotation(), before), 1);
}

// The speed is left at its default. The tween exists and can be found, but it is paused before it
// turns anything.
TEST_F(TweenLoopsTest, CrankOfAStandingBicycleNeverTurns) {
  GameObject& o = make("Crank");
  o.addComponent<LoopRotate_X>();
  run(2);
  EXPECT_TRUE(tweens().running(o, TweenKind::Rotate).paused());
  EXPECT_LT(angleBetween(o.localRotation(), Quat::identity()), 1e-4f);
}

}  // namespace
}  // namespace mr
