// Level 11's computer bikes on the gameplay scene's route, headless: the bundled script rides them
// for four minutes and dumps both every second; here their laps are counted and their places
// checked against the course, for a few random seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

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
  double farthestAlong = 0, farthestAcross = 0;
  double lowest = 1e9, highest = -1e9;
  int stuckChecks = 0;
  int samples = 0;
};

std::map<std::string, Ride> ride(unsigned seed) {
  test::ScratchDir dir;
  test::RunResult r = test::runArgs(dir, {"--headless", "--fresh", "--seed", std::to_string(seed), "--script",
                                          std::string(MILKRUN_ASSETS_DIR) + "/scripts/bike_ai_laps.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, Ride> out;
  std::map<std::string, int> lastIndex;
  const double s = std::sqrt(0.5);
  for (const json& line : r.lines("dump")) {
    const json& d = line["data"];
    const std::string name = d["name"];
    Ride& ride = out[name];
    for (const json& c : d["components"]) {
      if (c["type"] != "bikeAI1") continue;
      const int index = c["fields"]["index"];
      if (lastIndex.count(name)) ride.advances += (index - lastIndex[name] + 4) % 4;
      lastIndex[name] = index;
      ride.stuckChecks = c["fields"]["flag_vold"];
    }
    const double x = d["position"][0].get<double>() - kCentreX, z = d["position"][2].get<double>() - kCentreZ;
    ride.farthestAlong = std::max(ride.farthestAlong, std::abs((x + z) * s));
    ride.farthestAcross = std::max(ride.farthestAcross, std::abs((x - z) * s));
    ride.lowest = std::min(ride.lowest, d["position"][1].get<double>());
    ride.highest = std::max(ride.highest, d["position"][1].get<double>());
    ++ride.samples;
  }
  return out;
}

TEST(BikeAiLapsTest, TwoComputerBikesRideThreeLapsAndStayOnTheCourse) {
  for (unsigned seed : {1u, 2u, 5u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::map<std::string, Ride> rides = ride(seed);
    ASSERT_EQ(rides.size(), 2u);
    for (const auto& [name, r] : rides) {
      SCOPED_TRACE(name);
      EXPECT_EQ(r.samples, 240);
      EXPECT_GE(r.advances, 12) << "three laps of four waypoints";
      EXPECT_LE(r.farthestAlong, kHalfLength + kMargin);
      EXPECT_LE(r.farthestAcross, kHalfWidth + kMargin);
      EXPECT_GT(r.lowest, -0.5) << "on the ground";
      EXPECT_LT(r.highest, 0.5);
      EXPECT_EQ(r.stuckChecks, 0) << "never found stuck";
    }
  }
}

}  // namespace
}  // namespace mr
