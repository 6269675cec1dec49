// Every screen as a player sees it in the window: the menu, level selection with an unlocked and a
// locked card, the first level's instruction panel, the HUD in play, the pause dialog and the
// level-complete dialog after it slid in; checked on regions of the screenshots (a button's rect
// has its fill colour, a dialog covers the middle, a label's rect holds text), and a click at the
// drawn play button, through the pointer's path, opens level selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "tests/desktop/game_window.h"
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

// The play button's orange greyed: a disabled control's colours halfway to grey and see-through.
bool greyedOrange(Shot::Px p) {
  return p.r > 150 && p.r < 215 && p.g > 115 && p.g < 180 && p.b > 55 && p.b < 125 && p.r > p.b + 60;
}

bool buttonBlue(Shot::Px p) {
  return p.r < 80 && p.g > 135 && p.g < 190 && p.b > 190;
}

// One region of a screenshot and what a player sees there: more than (or, with kFewer, fewer than)
// `share` of its pixels pass the colour test.
enum Count { kMore, kFewer };
struct Region {
  Px box;
  bool (*is)(Shot::Px);
  Count count;
  double share;
  const char* what;
};

void expectRegions(const Shot& s, const std::string& name, std::initializer_list<Region> regions) {
  ASSERT_GT(s.width, 0) << name << " was not written";
  for (const Region& r : regions) {
    const double got = share(s, r.box, r.is);
    if (r.count == kMore)
      EXPECT_GT(got, r.share) << name << ": " << r.what;
    else
      EXPECT_LT(got, r.share) << name << ": " << r.what;
  }
}

// The regions of a screenshot the window wrote at 1280x720.
void expectRegions(const ScratchDir& dir, const char* file, std::initializer_list<Region> regions) {
  const Shot s = load(dir.path() / file);
  ASSERT_EQ(s.width, 1280) << file;
  expectRegions(s, file, regions);
}

std::string shot(const ScratchDir& dir, const char* name) {
  return R"({"screenshot": ")" + (dir.path() / name).string() + R"("})";
}

// A fresh first launch asks one thing at a time: the advert consent sheet alone, then, once the
// pointer has answered it, the privacy panel alone; its Accept opens the menu, and a click at the
// drawn play button goes to level selection.
TEST(ScreensTest, FirstLaunchAsksOneThingAtATimeAndTheDrawnPlayButtonTakesTheClick) {
  ScratchDir dir;
  // "No" on the sheet at (580, 665); "Accept" on the panel at (450, 385); BtnPlay rests with its
  // centre at (640, 302), 380 x 124.
  const std::string script = R"({"steps": [{"frames": 2}, )" + shot(dir, "consent.png") +
                             R"(, {"click_at": [580, 665]}, {"frames": 2}, )" + shot(dir, "privacy.png") +
                             R"(, {"click_at": [450, 385]}, {"seconds": 3.7}, )" + shot(dir, "menu.png") +
                             R"(, {"click_at": [640, 302]}, {"frames": 2},
      {"expect": {"scene": "LevelSelection"}}, {"seconds": 0.5}, )" +
                             shot(dir, "unlocked.png") + R"(, {"press": "ArrowNext"}, {"frames": 2}, )" +
                             shot(dir, "locked.png") + "]}";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;

  expectRegions(dir, "consent.png",
                {{{60, 580, 1220, 615}, cream, kMore, 0.6, "the consent sheet along the bottom"},
                 {{300, 140, 980, 220}, navyText, kFewer, 0.005, "no privacy panel above it"},
                 {{300, 140, 980, 220}, cream, kFewer, 0.05, "no privacy panel above it"}});
  expectRegions(dir, "privacy.png",
                {{{300, 140, 980, 220}, navyText, kMore, 0.03, "the privacy panel's words"},
                 {{300, 240, 980, 330}, cream, kMore, 0.6, "the panel covers the middle"},
                 {{60, 580, 1220, 615}, cream, kFewer, 0.05, "the consent sheet has gone"},
                 {{340, 365, 560, 405}, green, kMore, 0.6, "Accept"}});
  expectRegions(dir, "menu.png",
                {{{0, 0, 1280, 50}, advertStrip, kMore, 0.8, "the banner advert's strip at the top"},
                 {{560, 248, 740, 262}, orange, kMore, 0.9, "the play button's fill"},
                 {{600, 270, 760, 335}, white, kMore, 0.08, "its word"},
                 {{300, 90, 980, 190}, navyText, kMore, 0.08, "the title's letters"},
                 {{300, 240, 980, 330}, cream, kFewer, 0.05, "the privacy panel has gone"}});
  expectRegions(dir, "unlocked.png",
                {{{510, 200, 770, 420}, light, kMore, 0.4, "level 1's card, open"},
                 {{520, 440, 760, 490}, navyText, kMore, 0.05, "its number"},
                 {{510, 200, 770, 420}, lockShade, kFewer, 0.1, "no lock on it"}});
  expectRegions(dir, "locked.png",
                {{{500, 190, 780, 280}, lockShade, kMore, 0.8, "level 2's card under its lock"},
                 {{600, 290, 680, 380}, white, kMore, 0.5, "the padlock"}});
}

