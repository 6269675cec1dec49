// The waypoint bike drivers on bikes that do not move by themselves (no body): the test turns and
// moves them by hand and watches what the drivers write and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/physics/vehicle.h"
#include "tests/support/test_app.h"
#include "vehicles/bike_ai.h"

namespace mr {
namespace {

// Frames of 1/100 s, so that the delayed steps can be timed closely.
constexpr double kDt = 0.01;

struct Waypoint {
  Vec3 position;
  float yaw;
  const char* tag;
};

// An app with one route and, once bike() is called, a bike to drive on it. The recovery times are
// equal by default, which makes the random wait between re-aims a fixed 2 s.
struct Road {
  explicit Road(const std::vector<Waypoint>& points, float radius = 10, float recoverMin = 2,
                float recoverMax = 2) {
    GameObject& holder = t.world().create("Route");
    route = &holder.addComponent<AIpts>();
    route->distanceFindFromPoint = radius;
    route->time_to_recover_MIN = recoverMin;
    route->time_to_recover_MAX = recoverMax;
    for (std::size_t i = 0; i < points.size(); ++i) {
      GameObject& w = t.world().create("WP" + std::to_string(i), &holder);
      w.setPosition(points[i].position);
      w.setEulerAngles({0, points[i].yaw, 0});
      w.setTag(points[i].tag);
      // The order of this list is the order in which the waypoints are ridden.
      route->AI_points_give.push_back(w.ref());
    }
  }
  // `motorbike` and `bikeObject` follow the newest bike. Its driver starts on the next frame, so
  // values a test sets before that can be overwritten by the start, as the throttle is.
  template <class Driver>
  Driver& bike(Vec3 at, float yaw) {
    GameObject& o = t.world().create("Bike");
    o.setPosition(at);
    o.setEulerAngles({0, yaw, 0});
    motorbike = &o.addComponent<Motorbike>();
    bikeObject = &o;
    return o.addComponent<Driver>();
  }
  void frames(int n) { t.frames(n, kDt); }
  World& world() { return t.world(); }
  void turnTo(float yaw) { bikeObject->setEulerAngles({0, yaw, 0}); }
  float yaw() const { return bikeObject->eulerAngles().y; }
  double now() const { return t.app->time().time(); }
  // The small tolerance keeps rounding in the summed frame times from adding one frame too many.
  void runUntil(double time) {
    while (now() < time - 1e-9) frames(1);
  }
  int errors() const {
    int n = 0;
    for (const LogLine& l : t.app->log().lines()) n += l.level == LogLevel::Error;
    return n;
  }

