// The game in a real window: scripts run with --window draw every frame, and the screenshot step
// shows what a player sees. Checked on regions and colours of the screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "tests/desktop/game_window.h"
#include "tests/desktop/shot.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

std::string shotStep(const ScratchDir& dir, const std::string& name) {
  return R"({"screenshot": ")" + (dir.path() / name).string() + R"("})";
}

// Level 1 from its instruction panel, confirmed with its OK button, then two shots half a second
// apart.
std::string level1Script(const ScratchDir& dir, const std::string& extraSteps, bool shots = true) {
  return R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"frames": 2},
    {"expect": {"active": "Instruction1"}},
    {"press": "OkButton"},
    {"expect": {"inactive": "panel"}},
    {"frames": 30})" +
         (shots ? ", " + shotStep(dir, "a.png") + R"(, {"frames": 15}, )" + shotStep(dir, "b.png")
                : std::string(R"(, {"frames": 15})")) +
         extraSteps + "]}";
}

// The share of the pixels of [x0, x1) x [y0, y1) (fractions) that differ between two shots.
double changed(const Shot& a, const Shot& b, double x0, double y0, double x1, double y1) {
  int n = 0, moved = 0;
  for (int y = static_cast<int>(y0 * a.height); y < static_cast<int>(y1 * a.height); ++y)
    for (int x = static_cast<int>(x0 * a.width); x < static_cast<int>(x1 * a.width); ++x, ++n) {
      Shot::Px p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12) ++moved;
    }
  return n ? static_cast<double>(moved) / n : 0;
}