// "Choose vehicle" sends the four buttons cleanly off the screen and raises the carousel; its Back
// brings them back, and the drawn Privacy and Play buttons take the pointer again.
TEST(ScreensTest, ChoosingAVehicleAndGoingBackLeavesEveryButtonWithinReach) {
  ScratchDir dir;
  // "Choose vehicle" at (200, 650), the carousel's "Back" at (640, 650), "Privacy" at (930, 432).
  const std::string script =
      R"({"start": {"prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}}, "steps": [{"seconds": 3.7},
      {"click_at": [200, 650]}, {"seconds": 1.2}, )" +
      shot(dir, "vehicles.png") + R"(, {"click_at": [640, 650]}, {"seconds": 1.5}, )" +
      shot(dir, "back.png") +
      R"(, {"click_at": [930, 432]}, {"frames": 2}, {"expect": {"active": "PolicyPanel"}}, {"click_at": [450, 385]},
      {"frames": 2}, {"click_at": [640, 302]}, {"frames": 2}, {"expect": {"scene": "LevelSelection"}}]})";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;

  expectRegions(dir, "vehicles.png",
                {{{470, 300, 810, 420}, white, kMore, 0.5, "the milk van's card in the middle"},
                 {{470, 490, 810, 540}, white, kMore, 0.5, "down to its foot"},
                 {{0, 380, 260, 480}, buttonBlue, kFewer, 0.02, "nothing left of Rate us at the left edge"},
                 {{1010, 380, 1280, 480}, buttonBlue, kFewer, 0.02, "nor of Settings and Privacy"},
                 {{440, 240, 840, 260}, orange, kFewer, 0.02, "Play has gone"}});
  expectRegions(dir, "back.png",
                {{{560, 248, 740, 262}, orange, kMore, 0.9, "Play is back"},
                 {{240, 410, 460, 460}, buttonBlue, kMore, 0.5, "Rate us"},
                 {{530, 410, 750, 460}, buttonBlue, kMore, 0.5, "Settings"},
                 {{820, 410, 1040, 460}, buttonBlue, kMore, 0.5, "Privacy, each in its own place"},
                 {{470, 490, 810, 540}, white, kFewer, 0.05, "the carousel has gone down"}});
}