  test::TestApp t{registerAllTypes};
  AIpts* route = nullptr;
  Motorbike* motorbike = nullptr;
  GameObject* bikeObject = nullptr;
};

// The bike is put near the first waypoint, to turn to its heading of 60; the second is 500 away,
// so it is not reached by accident.
const std::vector<Waypoint> kLeftTurn = {{{0, 0, 0}, 60, "turn_left"}, {{0, 0, 500}, 0, "turn_straight"}};

TEST(BikeAiTest, TheRouteHolderPublishesForTheAppAndANewAppStartsWithoutOne) {
  {
    Road r(kLeftTurn, 12, 1.5f, 3);
    r.route->turnPoints_offset = 4;
    r.frames(1);
    // This reference is kept while a second holder starts below, which shows that the published
    // route is updated in place.
    const AIptsRoute& pub = AIpts::route(*r.t.app);
    EXPECT_EQ(pub.size, 2);
    ASSERT_EQ(pub.AI_points.size(), 2u);
    EXPECT_EQ(pub.AI_points[1].get()->name(), "WP1");
    EXPECT_EQ(pub.static_turnPoints_offset, 4.0f);
    EXPECT_EQ(pub.static_time_to_recover_MIN, 1.5f);
    EXPECT_EQ(pub.static_time_to_recover_MAX, 3.0f);
    EXPECT_EQ(pub.staticDistanceFindFromPoint, 12.0f);

    // The holder that starts last wins.
    GameObject& other = r.t.world().create("Other");
    auto& second = other.addComponent<AIpts>();
    second.AI_points_give = {r.route->AI_points_give[0]};
    second.distanceFindFromPoint = 3;
    r.frames(1);
    EXPECT_EQ(pub.size, 1);
    EXPECT_EQ(pub.staticDistanceFindFromPoint, 3.0f);
  }
  // The first app is gone by now. An empty route here shows that the published values belong to an
  // app and do not outlive it in the process.
  test::TestApp fresh{registerAllTypes};
  const AIptsRoute& none = AIpts::route(*fresh.app);
  EXPECT_EQ(none.size, 0);
  EXPECT_TRUE(none.AI_points.empty());
  EXPECT_EQ(none.staticDistanceFindFromPoint, 0.0f);
}

TEST(BikeAiTest, StartSetsRandomDriveValuesWithinTheirRanges) {
  struct Case {
    const char* driver;
    float maxLimit;
  };
  for (Case c : {Case{"bikeAI1", 50}, Case{"bikeAIv2", 55}}) {
    SCOPED_TRACE(c.driver);
    float lowestLimit = 1e9f, highestLimit = 0;
    // Forty seeds give enough draws to test both the limits of the ranges and, after the loop,
    // that values near both ends of the speed limit's range turn up.
    for (int seed = 1; seed <= 40; ++seed) {
      Road r(kLeftTurn);
      // Reseeding must come before the first frame, in which the driver starts and draws its
      // values.
      r.t.app->random().reseed(static_cast<std::uint32_t>(seed));
      Vec3 at{0, 0, -300};
      if (std::string(c.driver) == "bikeAI1")
        r.bike<bikeAI1>(at, 0);
      else
        r.bike<bikeAIv2>(at, 0);
      r.frames(1);
      const Motorbike& m = *r.motorbike;
      EXPECT_GE(m.forwardThrottle, 0.68f);
      EXPECT_LE(m.forwardThrottle, 1.1f);
      EXPECT_GE(m.enginePower, 25.0f);
      EXPECT_LE(m.enginePower, 35.0f);
      EXPECT_GE(m.speedLimit, 35.0f);
      EXPECT_LE(m.speedLimit, c.maxLimit);
      lowestLimit = std::min(lowestLimit, m.speedLimit);
      highestLimit = std::max(highestLimit, m.speedLimit);
      const auto* d = r.bikeObject->getComponent<BikeDriver>();
      EXPECT_EQ(d->vold, (Vec3{0, 0, -290})) << "ten units along world z from where it starts";
      EXPECT_EQ(d->bikeControl.get(), r.motorbike);
    }
    // For bikeAI1 the highest of the forty limits must be above 47 in a range of 35 to 50, and for
    // bikeAIv2 above 52 in 35 to 55.
    EXPECT_GT(highestLimit, c.maxLimit - 3) << "the whole range is used";
    EXPECT_LT(lowestLimit, 38.0f);
  }
}

TEST(BikeAiTest, TheFirstVersionUsesItsOwnRadiusUntilItTakesTheRoutesAfterATenthOfASecond) {
  struct Case {
    bool firstVersion;
    int indexAfterFiveFrames;
  };
  for (Case c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.firstVersion ? "bikeAI1" : "bikeAIv2");
    // The bike stands 20 from the first waypoint, between the route's radius of 10 and the first
    // version's own 25, so the index tells which radius is in use.
    Road r(kLeftTurn, 10);
    BikeDriver& d = c.firstVersion ? static_cast<BikeDriver&>(r.bike<bikeAI1>({0, 0, -20}, 90))
                                   : static_cast<BikeDriver&>(r.bike<bikeAIv2>({0, 0, -20}, 90));
    r.frames(5);  // 0.05 s: 20 away, inside the default 25 but not inside the route's 10
    EXPECT_EQ(d.index, c.indexAfterFiveFrames);
    EXPECT_NEAR(d.distance, 20, 1e-4);
    r.frames(7);  // started on the first frame: due at 0.11 s
    EXPECT_EQ(d.distanceFindFromPoint, 10.0f);
  }
}

TEST(BikeAiTest, ATurnLeftWaypointTurnsTheBikeUntilItsHeadingMatchesThenStraightensItOut) {
  Road r(kLeftTurn, 10);
  auto& d = r.bike<bikeAI1>({0, 0, -5}, 90);
  r.frames(5);
  // The index already names the next waypoint, while the heading to turn to is still that of the
  // one just reached, 60 degrees.
  ASSERT_EQ(d.index, 1);
  EXPECT_TRUE(d.check_direction);
  EXPECT_EQ(r.motorbike->steer, -1.0f);
  EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.1f);

