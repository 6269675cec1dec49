// The computer bikes of the gameplay scene, headless: level 11's two first-version drivers on their
// four-corner route and level 15's second-version driver on its figure-of-eight trail. The
// bundled scripts ride them for minutes and dump them as they go; here their laps are counted and
// their places checked against the course, for a few random seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

// The route: a 220 by 160 rectangle turned 45 degrees about (-500, 0, -500), four waypoints.
constexpr double kCentreX = -500, kCentreZ = -500;
constexpr double kHalfLength = 110, kHalfWidth = 80;
constexpr double kMargin = 20;  // the bikes cut and overshoot the corners a little

struct Ride {
  int advances = 0;  // waypoints reached
  std::vector<Vec3> places;
  int stuckChecks = 0;
};

Vec3 vec(const json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

std::map<std::string, Ride> ride(const std::string& script, const std::string& driver, int waypoints,
                                 unsigned seed) {
  test::ScratchDir dir;
  test::RunResult r = test::runArgs(dir, {"--headless", "--fresh", "--seed", std::to_string(seed), "--script",
                                          std::string(MILKRUN_ASSETS_DIR) + "/scripts/" + script + ".json"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, Ride> out;
  std::map<std::string, int> lastIndex;
  for (const json& line : r.lines("dump")) {
    const json& d = line["data"];
    const std::string name = d["name"];
    Ride& ride = out[name];
    for (const json& c : d["components"]) {
      if (c["type"] != driver) continue;
      const int index = c["fields"]["index"];
      if (lastIndex.count(name)) ride.advances += (index - lastIndex[name] + waypoints) % waypoints;
      lastIndex[name] = index;
      if (c["fields"].contains("flag_vold")) ride.stuckChecks = c["fields"]["flag_vold"];
    }
    ride.places.push_back(vec(d["position"]));
  }
  return out;
}

void onTheGround(const Ride& r) {
  for (const Vec3& p : r.places) {
    EXPECT_GT(p.y, -0.5f);
    EXPECT_LT(p.y, 0.5f);
  }
}

TEST(BikeAiLapsTest, TwoFirstVersionBikesRideThreeLapsAndStayOnTheCourse) {
  const double s = std::sqrt(0.5);
  for (unsigned seed : {1u, 2u, 5u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::map<std::string, Ride> rides = ride("bike_ai_laps", "bikeAI1", 4, seed);
    ASSERT_EQ(rides.size(), 2u);
    for (const auto& [name, r] : rides) {
      SCOPED_TRACE(name);
      EXPECT_EQ(r.places.size(), 240u);
      EXPECT_GE(r.advances, 12) << "three laps of four waypoints";
      for (const Vec3& p : r.places) {
        const double x = p.x - kCentreX, z = p.z - kCentreZ;
        EXPECT_LE(std::abs((x + z) * s), kHalfLength + kMargin);
        EXPECT_LE(std::abs((x - z) * s), kHalfWidth + kMargin);
      }
      onTheGround(r);
      EXPECT_EQ(r.stuckChecks, 0) << "never found stuck";
    }
  }
}

// The trail: two loops of 160-unit legs turned 45 degrees, east of (300, 0, -800) to the right, west
// of it to the left; the route starts again on the leg out of that corner.
TEST(BikeAiLapsTest, ASecondVersionBikeRidesThreeLapsOfItsFigureOfEight) {
  const float k = 160 * std::sqrt(0.5f);
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::map<std::string, Ride> rides = ride("bike_ai_trail", "bikeAIv2", 8, seed);
    ASSERT_EQ(rides.size(), 1u);
    const Ride& r = rides["AIBikeV2"];
    EXPECT_EQ(r.places.size(), 180u);
    EXPECT_GE(r.advances, 24) << "three laps of eight waypoints";
    for (const Vec3& p : r.places) {
      EXPECT_GE(p.x, 300 - k - kMargin);
      EXPECT_LE(p.x, 300 + 3 * k + kMargin);
      EXPECT_GE(p.z, -800 - kMargin);
      EXPECT_LE(p.z, -800 + 2 * k + kMargin);
    }
    onTheGround(r);
  }
}

}  // namespace
}  // namespace mr