// From the menu's Scores button to the board and its "Your name" button, a name with an accent
// typed with real keys into the name screen, its Play; level 1 won (set up), and the name is on
// the board the menu leads to.
TEST(ScreensTest, ANameTypedOnTheNameScreenIsOnTheBoardAfterAWin) {
  NEED_XDOTOOL();
  ScratchDir dir;
  // Offline, so that no advert comes between the screens. "Scores" at (1160, 110); "Your name" at
  // (1120, 110); the name field at (640, 340), the name screen's Play at (770, 460).
  auto script =
      dir.write("name.json", R"({"start": {"prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0, "FIRSTTIME": 0}},
    "steps": [{"network": "none"}, {"seconds": 3.7}, )" +
                                 shot(dir, "menu.png") + R"(,
    {"click_at": [1160, 110]}, {"frames": 2}, {"expect": {"scene": "Leaderboard"}}, {"seconds": 1},
    {"click_at": [1120, 110]}, {"frames": 2}, {"expect": {"scene": "PlayerName"}}, {"seconds": 1},
    {"click_at": [640, 340]}, {"frames": 2}, )" +
                                 shot(dir, "ready.png") + R"(,
    {"until": {"until": {"field": {"object": "NameInput", "component": "TextInput", "field": "text", "value": "Zoë"}},
               "timeout": 60}},
    {"frames": 2}, )" + shot(dir, "typed.png") +
                                 R"(, {"click_at": [770, 460]}, {"frames": 2},
    {"expect": {"all": [{"scene": "Gameplay"}, {"prefs": {"USER_NAME": "Zoë"}}]}},
    {"frames": 3}, {"press": "OkButton"}, {"seconds": 1},
    {"trigger": {"event": "enter", "object": "PlayerCar", "other": "wining"}},
    {"until": {"until": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"LevelCompleted": "=1"}}}, "timeout": 6}},
    {"seconds": 1.2}, {"press": "MenuBtn"},
    {"until": {"until": {"scene": "MainMenu"}, "timeout": 20}}, {"seconds": 3.7},
    {"click_at": [1160, 110]}, {"frames": 2}, {"expect": {"scene": "Leaderboard"}}, {"seconds": 1}, )" +
                                 shot(dir, "board.png") + "]}");
  const auto trace = dir.path() / "trace.jsonl";
  Game game(dir,
            {"--window", "--script", script.string(), "--trace", trace.string(), "--fresh", "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, dir.path() / "ready.png")) << game.err();
  game.xdo("type --delay 80 Zoë");
  ASSERT_EQ(game.wait(180), 0) << game.err();

  expectRegions(dir, "typed.png",
                {{{390, 318, 500, 365}, navyText, kMore, 0.05, "the typed name in its field"},
                 {{560, 318, 880, 365}, navyText, kFewer, 0.01, "and nothing after it"},
                 {{320, 190, 960, 530}, cream, kMore, 0.4, "the panel in the middle"},
                 {{0, 190, 300, 530}, cream, kFewer, 0.02, "and not to one side"}});
  // The board's first row: its rank on the left, then the driver, the level and the time in
  // their columns.
  expectRegions(dir, "board.png",
                {{{422, 238, 462, 268}, navyText, kMore, 0.1, "rank 1."},
                 {{486, 230, 560, 275}, navyText, kMore, 0.08, "Zoë"},
                 {{745, 235, 775, 270}, navyText, kMore, 0.05, "level 1"},
                 {{820, 230, 930, 275}, navyText, kMore, 0.08, "her time"}});
  bool stored = false;
  for (const nlohmann::json& l : traceOf(trace))
    if (l.value("type", "") == "prefs" && l.value("key", "") == "BEST_RUNS" &&
        l.value("value", "").find("\tZoë\n") != std::string::npos)
      stored = true;
  EXPECT_TRUE(stored) << "the won run is kept under the typed name";
}

TEST(ScreensTest, LevelOneFromItsInstructionToTheCompleteDialog) {
  ScratchDir dir;
  const std::string script =
      R"({"start": {"scene": "Gameplay", "level": 1, "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0, "FIRSTTIME": 0}},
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

  expectRegions(dir, "instruction.png",
                {{{300, 420, 980, 460}, cream, kMore, 0.5, "the panel covers the middle"},
                 {{300, 270, 980, 420}, navyText, kMore, 0.04, "the mission in words"},
                 {{560, 492, 720, 500}, green, kMore, 0.8, "its OK button"}});
  expectRegions(dir, "hud.png",
                {{{600, 80, 740, 130}, white, kMore, 0.08, "the clock's figures"},
                 {{1180, 80, 1240, 140}, navyText, kMore, 0.1, "the pause button's bars"},
                 {{1110, 490, 1230, 500}, green, kMore, 0.8, "the gas pedal"},
                 {{300, 420, 980, 460}, cream, kFewer, 0.05, "the instruction panel is gone"}});
  // Resume in the middle, the ways out of the level under it: Replay on the left, Menu on the right.
  expectRegions(dir, "pause.png",
                {{{345, 430, 935, 455}, cream, kMore, 0.6, "the pause dialog covers the middle"},
                 {{540, 150, 740, 200}, navyText, kMore, 0.1, "its title"},
                 {{560, 324, 740, 332}, green, kMore, 0.8, "its resume button"},
                 {{380, 535, 600, 540}, buttonBlue, kMore, 0.8, "its replay button"},
                 {{680, 535, 900, 540}, buttonBlue, kMore, 0.8, "its menu button"},
                 {{460, 535, 820, 540}, green, kFewer, 0.01, "and nothing of resume under them"}});
  expectRegions(dir, "complete.png",
                {{{300, 460, 460, 500}, cream, kMore, 0.8, "the dialog, slid in to the middle"},
                 {{820, 460, 980, 500}, cream, kMore, 0.8, "the dialog, slid in to the middle"},
                 {{0, 300, 260, 400}, cream, kFewer, 0.05, "and no further"},
                 {{420, 210, 860, 260}, navyText, kMore, 0.1, "Level complete!"},
                 {{560, 418, 720, 428}, green, kMore, 0.8, "the next button"}});
}