  // Outside (59.5, 60.5) it keeps turning, also when a frame carries it past the window.
  for (float yaw : {75.0f, 60.6f, 59.4f, 59.5f}) {
    r.turnTo(yaw);
    r.frames(1);
    EXPECT_TRUE(d.check_direction) << yaw;
    EXPECT_EQ(r.motorbike->steer, -1.0f) << yaw;
  }
  // 60.4 is inside the window: the turn ends and the heading is set to exactly 60, not left where
  // it was.
  r.turnTo(60.4f);
  r.frames(1);
  // The delays of the three straightening steps add up from here: they are due after 0.3, 0.6 and
  // 0.8 s. The checks below look 0.02 s before and after a due time.
  const double aligned = r.now();
  EXPECT_FALSE(d.check_direction);
  EXPECT_EQ(r.motorbike->steer, 0.0f);
  EXPECT_NEAR(r.yaw(), 60, 1e-3);
  EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.8f);

  // "straight" 0.3 s later, "straight2" 0.3 s after it, "straight3" 0.2 s after that; each one
  // straightens the bike again.
  r.runUntil(aligned + 0.28);
  EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.8f);
  // The bike is knocked off its heading on purpose; otherwise the step could do nothing and the
  // checks would still pass.
  r.turnTo(70);
  r.motorbike->steer = 0.5f;
  r.runUntil(aligned + 0.32);
  EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.9f);
  EXPECT_NEAR(r.yaw(), 60, 1e-3);
  EXPECT_EQ(r.motorbike->steer, 0.0f);
  r.runUntil(aligned + 0.58);
  EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.9f);
  r.turnTo(70);
  r.runUntil(aligned + 0.62);
  EXPECT_NEAR(r.yaw(), 60, 1e-3);
  EXPECT_GE(r.motorbike->forwardThrottle, 0.68f);
  EXPECT_LE(r.motorbike->forwardThrottle, 1.1f);
  // The second step may leave any throttle from the start range, so the value is kept to compare
  // after the third.
  const float cruising = r.motorbike->forwardThrottle;
  r.turnTo(70);
  r.motorbike->steer = 0.5f;
  r.runUntil(aligned + 0.78);
  EXPECT_NEAR(r.yaw(), 70, 1e-3);
  r.runUntil(aligned + 0.82);
  EXPECT_NEAR(r.yaw(), 60, 1e-3);
  EXPECT_EQ(r.motorbike->steer, 0.0f);
  EXPECT_EQ(r.motorbike->forwardThrottle, cruising) << "straight3 leaves the throttle";
  r.turnTo(70);
  // One second is longer than any delay in the chain, so a further step would have turned the bike
  // back to 60.
  r.frames(100);
  EXPECT_NEAR(r.yaw(), 70, 1e-3) << "and the chain is over";
}