TEST(WindowTest, LevelOneShowsSkyGroundAndThePlayersCar) {
  ScratchDir dir;
  RunResult r = runWindowed(dir, level1Script(dir, ""), {"--fresh", "--stats", "--no-ui"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot a = load(dir.path() / "a.png");
  ASSERT_EQ(a.width, 1280);
  ASSERT_EQ(a.height, 720);
  // Sky above the horizon (between the lamp posts either side of the road), ground (grass, road)
  // below it, nothing of the sky there.
  EXPECT_GT(a.share(0.15, 0, 0.85, 0.12, sky), 0.95);
  EXPECT_LT(a.share(0, 0.8, 1, 1, sky), 0.02);
  EXPECT_GT(a.share(0, 0.5, 1, 1, [](Shot::Px p) { return p.g > p.b + 30 && p.g > p.r; }), 0.15);  // grass
  // The player's milk van (its blue rear doors) stands in the middle third, and nowhere else.
  EXPECT_GT(a.share(1.0 / 3, 1.0 / 3, 2.0 / 3, 1, vanBlue), 0.1);
  EXPECT_LT(a.share(0, 0, 1.0 / 4, 1, vanBlue), 0.01);
  EXPECT_LT(a.share(3.0 / 4, 0, 1, 1, vanBlue), 0.01);
  // The frame times at exit, one JSON line.
  auto at = r.err.find("{\"frames\": ");
  ASSERT_NE(at, std::string::npos) << r.err;
  auto stats = nlohmann::json::parse(r.err.substr(at, r.err.find('\n', at) - at));
  EXPECT_GE(stats["frames"].get<int>(), 45);
  for (const char* k : {"logic_ms", "draw_ms", "frame_ms"}) {
    EXPECT_GT(stats[k]["median"].get<double>(), 0) << k;
    EXPECT_GE(stats[k]["worst"].get<double>(), stats[k]["p95"].get<double>()) << k;
  }
}

TEST(WindowTest, TheSeaScrollsAndStandsStillWhenItsScrollingStops) {
  ScratchDir dir;
  // Level 12 starts out on the sea. Shots a and b three seconds apart (the sea flows slowly); then
  // the sea's scrolling is stopped (set-up only), and c and d, the same time apart, must match: the
  // camera stood still.
  const std::string stop =
      R"({"set": {"object": "Sea", "component": "repeattex", "field": "scrollSpeed", "value": 0}})";
  RunResult r =
      runWindowed(dir,
                  R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 12}, "steps": [
    {"frames": 2}, {"press": "OkButton"}, {"frames": 30}, )" +
                      shotStep(dir, "a.png") + R"(, {"frames": 90}, )" + shotStep(dir, "b.png") + ", " +
                      stop + R"(, {"frames": 1}, )" + shotStep(dir, "c.png") + R"(, {"frames": 90}, )" +
                      shotStep(dir, "d.png") + "]}",
                  {"--fresh", "--size", "640x360", "--no-ui"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot a = load(dir.path() / "a.png"), b = load(dir.path() / "b.png");
  Shot c = load(dir.path() / "c.png"), d = load(dir.path() / "d.png");
  ASSERT_EQ(a.width, 640);
  auto water = [](Shot::Px p) { return p.b > 150 && p.b > p.r + 60 && p.g < p.b; };
  ASSERT_GT(a.share(0, 0.6, 1, 1, water), 0.9) << "level 12 should start out on the sea";
  // The ship rocks a little, so the still sea changes a little too; the scrolling one far more.
  const double scrolling = changed(a, b, 0, 0.6, 1, 1), still = changed(c, d, 0, 0.6, 1, 1);
  EXPECT_GT(scrolling, 0.06);
  EXPECT_GT(scrolling, 4 * still) << "still: " << still;
}

TEST(WindowTest, ABurningCarShowsItsFire) {
  ScratchDir dir;
  // Level 1's thief, looked at by the chase camera (set-up), before and after its health asks for
  // the fire the game switches on.
  RunResult r =
      runWindowed(dir,
                  R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"frames": 2}, {"press": "OkButton"},
    {"set": {"object": "DRVMainCamera", "component": "ChaseCamera", "field": "target", "value": "Enemy1_1"}},
    {"frames": 40}, )" +
                      shotStep(dir, "before.png") +
                      R"(,
    {"set": {"object": "ChaseBumper", "component": "enemyhealth", "field": "ok", "value": true}},
    {"frames": 20}, {"expect": {"active": "Fire"}}, )" +
                      shotStep(dir, "after.png") + "]}",
                  {"--fresh", "--size", "640x360", "--no-ui"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto flame = [](Shot::Px p) {
    return p.r > 200 && p.g > 90 && p.g < 200 && p.b < 100 && p.g - p.b > 50 && p.r - p.g > 60;
  };
  const double before = load(dir.path() / "before.png").share(0.3, 0.2, 0.7, 0.8, flame);
  const double after = load(dir.path() / "after.png").share(0.3, 0.2, 0.7, 0.8, flame);
  EXPECT_LT(before, 0.002);
  EXPECT_GT(after, 0.01);
}

TEST(WindowTest, TheTraceInAWindowIsTheHeadlessOne) {
  ScratchDir dir;
  RunResult windowed = runWindowed(dir, level1Script(dir, "", false), {"--fresh"});
  ASSERT_EQ(windowed.status, 0) << windowed.err;
  RunResult headless = runScript(dir, level1Script(dir, "", false), {"--fresh"});
  ASSERT_EQ(headless.status, 0) << headless.err;
  EXPECT_EQ(windowed.out, headless.out);
}

TEST(WindowTest, TheDebugOverlayDrawsOverTheGame) {
  ScratchDir dir;
  const std::string script = R"({"steps": [{"frames": 5}, )" + shotStep(dir, "o.png") + "]}";
  RunResult shown = runWindowed(dir, script, {"--fresh", "--overlay", "--no-ui"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  Shot o = load(dir.path() / "o.png");
  // Its dark panel stands in the top left corner, where the sky was.
  auto panel = [](Shot::Px p) { return p.r < 70 && p.g < 70 && p.b < 90; };
  EXPECT_GT(o.share(0.02, 0.1, 0.3, 0.5, panel), 0.8);
  EXPECT_GT(o.share(0.6, 0, 1, 0.3, sky), 0.95);
  RunResult hidden = runWindowed(dir, script, {"--fresh", "--no-ui"});
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  EXPECT_LT(load(dir.path() / "o.png").share(0.02, 0.1, 0.3, 0.5, panel), 0.01);
}

TEST(WindowTest, TheMainMenuIsDrawn) {
  ScratchDir dir;
  RunResult r = runWindowed(dir, R"({"steps": [{"frames": 5}, )" + shotStep(dir, "menu.png") + "]}",
                            {"--fresh", "--no-ui"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot s = load(dir.path() / "menu.png");
  ASSERT_EQ(s.width, 1280);
  EXPECT_GT(s.share(0, 0, 1, 0.3, sky), 0.95);
  EXPECT_LT(s.share(0, 0.8, 1, 1, sky), 0.05);
}

TEST(WindowTest, AMaterialOrShapeNoTableKnowsIsMagentaAndReportedOnce) {
  struct Case {
    const char* field;
    const char* value;  // JSON
    const char* line;   // reported once
  };
  const Case cases[] = {
      {"materials", R"(["NoSuchPaint"])",
       "PlayerCar/CarLook/Body: no material \"NoSuchPaint\" in the material table"},
      {"shape", R"("pyramid")", "PlayerCar/CarLook/Body: no shape \"pyramid\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ScratchDir dir;
    RunResult r = runWindowed(dir,
                              level1Script(dir, R"(,
    {"set": {"object": "Body", "component": "MeshRenderer", "field": ")" +
                                                    std::string(c.field) + R"(", "value": )" + c.value +
                                                    R"(}},
    {"frames": 3}, )" + shotStep(dir, "c.png")),
                              {"--fresh", "--size", "640x360", "--no-ui"});
    ASSERT_EQ(r.status, 0) << r.err;
    Shot shot = load(dir.path() / "c.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 360);
    EXPECT_GT(shot.share(1.0 / 3, 1.0 / 3, 2.0 / 3, 1, magenta), 0.05);
    auto first = r.err.find(c.line);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.line, first + 1), std::string::npos) << r.err;
  }
}

// The box around the pixels that pass `pred` inside [x0, x1) x [y0, y1) (pixels); empty when none
// do.
struct PixelBox {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0; }
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};
PixelBox boxOf(const Shot& s, int x0, int y0, int x1, int y1, const std::function<bool(Shot::Px)>& pred) {
  PixelBox b;
  for (int y = std::max(y0, 0); y < std::min(y1, s.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, s.width); ++x)
      if (pred(s.at(x, y))) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

TEST(WindowTest, ThreeDLabelsShowAccentsAndABoxForACharacterNoFontHas) {
  ScratchDir dir;
  // The milk van's sign on its rear doors, written over (set-up) with one letter at a time.
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"e", "e"}, {"e-acute", "\u00e9"}, {"milk-glass", "\U0001F95B"}};
  std::string steps;
  for (const auto& [name, text] : labels)
    steps += R"(, {"set": {"object": "MilkSign", "component": "TextMesh", "field": "text", "value": ")" +
             text + R"("}}, {"frames": 1}, )" + shotStep(dir, name + ".png");
  RunResult r = runWindowed(dir, level1Script(dir, steps, false), {"--fresh", "--no-ui"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto white = [](Shot::Px p) { return p.r > 190 && p.g > 190 && p.b > 190; };
  // Each letter on the middle of the doors (their box takes in the van's white above the side
  // flaps).
  auto letter = [&](const std::string& name) {
    Shot s = load(dir.path() / (name + ".png"));
    EXPECT_EQ(s.width, 1280);
    PixelBox doors = boxOf(s, s.width / 3, s.height / 3, 2 * s.width / 3, s.height, vanBlue);
    EXPECT_FALSE(doors.empty()) << name;
    const int quarter = doors.width() / 4;
    return std::pair{s, boxOf(s, doors.x0 + quarter, doors.y0 + 3, doors.x1 - quarter, doors.y1 - 2, white)};
  };
  auto [eShot, e] = letter("e");
  auto [acuteShot, acute] = letter("e-acute");
  auto [glassShot, glass] = letter("milk-glass");
  ASSERT_FALSE(e.empty());
  ASSERT_FALSE(acute.empty());
  ASSERT_FALSE(glass.empty());
  // One letter as wide as the plain one, its accent standing above it (not two question marks).
  EXPECT_NEAR(acute.width(), e.width(), 2);
  EXPECT_LT(acute.y0, e.y0 - 3);
  EXPECT_NEAR(acute.y1, e.y1, 1);
  // The milk glass no font has: a hollow box, its sides drawn and its middle the doors' blue.
  EXPECT_GT(glass.height(), e.height());
  const int midX = (glass.x0 + glass.x1) / 2, midY = (glass.y0 + glass.y1) / 2;
  EXPECT_TRUE(vanBlue(glassShot.at(midX, midY)));
  int left = 0, right = 0;
  for (int y = glass.y0; y <= glass.y1; ++y) {
    left += white(glassShot.at(glass.x0, y)) || white(glassShot.at(glass.x0 + 1, y));
    right += white(glassShot.at(glass.x1, y)) || white(glassShot.at(glass.x1 - 1, y));
  }
  EXPECT_GT(left, glass.height() * 3 / 4);
  EXPECT_GT(right, glass.height() * 3 / 4);
}

// The size of the X window as the X server has it ("Geometry: 1280x720" from xdotool).
std::pair<int, int> geometry(Game& game) {
  const std::string out = output("xdotool getwindowgeometry " + game.window());
  int w = 0, h = 0;
  const auto at = out.find("Geometry: ");
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "Geometry: %dx%d", &w, &h);
  return {w, h};
}

TEST(WindowTest, F11AndResizingTheWindowTakeTheWorldAndTheScreensAlong) {
  NEED_XDOTOOL();
  ScratchDir dir;
  // Level 1 in a 960x540 window; the script waits for what the player does: F11 (the whole
  // 1280x720 screen of Xvfb), F11 again (back to the window), then the window dragged to 800x600,
  // to 1000x600, F11 and F11 again, and Esc.
  auto shot = [&](const std::string& name) { return (dir.path() / (name + ".png")).string(); };
  auto untilSize = [&](const std::string& name, int w, int h) {
    return R"({"until": {"until": {"window_size": [)" + std::to_string(w) + ", " + std::to_string(h) +
           R"(]}, "timeout": 30}}, {"frames": 3}, {"screenshot": ")" + shot(name) + R"("})";
  };
  auto script = dir.write(
      "resize.json",
      R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [
    {"frames": 2}, {"press": "OkButton"}, {"frames": 30}, {"screenshot": ")" +
          shot("window") + R"("}, )" + untilSize("full", 1280, 720) + ", " + untilSize("back", 960, 540) +
          ", " + untilSize("resized", 800, 600) + ", " + untilSize("wider", 1000, 600) + ", " +
          untilSize("full-again", 1280, 720) + ", " + untilSize("wider-again", 1000, 600) +
          R"(, {"until": {"until": {"active": "PauseDialog"}, "timeout": 120}}]})");
  Game game(
      dir, {"--window", "--fresh", "--size", "960x540", "--script", script.string(), "--trace", "/dev/null"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, shot("window"), 120)) << game.err();
  game.key("F11");
  ASSERT_TRUE(waitFor(game, shot("full"), 120)) << game.err();
  // The picture is drawn for the window the player sees: the X window itself covers the screen
  // (Xvfb has no window manager to grant full screen, so the game does it), not a 1280x720 picture
  // cut off by a window that kept its 960x540.
  EXPECT_EQ(geometry(game), std::make_pair(1280, 720));
  game.key("F11");
  ASSERT_TRUE(waitFor(game, shot("back"), 120)) << game.err();
  EXPECT_EQ(geometry(game), std::make_pair(960, 540));
  game.xdo("windowsize " + game.window() + " 800 600");
  ASSERT_TRUE(waitFor(game, shot("resized"), 120)) << game.err();
  // Resized by the player first, then F11: the same, and back at the player's size.
  game.xdo("windowsize " + game.window() + " 1000 600");
  ASSERT_TRUE(waitFor(game, shot("wider"), 120)) << game.err();
  game.key("F11");
  ASSERT_TRUE(waitFor(game, shot("full-again"), 120)) << game.err();
  EXPECT_EQ(geometry(game), std::make_pair(1280, 720));
  game.key("F11");
  ASSERT_TRUE(waitFor(game, shot("wider-again"), 120)) << game.err();
  EXPECT_EQ(geometry(game), std::make_pair(1000, 600));
  game.key("Escape");  // the script ends on the pause
  ASSERT_EQ(game.wait(60), 0) << game.err();

  // Each window: the whole image drawn (sky across the top, the ground across the bottom), the
  // van in the middle third as the 3D view keeps its proportions, and the screens laid out to
  // its corners: the pause button's dark icon in the top-right corner, the steering arrows'
  // light discs at the bottom left.
  auto navy = [](Shot::Px p) { return p.r < 60 && p.g < 80 && p.b > 60 && p.b < 130; };
  auto disc = [](Shot::Px p) { return p.r > 200 && p.g > 225 && p.b > 235; };
  const struct {
    const char* name;
    int width, height;
  } sizes[] = {{"window", 960, 540},      {"full", 1280, 720},  {"back", 960, 540},
               {"resized", 800, 600},     {"wider", 1000, 600}, {"full-again", 1280, 720},
               {"wider-again", 1000, 600}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.name);
    Shot s = load(shot(size.name));
    ASSERT_EQ(s.width, size.width);
    ASSERT_EQ(s.height, size.height);
    EXPECT_GT(s.share(0, 0, 1, 0.05, sky), 0.9);
    EXPECT_LT(s.share(0.35, 0.9, 0.65, 1, sky), 0.02);  // between the pedals and the arrows
    EXPECT_GT(s.share(1.0 / 3, 1.0 / 3, 2.0 / 3, 1, vanBlue), 0.05);
    EXPECT_GT(s.share(0.85, 0, 1, 0.25, navy), 0.01);
    EXPECT_GT(s.share(0, 0.65, 0.3, 1, disc), 0.1);
  }
}

TEST(WindowTest, StartedInFullScreenTheWindowCoversTheScreenAndF11BringsBackItsSize) {
  NEED_XDOTOOL();
  ScratchDir dir;
  const auto full = dir.path() / "full.png", back = dir.path() / "back.png";
  auto script = dir.write("full.json", R"({"steps": [
    {"until": {"until": {"window_size": [1280, 720]}, "timeout": 30}}, {"frames": 3},
    {"screenshot": ")" + full.string() + R"("},
    {"until": {"until": {"window_size": [960, 540]}, "timeout": 120}}, {"frames": 3},
    {"screenshot": ")" + back.string() + R"("}]})");
  Game game(dir, {"--window", "--fresh", "--fullscreen", "--size", "960x540", "--script", script.string(),
                  "--trace", "/dev/null"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, full, 120)) << game.err();
  EXPECT_EQ(geometry(game), std::make_pair(1280, 720));  // Xvfb has no window manager to do it
  game.key("F11");
  ASSERT_TRUE(waitFor(game, back, 120)) << game.err();
  ASSERT_EQ(game.wait(60), 0) << game.err();
  EXPECT_EQ(load(full).width, 1280);
  EXPECT_EQ(load(back).width, 960);
}

TEST(WindowTest, AScreenshotNeedsAWindow) {
  ScratchDir dir;
  RunResult r = runScript(dir, R"({"steps": [{"frames": 1}, )" + shotStep(dir, "x.png") + "]}", {"--fresh"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a screenshot needs a window"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

}  // namespace
}  // namespace mr::test