// The help's panel, navy with nothing of the screen under it mixed in.
bool helpNavy(Shot::Px p) {
  return std::abs(p.r - 0x1F) <= 2 && std::abs(p.g - 0x2D) <= 2 && std::abs(p.b - 0x4D) <= 2;
}
bool dark(Shot::Px p) {
  return p.r + p.g + p.b < 3 * 80;
}

// H over a level and over the pause dialog: the help's panel reads on its own (no word, button or
// outline of the screen under it shows through between its lines), and around it the screen is
// dimmed far down.
TEST(ScreensTest, TheHelpReadsOnItsOwnOverALevelAndOverThePauseDialog) {
  ScratchDir dir;
  const std::string script =
      R"({"start": {"scene": "Gameplay", "level": 1, "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0, "FIRSTTIME": 0}},
      "steps": [{"network": "none"}, {"frames": 3}, {"key": "Return"}, {"seconds": 1}, {"key": "H"}, {"frames": 3}, )" +
      shot(dir, "level.png") +
      R"(, {"key": "H"}, {"key": "Escape"}, {"frames": 3}, {"key": "H"}, {"frames": 3}, )" +
      shot(dir, "pause.png") + "]}";
  RunResult r = runWindowed(dir, script, {"--fresh", "--no-shadows"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Between the help's keyboard and pad columns lie, under it, the pedals (in play) and the pause
  // dialog's hint, Resume and Replay.
  expectRegions(dir, "level.png",
                {{{1110, 480, 1180, 520}, helpNavy, kMore, 0.97, "the gas pedal does not show through"},
                 {{700, 160, 800, 590}, helpNavy, kMore, 0.97, "nor the level"},
                 {{0, 640, 1280, 720}, dark, kMore, 0.97, "the level around it is dimmed"}});
  expectRegions(dir, "pause.png",
                {{{400, 250, 540, 500}, helpNavy, kMore, 0.97, "the pause dialog does not show through"},
                 {{340, 560, 940, 580}, dark, kMore, 0.97, "and is dimmed around it"}});
}

bool yellow(Shot::Px p) {
  return p.r > 200 && p.g > 150 && p.b < 90;
}
bool brakeRed(Shot::Px p) {
  return p.r > 180 && p.g < 110 && p.b < 90;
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
                               R"(, "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0, "FIRSTTIME": 0}},
        "steps": [{"frames": 2}, {"press": "OkButton"}, {"seconds": 1}, )" +
                               shot(dir, "hud.png") + "]}";
    RunResult r = runWindowed(dir, script, {"--fresh"});
    ASSERT_EQ(r.status, 0) << r.err;
    expectRegions(dir, "hud.png",
                  {{{1110, 490, 1230, 500}, green, kFewer, 0.1, "no gas pedal"},
                   {{930, 420, 1060, 490}, yellow, kFewer, 0.1, "no handbrake"},
                   {{930, 560, 1060, 660}, brakeRed, kFewer, 0.1, "no brake pedal"},
                   {c.own, c.ownLook, kMore, c.level == 12 ? 0.03 : 0.3, c.what}});
  }
}

