// Every screen as a player sees it in the window: the menu, level selection with an unlocked and a
// locked card, the first level's instruction panel, the HUD in play, the pause dialog and the
// level-complete dialog after it slid in; checked on regions of the screenshots (a button's rect
// has its fill colour, a dialog covers the middle, a label's rect holds text), and a click at the
// drawn play button, through the pointer's path, opens level selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/desktop/shot.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

// A rectangle of the screenshot in pixels (the layout's 1280x720 canvas at its reference size).
struct Px {
  int x0, y0, x1, y1;
};

double share(const Shot& s, Px r, const std::function<bool(Shot::Px)>& pred) {
  return s.share(static_cast<double>(r.x0) / s.width, static_cast<double>(r.y0) / s.height,
                 static_cast<double>(r.x1) / s.width, static_cast<double>(r.y1) / s.height, pred);
}

bool orange(Shot::Px p) {
  return p.r > 200 && p.g > 90 && p.g < 190 && p.b < 80;
}
bool green(Shot::Px p) {
  return p.g > 130 && p.r < 110 && p.b < 130 && p.g > p.r + 60;
}
bool cream(Shot::Px p) {
  return p.r > 235 && p.g > 220 && p.b > 190 && p.b < 245;
}
bool navyText(Shot::Px p) {
  return p.r < 80 && p.g < 90 && p.b < 130 && p.b > p.r;
}
bool white(Shot::Px p) {
  return p.r > 235 && p.g > 235 && p.b > 235;
}
bool light(Shot::Px p) {
  return p.r > 215 && p.g > 225 && p.b > 235;
}
bool lockShade(Shot::Px p) {
  return p.r < 110 && p.g < 130 && p.b > 70 && p.b < 170;
}
bool advertStrip(Shot::Px p) {
  return p.r < 70 && p.g < 75 && p.b < 90;
}

std::string shot(const ScratchDir& dir, const char* name) {
  return R"({"screenshot": ")" + (dir.path() / name).string() + R"("})";
}

TEST(ScreensTest, MenuAndLevelSelectionAreDrawnAndTheDrawnPlayButtonTakesTheClick) {
  ScratchDir dir;
  // BtnPlay rests with its centre at (640, 302), 380 x 124.
  const std::string script = R"({"steps": [{"frames": 2}, )" + shot(dir, "first.png") +
                             R"(, {"press": "DeclineBtn"}, {"press": "PolicyAccept"}, {"seconds": 3.7}, )" +
                             shot(dir, "menu.png") + R"(, {"click_at": [640, 302]}, {"frames": 2},
      {"expect": {"scene": "LevelSelection"}}, {"seconds": 0.5}, )" +
                             shot(dir, "unlocked.png") + R"(, {"press": "ArrowNext"}, {"frames": 2}, )" +
                             shot(dir, "locked.png") + "]}";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;

  Shot first = load(dir.path() / "first.png");
  ASSERT_EQ(first.width, 1280);
  EXPECT_GT(share(first, {60, 580, 1220, 615}, cream), 0.6) << "the consent sheet along the bottom";
  EXPECT_GT(share(first, {300, 140, 980, 220}, navyText), 0.03) << "the privacy panel's words";

  Shot menu = load(dir.path() / "menu.png");
  EXPECT_GT(share(menu, {0, 0, 1280, 50}, advertStrip), 0.8) << "the banner advert's strip at the top";
  EXPECT_GT(share(menu, {560, 248, 740, 262}, orange), 0.9) << "the play button's fill";
  EXPECT_GT(share(menu, {600, 270, 760, 335}, white), 0.08) << "its word";
  EXPECT_GT(share(menu, {300, 90, 980, 190}, navyText), 0.08) << "the title's letters";

  Shot unlocked = load(dir.path() / "unlocked.png");
  EXPECT_GT(share(unlocked, {510, 200, 770, 420}, light), 0.4) << "level 1's card, open";
  EXPECT_GT(share(unlocked, {520, 440, 760, 490}, navyText), 0.05) << "its number";
  EXPECT_LT(share(unlocked, {510, 200, 770, 420}, lockShade), 0.1);
  Shot locked = load(dir.path() / "locked.png");
  EXPECT_GT(share(locked, {500, 190, 780, 280}, lockShade), 0.8) << "level 2's card under its lock";
  EXPECT_GT(share(locked, {600, 290, 680, 380}, white), 0.5) << "the padlock";
}