// The steering starts at 0.25, which tells a tag that leaves it alone from one that sets it to 0.
// Whatever the tag, the turn flag is set and the throttle drops to 0.1.
TEST(BikeAiTest, TheFirstVersionSteersByTheTagOfTheWaypointItReaches) {
  struct Case {
    const char* tag;
    float steer;  // from 0.25 before
  };
  for (Case c : {Case{"turn_left", -1}, Case{"turn_right", 1}, Case{"turn_straight", 0.25f},
                 Case{"Untagged", 0.25f}}) {
    SCOPED_TRACE(c.tag);
    Road r({{{0, 0, 0}, 60, c.tag}, {{0, 0, 500}, 0, "turn_straight"}}, 10);
    auto& d = r.bike<bikeAI1>({0, 0, -5}, 90);
    r.motorbike->steer = 0.25f;
    r.frames(5);
    EXPECT_EQ(r.motorbike->steer, c.steer);
    EXPECT_TRUE(d.check_direction);
    EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.1f);
  }
}

// The two headings are compared as plain numbers, without wrapping at 360: a bike at 350 with a
// waypoint at 10 has the larger number and steers left, and the reverse pair steers right.
TEST(BikeAiTest, TheSecondVersionSteersByThePlainHeadingDifference) {
  struct Case {
    float bikeYaw, waypointYaw, steer;
  };
  // Within 5 degrees the same frame finds it aligned and puts the steering back to 0.
  const Case cases[] = {{350, 10, -1}, {10, 350, 1},  {140, 100, -1},
                        {60, 100, 1},  {102, 100, 0}, {98, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bikeYaw << " towards " << c.waypointYaw);
    Road r({{{0, 0, 0}, c.waypointYaw, "Untagged"}, {{0, 0, 500}, 0, "Untagged"}}, 10);
    auto& d = r.bike<bikeAIv2>({0, 0, -5}, c.bikeYaw);
    // This version looks at its waypoint on every fifth frame, so four frames within reach change
    // nothing and the next one advances the index.
    r.frames(4);
    EXPECT_EQ(d.index, 0);
    r.frames(1);
    EXPECT_EQ(d.index, 1);
    EXPECT_EQ(r.motorbike->steer, c.steer);
    EXPECT_TRUE(d.check_direction);
  }
}

TEST(BikeAiTest, TheSecondVersionAlignsOnFifthFramesWithinFiveDegreesAndKeepsItsFlagUntilStraight3) {
  Road r({{{0, 0, 0}, 100, "Untagged"}, {{0, 0, 500}, 0, "Untagged"}}, 10);
  auto& d = r.bike<bikeAIv2>({0, 0, -5}, 140);
  r.frames(5);
  ASSERT_EQ(r.motorbike->steer, -1.0f);
  // 4.5 degrees off is within the 5 allowed, but the bike was last looked at on frame 5 and is
  // next looked at on frame 10.
  r.turnTo(104.5f);
  r.frames(4);
  EXPECT_EQ(r.motorbike->steer, -1.0f) << "only every fifth frame looks";
  r.frames(1);
  const double aligned = r.now();
  EXPECT_EQ(r.motorbike->steer, 0.0f);
  EXPECT_NEAR(r.yaw(), 100, 1e-3);
  EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.8f);
  EXPECT_TRUE(d.check_direction) << "still set: every fifth frame aligns it once more";
  r.runUntil(aligned + 0.32);
  EXPECT_FLOAT_EQ(r.motorbike->forwardThrottle, 0.9f) << "straight ran";
  EXPECT_TRUE(d.check_direction);
  EXPECT_GT(r.world().pendingCallCount(), 1u) << "one chain for each fifth frame found aligned";
  // The first chain's last step is due 0.8 s after alignment. Clearing the flag there stops new
  // chains from starting; those begun shortly before need up to another 0.8 s, so by 2 s none is
  // left.
  r.runUntil(aligned + 0.81);
  EXPECT_FALSE(d.check_direction) << "the first chain's straight3";
  r.runUntil(aligned + 2);
  EXPECT_FALSE(d.check_direction);
  EXPECT_EQ(r.world().pendingCallCount(), 0u) << "the chains all ended";
}