bool quitRed(Shot::Px p) {
  return p.r > 180 && p.g < 120 && p.b < 100;
}
bool cornerBlue(Shot::Px p) {
  return p.b > 170 && p.r < 110 && p.g > 120;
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
    // Quit at the top left below the banner, "More games" at the bottom right, play in the middle.
    expectRegions(
        s, size,
        {{px(25 * k, 72 * k, 175 * k, 148 * k), quitRed, kMore, 0.4, "the quit button"},
         {px(w - 365 * k, h - 110 * k, w - 35 * k, h - 30 * k), cornerBlue, kMore, 0.4, "more games"},
         {px(w / 2 - 190 * k, h / 2 - 120 * k, w / 2 + 190 * k, h / 2 + 4 * k), orange, kMore, 0.4, "play"}});
  }
}

// On its way in from the right to the top left corner, Quit passes behind the title, never over
// it: the title's sign stays whole while the buttons fly in, and Quit lands in its corner.
TEST(ScreensTest, QuitFliesInBehindTheTitle) {
  ScratchDir dir;
  std::string steps;
  for (const char* name : {"t16.png", "t20.png", "t24.png"})
    steps += R"({"seconds": 0.4}, )" + shot(dir, name) + ", ";
  RunResult r = runWindowed(dir,
                            R"({"start": {"prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}}, "steps": [
      {"network": "none"}, {"seconds": 1.2}, )" +
                                steps + R"({"seconds": 1.5}, )" + shot(dir, "rest.png") + "]}",
                            {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The title's sign spans x 282 to 998 and y 78 to 202 once it has landed (0.75 s).
  for (const char* name : {"t16.png", "t20.png", "t24.png"})
    expectRegions(dir, name,
                  {{{300, 84, 980, 196}, quitRed, kFewer, 0.002, "nothing of Quit over the title"},
                   {{300, 84, 980, 196}, yellow, kMore, 0.6, "the title's sign whole"}});
  expectRegions(dir, "rest.png", {{{25, 72, 175, 148}, quitRed, kMore, 0.4, "Quit in its corner"}});
}

