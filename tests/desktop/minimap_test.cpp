// The HUD's minimap in a real window: as the player drives level 1, the vehicle's icon moves over the
// map and the goal's icon lies the way to the farm gate. Found in the screenshots by their colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/desktop/shot.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

// The map's place on a 1280 x 720 screen (its top-left corner 25, 85; 230 x 170 pixels).
constexpr int kMapX0 = 25, kMapY0 = 85, kMapX1 = 255, kMapY1 = 255;

bool playerIcon(Shot::Px p) {  // the vehicle's blue disc
  return std::abs(p.r - 47) < 25 && std::abs(p.g - 111) < 25 && std::abs(p.b - 214) < 25;
}
bool goalIcon(Shot::Px p) {  // the yellow pin
  return p.r > 220 && p.g > 160 && p.b < 110;
}

struct Spot {
  double x = 0, y = 0;
  int pixels = 0;
};
Spot centre(const Shot& s, bool (*pred)(Shot::Px)) {
  Spot c;
  for (int y = kMapY0; y < kMapY1; ++y)
    for (int x = kMapX0; x < kMapX1; ++x)
      if (pred(s.at(x, y))) {
        c.x += x;
        c.y += y;
        ++c.pixels;
      }
  if (c.pixels) c = {c.x / c.pixels, c.y / c.pixels, c.pixels};
  return c;
}

// The angle in degrees between the screen vector from the vehicle's icon to the goal's (y down) and
// the world vector from the car to the goal (x east, z north).
double offBy(const Spot& me, const Spot& goal, double dx, double dz) {
  const double a = std::atan2(-(goal.y - me.y), goal.x - me.x), b = std::atan2(dz, dx);
  double d = std::abs(a - b) * 180 / 3.14159265358979;
  return d > 180 ? 360 - d : d;
}

TEST(MinimapInWindowTest, DrivingMovesTheVehiclesIconAndTheGoalsIconPointsAtTheGoal) {
  ScratchDir dir;
  auto shot = [&](const char* name) {
    return R"({"screenshot": ")" + (dir.path() / name).string() + R"("})";
  };
  const std::string script =
      R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"frames": 2}, {"press": "OkButton"}, {"frames": 10}, )" +
      shot("a.png") + R"(, {"dump": {"object": "PlayerCar"}},
    {"autopilot": {"to": [[0, 0, 214], [-20, 0, 220], [-120, 0, 220]], "speed": 12, "timeout": 40}},
    {"frames": 2}, )" +
      shot("b.png") + R"(, {"dump": {"object": "PlayerCar"}}]})";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto dumps = r.lines("dump");
  ASSERT_EQ(dumps.size(), 2u);
  const Shot a = load(dir.path() / "a.png"), b = load(dir.path() / "b.png");
  ASSERT_EQ(a.width, 1280);
  const Spot meA = centre(a, playerIcon), meB = centre(b, playerIcon);
  const Spot goalA = centre(a, goalIcon), goalB = centre(b, goalIcon);
  ASSERT_GT(meA.pixels, 50);
  ASSERT_GT(goalA.pixels, 50);
  // A hundred and twenty metres west: the vehicle's icon went left; the goal's stayed.
  EXPECT_LT(meB.x, meA.x - 15);
  EXPECT_NEAR(goalB.x, goalA.x, 3);
  EXPECT_NEAR(goalB.y, goalA.y, 3);
  // From both places the goal's icon lies the way to the farm gate (-262, -205).
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& p = dumps[k]["data"]["position"];
    const double dx = -262 - p[0].get<double>(), dz = -205 - p[2].get<double>();
    EXPECT_LT(offBy(k ? meB : meA, k ? goalB : goalA, dx, dz), 12) << "shot " << k;
  }
}

}  // namespace
}  // namespace mr::test
