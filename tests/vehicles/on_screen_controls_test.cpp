// The player's car on its on-screen pedals, steering buttons and wheel, held through the UI in the
// gameplay scene (assets/scripts/car_on_screen_controls.json holds them; its dumps show the car).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

Vec3 vec(const json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Heading change from a to b in degrees, in (-180, 180], positive to the right.
float turned(float a, float b) {
  float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
  return d;
}

TEST(OnScreenControls, GasDrivesTheCarTheButtonsAndTheWheelSteerIt) {
  test::ScratchDir dir;
  test::RunResult r =
      test::runArgs(dir, {"--headless", "--fresh", "--script",
                          std::string(MILKRUN_ASSETS_DIR) + "/scripts/car_on_screen_controls.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<json> car, wheel;
  for (const json& l : r.lines("dump")) (l["what"] == "PlayerCar" ? car : wheel).push_back(l["data"]);
  ASSERT_EQ(car.size(), 4u);
  ASSERT_EQ(wheel.size(), 1u);
  const float heading0 = car[0]["rotation"][1].get<float>();
  const Vec3 gas = vec(car[1]["position"]) - vec(car[0]["position"]);
  EXPECT_GT(length(gas), 20.0f) << "four seconds on Gas";
  EXPECT_NEAR(turned(heading0, car[1]["rotation"][1].get<float>()), 0, 1)
      << "straight while no steering is held";
  EXPECT_GT(turned(car[1]["rotation"][1].get<float>(), car[2]["rotation"][1].get<float>()), 45)
      << "held right, it turns right";
  EXPECT_LT(turned(car[2]["rotation"][1].get<float>(), car[3]["rotation"][1].get<float>()), -45)
      << "the wheel dragged left turns it left";
  for (const json& c : wheel[0]["components"])
    if (c["type"] == "SteeringWheel") {
      EXPECT_NEAR(c["fields"]["input"].get<float>(), 0, 1e-4) << "let go, it centres";
    }
}

}  // namespace
}  // namespace mr