// Level selection at 16:9, 4:3 and 21:9: a won level's card shows its best time on its badge above
// the icon and its title below it, the bonus-levels button sits in its corner and takes the
// pointer, a locked card lies under its lock.
TEST(ScreensTest, LevelCardsKeepTheirTextsInPlaceAtEveryShape) {
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{960, 720}, std::pair{1680, 720}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    const double k = std::min(w / 1280.0, h / 720.0);
    // The card (300 x 330) stands 20 units above the middle; the bonus button's middle is 190 and 90
    // units in from the bottom right corner.
    const double cx = w / 2.0, top = h / 2.0 - (20 + 165) * k;
    const auto px = [](double x0, double y0, double x1, double y1) {
      return Px{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    };
    ScratchDir dir;
    const std::string bonus = "[" + std::to_string(static_cast<int>(w - 190 * k)) + ", " +
                              std::to_string(static_cast<int>(h - 90 * k)) + "]";
    RunResult r =
        runWindowed(dir,
                    R"({"start": {"scene": "LevelSelection", "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0,
        "first_time_lock_items": 1, "LEVEL_2_LOCKED": 0, "LEVEL_3_LOCKED": 1, "BEST_TIME_1": {"float": 69.2}}},
        "steps": [{"seconds": 1}, )" +
                        shot(dir, "best.png") +
                        R"(, {"press": "ArrowNext"}, {"press": "ArrowNext"}, {"seconds": 0.5}, )" +
                        shot(dir, "locked.png") + R"(, {"click_at": )" + bonus +
                        R"(}, {"frames": 2}, {"expect": {"scene": "LevelSelection15"}}]})",
                    {"--fresh", "--size", size});
    ASSERT_EQ(r.status, 0) << r.err;
    const Shot best = load(dir.path() / "best.png");
    expectRegions(
        best, size + " best.png",
        {{px(cx - 100 * k, top + 16 * k, cx + 100 * k, top + 20 * k), yellow, kMore, 0.6,
          "the best-time badge"},
         {px(cx - 100 * k, top + 265 * k, cx + 100 * k, top + 315 * k), navyText, kMore, 0.05,
          "Level 1 under the icon"},
         {px(cx - 60 * k, top + 120 * k, cx + 60 * k, top + 230 * k), navyText, kFewer, 0.02,
          "no words over the icon"},
         {px(w - 300 * k, h - 125 * k, w - 80 * k, h - 118 * k), green, kMore, 0.6,
          "the bonus-levels button"},
         {px(cx - 120 * k, h - 125 * k, cx + 120 * k, h - 118 * k), green, kFewer, 0.02, "apart from Play"}});
    // Play (340 x 110) stands 235 units under the middle, its arrow (or padlock) 107 left of its
    // centre; a band of its fill between its top edge and its word.
    const double playY = h / 2.0 + 235 * k;
    const Px playFill = px(cx - 40 * k, playY - 47 * k, cx + 120 * k, playY - 33 * k);
    const Px padlock = px(cx - 119 * k, playY - 34 * k, cx - 95 * k, playY - 24 * k);
    expectRegions(best, size + " best.png",
                  {{playFill, orange, kMore, 0.8, "Play in its orange under an open card"},
                   {padlock, navyText, kFewer, 0.05, "with no padlock on it"}});
    const Shot locked = load(dir.path() / "locked.png");
    expectRegions(locked, size + " locked.png",
                  {{px(cx - 130 * k, top + 20 * k, cx + 130 * k, top + 100 * k), lockShade, kMore, 0.7,
                    "level 3 under its lock"},
                   {px(cx - 100 * k, top + 16 * k, cx + 100 * k, top + 20 * k), yellow, kFewer, 0.05,
                    "and no best time"},
                   {playFill, orange, kFewer, 0.02, "Play is no longer orange"},
                   {playFill, greyedOrange, kMore, 0.8, "but greyed"},
                   {padlock, navyText, kMore, 0.6, "with its padlock over the arrow"}});
  }
}