TEST(BikeAiTest, AfterTheIndexWrapsTheSecondVersionStraightensOnTheLastWaypoint) {
  Road r({{{0, 0, 0}, 100, "Untagged"}, {{0, 0, 300}, 200, "Untagged"}, {{300, 0, 300}, 300, "Untagged"}},
         10);
  auto& d = r.bike<bikeAIv2>({0, 0, 295}, 200);
  // Starting at index 1 lets the test reach the end of the route in two moves. The driver's start
  // leaves the index as it is set here.
  d.index = 1;
  r.frames(5);  // reaches waypoint 1, already on its heading: aligned at once
  ASSERT_EQ(d.index, 2);
  ASSERT_NEAR(r.yaw(), 200, 1e-3);
  r.bikeObject->setPosition({300, 0, 295});
  r.frames(5);  // reaches waypoint 2 with its turn flag still set: no new steering
  ASSERT_EQ(d.index, 0);
  // 250 is far from the headings of both waypoints 1 and 2, so the bike can only get to 300
  // through a delayed step. The chain begun on frame 5 has its first step due at 0.35 s, and the
  // index is 0 by then.
  r.turnTo(250);
  r.runUntil(r.now() + 0.35);
  EXPECT_NEAR(r.yaw(), 300, 1e-3) << "no waypoint comes before 0: the last one is used";
}