TEST(ScreensTest, LevelOneFromItsInstructionToTheCompleteDialog) {
  ScratchDir dir;
  const std::string script =
      R"({"start": {"scene": "Gameplay", "level": 1, "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}},
      "steps": [{"frames": 3}, )" +
      shot(dir, "instruction.png") + R"(, {"press": "OkButton"}, {"seconds": 1}, )" + shot(dir, "hud.png") +
      R"(, {"press": "PauseBtn"}, {"frames": 3}, )" + shot(dir, "pause.png") +
      R"(, {"press": "ResumeBtn"}, {"frames": 2},
      {"trigger": {"event": "enter", "object": "PlayerCar", "other": "wining"}},
      {"until": {"until": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"LevelCompleted": "=1"}}}, "timeout": 6}},
      {"seconds": 1.1}, )" +
      shot(dir, "complete.png") + "]}";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;

  Shot instruction = load(dir.path() / "instruction.png");
  ASSERT_EQ(instruction.width, 1280);
  EXPECT_GT(share(instruction, {300, 420, 980, 460}, cream), 0.5) << "the panel covers the middle";
  EXPECT_GT(share(instruction, {300, 270, 980, 420}, navyText), 0.04) << "the mission in words";
  EXPECT_GT(share(instruction, {560, 492, 720, 500}, green), 0.8) << "its OK button";

  Shot hud = load(dir.path() / "hud.png");
  EXPECT_GT(share(hud, {600, 80, 740, 130}, white), 0.08) << "the clock's figures";
  EXPECT_GT(share(hud, {1180, 80, 1240, 140}, navyText), 0.1) << "the pause button's bars";
  EXPECT_GT(share(hud, {1110, 490, 1230, 500}, green), 0.8) << "the gas pedal";
  EXPECT_LT(share(hud, {300, 420, 980, 460}, cream), 0.05) << "the instruction panel is gone";

  Shot pause = load(dir.path() / "pause.png");
  EXPECT_GT(share(pause, {380, 380, 900, 400}, cream), 0.6) << "the pause dialog covers the middle";
  EXPECT_GT(share(pause, {540, 200, 740, 250}, navyText), 0.1) << "its title";
  EXPECT_GT(share(pause, {560, 415, 740, 425}, green), 0.8) << "its resume button";

  Shot complete = load(dir.path() / "complete.png");
  EXPECT_GT(share(complete, {300, 460, 460, 500}, cream), 0.8) << "the dialog, slid in to the middle";
  EXPECT_GT(share(complete, {820, 460, 980, 500}, cream), 0.8);
  EXPECT_LT(share(complete, {0, 300, 260, 400}, cream), 0.05) << "and no further";
  EXPECT_GT(share(complete, {420, 210, 860, 260}, navyText), 0.1) << "Level complete!";
  EXPECT_GT(share(complete, {560, 418, 720, 428}, green), 0.8) << "the next button";
}

bool yellow(Shot::Px p) {
  return p.r > 200 && p.g > 150 && p.b < 90;
}

// The motorbike, the ship and the tricycle show their own controls only: none of the car's
// pedals under them, the bike's and tricycle's round buttons, the ship's upright lever with its knob.
TEST(ScreensTest, EachVehicleShowsOnlyItsOwnControls) {
  struct Case {
    int level;
    Px own;  // a region that only this vehicle's controls fill
    bool (*ownLook)(Shot::Px);
    const char* what;
  };
  const Case cases[] = {
      {11, {1140, 570, 1220, 650}, light, "the bike's forward button"},
      {12, {1150, 200, 1230, 590}, orange, "the lever's knob"},
      {13, {1140, 570, 1220, 650}, light, "the tricycle's forward plate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    ScratchDir dir;
    const std::string script = R"({"start": {"scene": "Gameplay", "level": )" + std::to_string(c.level) +
                               R"(, "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}},
        "steps": [{"frames": 2}, {"press": "OkButton"}, {"seconds": 1}, )" +
                               shot(dir, "hud.png") + "]}";
    RunResult r = runWindowed(dir, script, {"--fresh"});
    ASSERT_EQ(r.status, 0) << r.err;
    Shot hud = load(dir.path() / "hud.png");
    EXPECT_LT(share(hud, {1110, 490, 1230, 500}, green), 0.1) << "no gas pedal";
    EXPECT_LT(share(hud, {930, 420, 1060, 490}, yellow), 0.1) << "no handbrake";
    EXPECT_LT(
        share(hud, {930, 560, 1060, 660}, [](Shot::Px p) { return p.r > 180 && p.g < 110 && p.b < 90; }), 0.1)
        << "no brake pedal";
    EXPECT_GT(share(hud, c.own, c.ownLook), c.level == 12 ? 0.03 : 0.3) << c.what;
  }
}

TEST(ScreensTest, TheMenuKeepsItsCornersAt4By3And21By9) {
  for (const char* size : {"960x720", "1680x720"}) {
    SCOPED_TRACE(size);
    ScratchDir dir;
    RunResult r = runWindowed(dir,
                              R"({"start": {"prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}}, "steps": [
        {"seconds": 3.7}, )" + shot(dir, "menu.png") +
                                  "]}",
                              {"--fresh", "--size", size});
    ASSERT_EQ(r.status, 0) << r.err;
    Shot s = load(dir.path() / "menu.png");
    const int w = s.width, h = s.height;
    ASSERT_GT(w, 0);
    // The canvas fits 1280x720 inside the window: scale `k` from canvas units to pixels.
    const double k = std::min(w / 1280.0, h / 720.0);
    const auto px = [&](double x0, double y0, double x1, double y1) {
      return Px{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    };
    auto red = [](Shot::Px p) { return p.r > 180 && p.g < 120 && p.b < 100; };
    auto blue = [](Shot::Px p) { return p.b > 170 && p.r < 110 && p.g > 120; };
    // Quit at the top left below the banner, "More games" at the bottom right, play in the middle.
    EXPECT_GT(share(s, px(25 * k, 72 * k, 175 * k, 148 * k), red), 0.4) << "the quit button";
    EXPECT_GT(share(s, px(w - 365 * k, h - 110 * k, w - 35 * k, h - 30 * k), blue), 0.4) << "more games";
    EXPECT_GT(share(s, px(w / 2 - 190 * k, h / 2 - 120 * k, w / 2 + 190 * k, h / 2 + 4 * k), orange), 0.4)
        << "play";
  }
}

}  // namespace
}  // namespace mr::test