// A locked card's Play is greyed, with a padlock where its arrow was, and starts nothing: not
// clicked, not by Enter on whatever the focus ring holds, and the ring, walked with Tab, Shift+Tab
// and the arrows, never stops on it. Back on the open card, the ring is on Play again and Enter
// starts the level.
TEST(ScreensTest, ALockedCardsPlayIsGreyedAndNeitherPointerNorKeysStartIt) {
  ScratchDir dir;
  // At 1280 x 720: the next arrow at (915, 340), the back arrow at (365, 340), Play at (640, 600).
  std::string steps =
      R"({"seconds": 1}, {"expect": {"focused": "PlayLevel"}}, )" + shot(dir, "open.png") +
      R"(, {"click_at": [915, 340]}, {"frames": 2}, )" + shot(dir, "locked.png") +
      R"(, {"pointer_at": {"down": [640, 600]}}, {"pointer_at": {"up": [640, 600]}}, {"frames": 2},
      {"pointer_at": {"down": [533, 600]}}, {"pointer_at": {"up": [533, 600]}}, {"frames": 2},
      {"expect": {"focused": "Card2"}}, {"key": "Return"}, {"frames": 2})";
  for (const char* key : {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Shift+Tab", "Shift+Tab", "Down", "Down"})
    steps += std::string(R"(, {"key": ")") + key + R"("}, {"expect": {"not": {"focused": "PlayLevel"}}})";
  steps += R"(, {"seconds": 4.5}, {"expect": {"all": [{"scene": "LevelSelection"}, {"inactive": "loading"}]}},
      {"click_at": [365, 340]}, {"frames": 2}, {"expect": {"focused": "PlayLevel"}}, {"key": "Return"},
      {"frames": 2}, {"expect": {"active": "loading"}},
      {"until": {"until": {"scene": "Gameplay"}, "timeout": 6}},
      {"expect": {"game_manager": {"i_CurrentLevel": 1}}})";
  // Offline: no advert comes over the loading screen.
  RunResult r = runWindowed(dir,
                            R"({"start": {"scene": "LevelSelection", "prefs": {"FIRSTTIMEOPENING": 0,
      "ConsentSet": 0, "first_time_lock_items": 1, "LEVEL_2_LOCKED": 1}}, "steps": [{"network": "none"}, )" +
                                steps + "]}",
                            {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Play's fill between its top edge and its word, and where its arrow or padlock is.
  const Px fill{600, 553, 760, 567}, padlock{521, 566, 545, 576};
  expectRegions(dir, "open.png",
                {{fill, orange, kMore, 0.8, "Play in its orange under level 1"},
                 {padlock, navyText, kFewer, 0.05, "and no padlock"}});
  expectRegions(dir, "locked.png",
                {{{500, 190, 780, 280}, lockShade, kMore, 0.8, "level 2 under its lock"},
                 {fill, orange, kFewer, 0.02, "Play no longer orange"},
                 {fill, greyedOrange, kMore, 0.8, "but greyed"},
                 {padlock, navyText, kMore, 0.6, "with its padlock"}});
}

// The name screen's panel (640 x 360) has slid into the middle of the window within its first
// second at 16:9, 4:3 and 21:9, its edges where the layout puts them on either side.
TEST(ScreensTest, TheNameScreenStandsInTheMiddleAtEveryShape) {
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{960, 720}, std::pair{1680, 720}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    ScratchDir dir;
    RunResult r = runWindowed(
        dir,
        R"({"start": {"scene": "PlayerName"}, "steps": [{"seconds": 0.8}, )" + shot(dir, "name.png") + "]}",
        {"--fresh", "--size", size});
    ASSERT_EQ(r.status, 0) << r.err;
    const double k = std::min(w / 1280.0, h / 720.0), cx = w / 2.0, cy = h / 2.0;
    const auto px = [](double x0, double y0, double x1, double y1) {
      return Px{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    };
    expectRegions(
        load(dir.path() / "name.png"), size + " name.png",
        {{px(cx - 312 * k, cy - 120 * k, cx - 296 * k, cy + 120 * k), cream, kMore, 0.8, "its left side"},
         {px(cx + 296 * k, cy - 120 * k, cx + 312 * k, cy + 120 * k), cream, kMore, 0.8, "its right side"},
         {px(cx - 360 * k, cy - 120 * k, cx - 340 * k, cy + 120 * k), cream, kFewer, 0.05,
          "nothing of it further left"},
         {px(cx + 340 * k, cy - 120 * k, cx + 360 * k, cy + 120 * k), cream, kFewer, 0.05,
          "nor further right"}});
  }
}

// Enter in the name field does what the screen's Play does, with its check on the name: on an empty
// field it turns the prompt red and the field keeps the caret, so the name is typed straight on;
// with a name typed by real keys it stores it and starts the game. Esc leaves the field and goes
// nowhere.
TEST(ScreensTest, EnterInTheNameFieldConfirmsTheNameAsPlayDoes) {
  NEED_XDOTOOL();
  ScratchDir dir;
  // The name field at (640, 340), the prompt over it.
  auto script = dir.write(
      "enter.json", R"({"start": {"scene": "PlayerName", "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}},
    "steps": [{"seconds": 1}, {"click_at": [640, 340]}, {"frames": 2}, )" +
                        shot(dir, "ready.png") + R"(,
    {"until": {"until": {"field": {"object": "Prompt", "component": "TextLabel", "field": "color", "value": [1, 0, 0, 1]}},
               "timeout": 60}},
    {"frames": 2}, {"expect": {"all": [{"scene": "PlayerName"}, {"prefs": {"USER_NAME": null}}]}}, )" +
                        shot(dir, "refused.png") + R"(,
    {"until": {"until": {"field": {"object": "NameInput", "component": "TextInput", "field": "text", "value": "Zoë"}},
               "timeout": 60}},
    {"frames": 2}, )" + shot(dir, "typed.png") +
                        R"(,
    {"until": {"until": {"scene": "Gameplay"}, "timeout": 60}},
    {"expect": {"prefs": {"USER_NAME": "Zoë"}}}]})");
  Game game(dir, {"--window", "--script", script.string(), "--fresh", "--no-shadows"});
  ASSERT_TRUE(game.open()) << game.err();
  ASSERT_TRUE(waitFor(game, dir.path() / "ready.png")) << game.err();
  game.key("Return");  // nothing typed yet
  ASSERT_TRUE(waitFor(game, dir.path() / "refused.png")) << game.err();
  game.xdo("type --delay 80 Zoë");  // straight on: the field still has the caret
  ASSERT_TRUE(waitFor(game, dir.path() / "typed.png")) << game.err();
  game.key("Return");
  ASSERT_EQ(game.wait(120), 0) << game.err();

  expectRegions(dir, "refused.png",
                {{{450, 225, 830, 275},
                  [](Shot::Px p) { return p.r > 200 && p.g < 60 && p.b < 60; },
                  kMore,
                  0.1,
                  "the prompt in red"}});
  expectRegions(dir, "typed.png",
                {{{390, 318, 500, 365}, navyText, kMore, 0.05, "the name typed on in its field"}});
}