TEST(BikeAiTest, ARouteOfThreeRunsRoundAndGetIndexTellsTheLast) {
  const std::vector<Waypoint> points = {
      {{0, 0, 100}, 90, "turn_right"}, {{100, 0, 100}, 180, "turn_right"}, {{100, 0, 0}, 270, "turn_right"}};
  for (bool firstVersion : {true, false}) {
    SCOPED_TRACE(firstVersion ? "bikeAI1" : "bikeAIv2");
    Road r(points, 10);
    BikeDriver& d = firstVersion ? static_cast<BikeDriver&>(r.bike<bikeAI1>({0, 0, 0}, 0))
                                 : static_cast<BikeDriver&>(r.bike<bikeAIv2>({0, 0, 0}, 0));
    std::vector<int> seen = {d.index};
    std::vector<bool> last;
    // Null for the second version, which is why the checks of getIndex() are skipped for it.
    auto* v1 = r.bikeObject->getComponent<bikeAI1>();
    if (v1) last.push_back(v1->getIndex());
    for (int step = 0; step < 4; ++step) {
      // Puts the bike right on the waypoint it is heading for. The others are at least 100 away,
      // beyond either radius, so the five frames advance the index by exactly one.
      r.bikeObject->setPosition(points[static_cast<std::size_t>(d.index)].position);
      r.frames(5);
      seen.push_back(d.index);
      if (v1) last.push_back(v1->getIndex());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
    if (v1) {
      EXPECT_EQ(last, (std::vector<bool>{false, false, true, false, false}));
    }
  }
}

// The first version compares its place with `vold` every 150 frames. A bike that has hardly moved
// is counted in flag_vold: an odd count turns it by 80 degrees, an even one aims it at its
// waypoint and keeps a timed re-aim going.
TEST(BikeAiTest, TheFirstVersionsStuckDetectorJumpsEightyDegreesThenReAimsForEver) {
  Road r({{{100, 0, 100}, 0, "Untagged"}, {{0, 0, 500}, 0, "Untagged"}}, 10, 2, 2);
  r.route->turnPoints_offset = 0;  // aim straight at the waypoint
  auto& d = r.bike<bikeAI1>({0, 0, 0}, 200);
  r.frames(1);
  // Set after the first frame, because the start draws a throttle of its own. It must not be 0, or
  // the stuck check would pass the bike over.
  r.motorbike->forwardThrottle = 0.5f;
  r.frames(149);  // frame 150: ten units from where it "was": not stuck, and it notes where it is
  EXPECT_EQ(d.flag_vold, 0);
  EXPECT_EQ(d.vold, (Vec3{0, 0, 0}));
  r.bikeObject->setPosition({0.7f, 0, 0});  // 0.7 in 150 frames
  r.frames(149);
  EXPECT_NEAR(r.yaw(), 200, 1e-3);
  r.frames(1);
  EXPECT_EQ(d.flag_vold, 1);
  EXPECT_NEAR(r.yaw(), 280, 1e-3) << "80 degrees to the right";
  EXPECT_EQ(d.vold, (Vec3{0, 0, 0})) << "a stuck bike's reference stays";

  const std::size_t objects = r.world().objectCount();
  // About 44.8 degrees: the waypoint is 99.3 to the right and 100 ahead.
  const float aim = std::atan2(99.3f, 100.0f) * kRadToDeg;  // from (0.7, 0, 0) to the waypoint
  r.frames(150);
  EXPECT_EQ(d.flag_vold, 2);
  EXPECT_NEAR(r.yaw(), aim, 0.01) << "re-aimed at the waypoint";
  EXPECT_EQ(r.world().objectCount(), objects) << "its two helper objects are gone within the step";
  EXPECT_EQ(r.world().findIncludingInactive("xvbn"), nullptr);
  EXPECT_TRUE(d.isCallPending("dont_change_my_rot"));

  // From then on it re-aims every 2 s, whatever else turns it (and with no throttle the stuck
  // checks leave it alone meanwhile).
  r.motorbike->forwardThrottle = 0;
  // These five frames move the checks off the due times. With a re-aim 200 frames after the last,
  // the bike is still at 120 after 195 frames and aimed again after 205, and the later rounds keep
  // the same distance.
  r.frames(5);
  for (int round = 0; round < 3; ++round) {
    r.turnTo(120);
    r.frames(190);
    EXPECT_NEAR(r.yaw(), 120, 1e-3) << "round " << round;
    r.frames(10);
    EXPECT_NEAR(r.yaw(), aim, 0.01) << "round " << round;
  }
  EXPECT_EQ(d.flag_vold, 2);
}

TEST(BikeAiTest, ABikeFoundStuckAgainAndAgainKeepsOneReAimChain) {
  Road r({{{100, 0, 100}, 0, "Untagged"}, {{0, 0, 500}, 0, "Untagged"}}, 10, 2, 2);
  r.route->turnPoints_offset = 0;
  auto& d = r.bike<bikeAI1>({0, 0, 0}, 200);
  r.frames(1);
  r.motorbike->forwardThrottle = 0.5f;
  r.bikeObject->setPosition({0.7f, 0, 0});
  // Held in place: the first check notes where it is, the next six find it stuck and re-aim it at
  // the second, fourth and sixth time.
  r.frames(7 * 150);
  // The seven checks fall on frames 150 to 1050. The first finds the bike about ten units from its
  // starting reference, so six remain that count it as stuck.
  EXPECT_EQ(d.flag_vold, 6);

  // Left alone from here (no throttle), it re-aims once every 2 s: one chain, not three.
  r.motorbike->forwardThrottle = 0;
  int reAims = 0;
  r.turnTo(120);
  for (int frame = 0; frame < 1100; ++frame) {  // 11 s
    r.frames(1);
    // A changed heading is the sign of a re-aim. Turning the bike back to 120 at once, well away
    // from the aim of about 45, makes each re-aim count once.
    if (std::abs(r.yaw() - 120) > 1e-3) {
      ++reAims;
      r.turnTo(120);
    }
  }
  // The last stuck re-aim was on frame 1050, so the timed ones follow on frames 1250, 1450, 1650,
  // 1850 and 2050, before the loop ends at 2151. A leftover chain with other due times would add
  // to the count.
  EXPECT_EQ(reAims, 5);
  EXPECT_EQ(d.flag_vold, 6);
}

TEST(BikeAiTest, ReAimingLandsInsideTheOffsetSquareAroundTheWaypoint) {
  // With a recovery time of 50 s no timed re-aim comes due during the test; the headings come from
  // the direct calls below.
  Road r({{{0, 0, 100}, 0, "Untagged"}, {{0, 0, 500}, 0, "Untagged"}}, 10, 50, 50);
  r.route->turnPoints_offset = 7;
  auto& d = r.bike<bikeAI1>({0, 0, 0}, 0);
  r.frames(20);
  float lowest = 360, highest = -360;
  for (int i = 0; i < 200; ++i) {
    d.dont_change_my_rot();
    const Vec3 f = r.bikeObject->forward();
    // atan2 gives a signed angle, so aims to the left of straight ahead are negative and the
    // lowest and highest can be compared around 0.
    const float heading = std::atan2(f.x, f.z) * kRadToDeg;
    lowest = std::min(lowest, heading);
    highest = std::max(highest, heading);
  }
  // About 4.3 degrees. The far corners, 7 to the side at 107, give only about 3.7, so the near
  // ones set the limit.
  const float edge = std::atan2(7.0f, 93.0f) * kRadToDeg;  // the near corners of the square
  EXPECT_GE(lowest, -edge - 1e-3);
  EXPECT_LE(highest, edge + 1e-3);
  // Guards against an offset that is 0 or falls to one side: both sides must see aims more than 2
  // degrees out.
  EXPECT_LT(lowest, -2.0f);
  EXPECT_GT(highest, 2.0f);
}

TEST(BikeAiTest, AStuckBikeWithNoThrottleIsLeftAloneByTheFirstVersionButNotTheSecond) {
  Road r({{{100, 0, 100}, 0, "Untagged"}, {{0, 0, 500}, 0, "Untagged"}}, 10);
  auto& d = r.bike<bikeAI1>({0, 0, 0}, 200);
  r.frames(1);
  r.motorbike->forwardThrottle = 0;
  // Covers four of the first version's checks, and none of them may count or turn the bike.
  r.frames(600);
  EXPECT_EQ(d.flag_vold, 0);
  EXPECT_NEAR(r.yaw(), 200, 1e-3);

  Road r2({{{100, 0, 100}, 0, "Untagged"}, {{0, 0, 500}, 0, "Untagged"}}, 10);
  r2.bike<bikeAIv2>({0, 0, 0}, 200);
  r2.frames(1);
  r2.motorbike->forwardThrottle = 0;
  r2.frames(99);  // frame 100: ten units from where it "was"
  EXPECT_NEAR(r2.yaw(), 200, 1e-3);
  r2.bikeObject->setPosition({0.4f, 0, 0});
  r2.frames(100);
  // The second version checks every 100 frames. The bike moved 0.4 since frame 100, so frame 200
  // turns it from 200 to 110 and frame 300 on to 20, with no re-aim in between.
  EXPECT_NEAR(r2.yaw(), 110, 1e-3) << "90 degrees to the left, whatever the throttle";
  r2.frames(100);
  EXPECT_NEAR(r2.yaw(), 20, 1e-3);
}

TEST(BikeAiTest, ADriverWithoutABikeOrARouteSaysSoOnce) {
  test::TestApp t{registerAllTypes};
  GameObject& lone = t.world().create("Lone");
  lone.addComponent<bikeAI1>();
  GameObject& unrouted = t.world().create("Unrouted");
  // This one has its bike, so the missing route is the one thing it can complain about.
  unrouted.addComponent<Motorbike>();
  unrouted.addComponent<bikeAIv2>();
  // Three seconds span several of the checks either driver makes, so a message repeated there
  // would push the count above two.
  t.frames(300);
  int errors = 0;
  for (const LogLine& l : t.app->log().lines()) errors += l.level == LogLevel::Error;
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(t.logged(LogLevel::Error, "carries no Motorbike"));
  EXPECT_TRUE(t.logged(LogLevel::Error, "no route has been published"));
}

}  // namespace
}  // namespace mr
