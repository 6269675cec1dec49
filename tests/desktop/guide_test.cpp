// The HUD's round guide icon in a real window: driven up Main Street to the first junction of level 1,
// its yellow arrow turns to where the farm gate lies from the van (back and to the left, south-west),
// as the trace's turn of the icon and its pixels show; after a pause by key and the resume button,
// and after the reset button, it is still there and still turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "tests/desktop/shot.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

constexpr double kPi = 3.14159265358979;
// The icon's place on a 1280 x 720 screen: a 64-pixel disc centred 300 from the left, 120 down.
constexpr int kIconX = 300, kIconY = 120, kIconRadius = 30;
// Level 1's goal, the farm gate.
constexpr double kGoalX = -262, kGoalZ = -205;

bool arrowYellow(Shot::Px p) {
  return p.r > 200 && p.g > 150 && p.b < 110;
}

// The way the icon's yellow arrow points on the screen, in degrees (0 up, anticlockwise positive, as
// the icon turns); false with too few yellow pixels to tell. The arrow is mirror-symmetric about
// its axis, so the axis is the line through the disc's centre across which the yellow best
// reflects onto itself; its head end is the one where the yellow lies thicker (a chevron's corner
// against the shaft's end).
bool arrowAngle(const Shot& s, double& degrees, int& pixels) {
  std::set<std::pair<int, int>> yellow;  // x right, y up, from the disc's centre
  for (int dy = -kIconRadius; dy <= kIconRadius; ++dy)
    for (int dx = -kIconRadius; dx <= kIconRadius; ++dx)
      if (dx * dx + dy * dy <= kIconRadius * kIconRadius && arrowYellow(s.at(kIconX + dx, kIconY + dy)))
        yellow.insert({dx, -dy});
  pixels = static_cast<int>(yellow.size());
  if (pixels < 40) return false;
  const auto along = [](int phi) {
    const double t = phi * kPi / 180;
    return std::pair<double, double>{-std::sin(t), std::cos(t)};
  };
  int best = 0, bestHits = -1;
  for (int phi = 0; phi < 180; ++phi) {
    const auto [ax, ay] = along(phi);
    int hits = 0;
    for (const auto& [x, y] : yellow) {
      const double d = x * ax + y * ay;
      hits += yellow.count({static_cast<int>(std::lround(2 * d * ax - x)),
                            static_cast<int>(std::lround(2 * d * ay - y))}) > 0;
    }
    if (hits > bestHits) bestHits = hits, best = phi;
  }
  const auto [ax, ay] = along(best);
  double hi = -1e9, lo = 1e9;
  for (const auto& [x, y] : yellow) hi = std::max(hi, x * ax + y * ay), lo = std::min(lo, x * ax + y * ay);
  int nearHi = 0, nearLo = 0;
  for (const auto& [x, y] : yellow) {
    const double t = x * ax + y * ay;
    nearHi += t > hi - 8;
    nearLo += t < lo + 8;
  }
  degrees = nearHi >= nearLo ? best : best + 180;
  return true;
}

double apart(double a, double b) {
  double d = std::fmod(std::abs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

TEST(GuideIconInWindowTest, TurnsToTheGoalAtTheFirstJunctionAndOutlivesPauseAndReset) {
  ScratchDir dir;
  auto shot = [&](const char* name) {
    return R"({"screenshot": ")" + (dir.path() / name).string() + R"("})";
  };
  const std::string script =
      R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"frames": 2}, {"press": "OkButton"}, {"frames": 5},
    {"autopilot": {"to": [[0, 0, 212]], "speed": 10, "timeout": 30}},
    {"input": {"throttle": 0, "brake": 1}}, {"frames": 30}, )" +
      shot("junction.png") + R"(, {"dump": {"object": "PlayerCar"}}, {"dump": {"object": "ta"}},
    {"key": "Escape"}, {"frames": 5}, )" +
      shot("paused.png") + R"(, {"press": "ResumeBtn"}, {"frames": 5}, {"press": "refresh"}, {"frames": 20},
    )" +
      shot("after.png") + R"(, {"dump": {"object": "PlayerCar"}}, {"dump": {"object": "ta"}}]})";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto dumps = r.lines("dump");
  ASSERT_EQ(dumps.size(), 4u);

  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k ? "after the pause and the reset" : "at the junction");
    const auto& car = dumps[2 * k]["data"];
    const auto& icon = dumps[2 * k + 1]["data"];
    // The icon's turn is the goal's bearing from the van's nose, anticlockwise for the left.
    const double x = car["position"][0].get<double>(), z = car["position"][2].get<double>();
    const double yaw = car["rotation"][1].get<double>();
    const double bearing = std::atan2(kGoalX - x, kGoalZ - z) * 180 / kPi - yaw;  // clockwise
    const double turn = icon["local_rotation"][2].get<double>();
    EXPECT_LT(apart(turn, -bearing), 1) << "turn " << turn << " bearing " << bearing;
    EXPECT_EQ(icon["local_scale"][0].get<double>(), 1);  // shown, not collapsed
    // Up Main Street the farm gate lies behind on the left: the arrow points into the lower left.
    EXPECT_GT(turn, 100);
    EXPECT_LT(turn, 180);

    const Shot s = load(dir.path() / (k ? "after.png" : "junction.png"));
    ASSERT_EQ(s.width, 1280);
    double seen = 0;
    int pixels = 0;
    ASSERT_TRUE(arrowAngle(s, seen, pixels)) << pixels << " yellow pixels in the icon";
    EXPECT_LT(apart(seen, turn), 25) << "the arrow drawn at " << seen << ", turned " << turn;
  }
  // While paused the icon goes with the rest of the HUD.
  const Shot paused = load(dir.path() / "paused.png");
  double seen = 0;
  int pixels = 0;
  EXPECT_FALSE(arrowAngle(paused, seen, pixels)) << pixels;
}

}  // namespace
}  // namespace mr::test