// Esc in the name field leaves the field, keeping the name and starting nothing; a second Esc goes
// back to the menu, as it does on the screen.
TEST(ScreensTest, EscapeInTheNameFieldLeavesItAndStartsNothing) {
  ScratchDir dir;
  RunResult r = runWindowed(
      dir, R"({"start": {"scene": "PlayerName", "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}},
    "steps": [{"seconds": 1}, {"click_at": [640, 340]}, {"frames": 2}, {"typing": {"text": "Zoë"}},
    {"key": "Escape"}, {"frames": 3},
    {"expect": {"all": [{"scene": "PlayerName"}, {"prefs": {"USER_NAME": null}},
      {"field": {"object": "NameInput", "component": "TextInput", "field": "text", "value": "Zoë"}}]}},
    {"key": "Escape"}, {"frames": 3}, {"expect": {"scene": "MainMenu"}}]})",
      {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
}

// A name longer than the field scrolls inside it: its end and the caret stay in view at the right,
// its start leaves at the left, and no letter runs onto the field's border.
TEST(ScreensTest, ALongNameScrollsInsideItsField) {
  ScratchDir dir;
  // The field (520 x 80) stands at (640, 340): its border from x 380 to 900, its text from 398 to 882.
  const std::string script =
      R"({"start": {"scene": "PlayerName"}, "steps": [{"seconds": 1}, {"click_at": [640, 340]}, {"frames": 2},
      {"typing": {"text": "Alexandra the Great Milkmaid of Dale"}}, {"frames": 2}, )" +
      shot(dir, "long.png") + R"(, {"expect": {"field": {"object": "NameInput", "component": "TextInput",
      "field": "text", "value": "Alexandra the Great Milkmaid of Dale"}}}]})";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
  expectRegions(dir, "long.png",
                {{{830, 315, 882, 365}, navyText, kMore, 0.05, "the name's end and the caret, in view"},
                 {{400, 315, 460, 365}, navyText, kMore, 0.05, "the field full of the name"},
                 {{884, 305, 900, 375}, navyText, kFewer, 0.002, "no letter on the right border"},
                 {{380, 305, 396, 375}, navyText, kFewer, 0.002, "nor on the left one"}});
}

}  // namespace
}  // namespace mr::test
