// The HUD's minimap in a real window: as the player drives level 1, the vehicle's icon moves along the
// roads of the map and the goal's icon lies the way to the farm gate, at the end of its road. Found
// in the screenshots by their colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/desktop/game_window.h"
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
bool road(Shot::Px p) {  // the map's light roads, not the icons' white rims
  return std::abs(p.r - 237) < 10 && std::abs(p.g - 227) < 10 && std::abs(p.b - 204) < 12;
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

int count(const Shot& s, bool (*pred)(Shot::Px)) {
  int n = 0;
  for (int y = kMapY0; y < kMapY1; ++y)
    for (int x = kMapX0; x < kMapX1; ++x) n += pred(s.at(x, y));
  return n;
}

// The directions (in eighths of a turn, 0 east, counted anticlockwise) in which road shows just
// outside an icon of this radius: where the road under it comes out.
std::vector<int> roadsOut(const Shot& s, const Spot& at, double radius) {
  std::vector<int> out;
  for (int eighth = 0; eighth < 8; ++eighth) {
    int hits = 0;
    for (double a = (eighth - 0.5) * 45; a < (eighth + 0.5) * 45; a += 3)
      for (double d = radius + 2; d < radius + 14; d += 1) {
        const double t = a * 3.14159265358979 / 180;
        const int x = static_cast<int>(std::lround(at.x + d * std::cos(t)));
        const int y = static_cast<int>(std::lround(at.y - d * std::sin(t)));
        if (x >= kMapX0 && x < kMapX1 && y >= kMapY0 && y < kMapY1 && road(s.at(x, y))) ++hits;
      }
    if (hits >= 3) out.push_back(eighth);
  }
  return out;
}
// Whether road comes out on two opposite sides (the icon sits on the road, not beside it).
bool through(const std::vector<int>& sides) {
  for (int a : sides)
    for (int b : sides)
      if ((b - a + 8) % 8 >= 3 && (b - a + 8) % 8 <= 5) return true;
  return false;
}
std::string list(const std::vector<int>& sides) {
  std::string t;
  for (int e : sides) t += std::to_string(e * 45) + " ";
  return t;
}

// The angle in degrees between the screen vector from the vehicle's icon to the goal's (y down) and
// the world vector from the car to the goal (x east, z north).
double offBy(const Spot& me, const Spot& goal, double dx, double dz) {
  const double a = std::atan2(-(goal.y - me.y), goal.x - me.x), b = std::atan2(dz, dx);
  double d = std::abs(a - b) * 180 / 3.14159265358979;
  return d > 180 ? 360 - d : d;
}

TEST(MinimapInWindowTest, DrivingMovesTheVehiclesIconAlongTheMapsRoadsAndTheGoalsIconPointsAtTheGoal) {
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
  // The map shows its roads, and the vehicle's icon sits on one: on Main Street at the start (it
  // comes out south, behind the heading mark's north), on the Farm Lane (east and west) once driven
  // west along it.
  for (const Shot* s : {&a, &b}) EXPECT_GT(count(*s, road), 800);
  const auto startSides = roadsOut(a, meA, 15), laneSides = roadsOut(b, meB, 15);
  EXPECT_TRUE(std::count(startSides.begin(), startSides.end(), 6)) << "south: " << list(startSides);
  EXPECT_TRUE(through(laneSides)) << list(laneSides);
  EXPECT_TRUE(std::count(laneSides.begin(), laneSides.end(), 4)) << "west: " << list(laneSides);
  // The farm gate's pin stands at the end of the West Lane, which runs north from it.
  const auto goalSides = roadsOut(a, goalA, 20);
  EXPECT_TRUE(std::count(goalSides.begin(), goalSides.end(), 2)) << list(goalSides);
}

TEST(MinimapInWindowTest, DrivenOffTheMapsFrameByHeldKeysTheMapFollowsTheVehicle) {
  NEED_XDOTOOL();
  ScratchDir dir;
  // Up held from the start of level 1, straight ahead up Main Street rather than the way the arrow
  // points, off the top of the frame that held the start and the farm gate. The script marks the
  // start (a.png, the pedal down) and eight seconds later (b.png), when the test lets go.
  const auto shown = dir.path() / "panel.png", a = dir.path() / "a.png", b = dir.path() / "b.png";
  const auto script = dir.write(
      "drive.json", R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"until": {"until": {"active": "OkButton"}, "timeout": 60}},
    {"screenshot": ")" + shown.string() +
                        R"("},
    {"until": {"until": {"inactive": "panel"}, "timeout": 120}},
    {"until": {"until": {"field": {"object": "Gas", "component": "PedalButton", "field": "pressed", "value": true}},
               "timeout": 120}},
    {"screenshot": ")" + a.string() +
                        R"("}, {"dump": {"object": "PlayerCar"}},
    {"seconds": 8},
    {"screenshot": ")" + b.string() +
                        R"("}, {"dump": {"object": "PlayerCar"}},
    {"until": {"until": {"field": {"object": "Gas", "component": "PedalButton", "field": "pressed", "value": false}},
               "timeout": 120}}]})");
  const auto trace = dir.path() / "trace.jsonl";
  Game game(dir,
            {"--window", "--script", script.string(), "--trace", trace.string(), "--fresh", "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, shown)) << game.err();
  game.key("Return");
  sleepFor(0.5);
  game.down("Up");
  const bool driven = waitFor(game, b, 300);
  game.up("Up");
  ASSERT_TRUE(driven) << game.err();
  ASSERT_EQ(game.wait(120), 0) << game.err();

  std::vector<nlohmann::json> dumps;
  for (const nlohmann::json& l : traceOf(trace))
    if (l["type"] == "dump") dumps.push_back(l);
  ASSERT_EQ(dumps.size(), 2u);
  const auto &from = dumps[0]["data"]["position"], &to = dumps[1]["data"]["position"];
  const Shot atStart = load(a), driven8s = load(b);
  const Spot meB = centre(driven8s, playerIcon);
  const Spot goalA = centre(atStart, goalIcon), goalB = centre(driven8s, goalIcon);
  ASSERT_GT(meB.pixels, 50);
  ASSERT_GT(goalB.pixels, 50);
  // Driven north well past the top of the frame that held the start and the gate (some 50 m).
  EXPECT_GT(to[2].get<double>() - from[2].get<double>(), 70) << from << " to " << to;
  // The vehicle's icon whole inside the map with its heading mark, not stuck on its top edge (where
  // the blue of the two is centred 18 pixels under the map's top); the frame moved with it, so the
  // goal's icon went down.
  EXPECT_GT(meB.y, kMapY0 + 22) << "the vehicle's icon at " << meB.x << ", " << meB.y;
  EXPECT_LT(meB.y, kMapY1 - 28);
  EXPECT_GT(goalB.y, goalA.y + 8) << "the goal's icon at " << goalB.y << ", was " << goalA.y;
  EXPECT_NEAR(goalB.x, goalA.x, 3);
}

}  // namespace
}  // namespace mr::test
