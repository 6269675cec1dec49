// The first start of a level as a new player sees it: the tutorial panel shows how to drive the
// level's vehicle in place of the game, its button comes after four seconds, and a press on it
// brings the game, which then drives. A later start goes straight to the game.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/shot.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

using nlohmann::json;

struct Px {
  int x0, y0, x1, y1;
};

double share(const Shot& s, Px r, const std::function<bool(Shot::Px)>& pred) {
  return s.share(static_cast<double>(r.x0) / s.width, static_cast<double>(r.y0) / s.height,
                 static_cast<double>(r.x1) / s.width, static_cast<double>(r.y1) / s.height, pred);
}

// The panel's light blue ground and its navy words, the skip button's green.
bool panelBlue(Shot::Px p) {
  return p.b > 220 && p.g > 170 && p.r > 70 && p.r < 190;
}
bool navy(Shot::Px p) {
  return p.r < 80 && p.g < 90 && p.b < 130 && p.b > p.r;
}
bool green(Shot::Px p) {
  return p.g > 130 && p.r < 110 && p.b < 130 && p.g > p.r + 60;
}
bool cream(Shot::Px p) {
  return p.r > 235 && p.g > 220 && p.b > 190 && p.b < 245;
}

std::string shot(const ScratchDir& dir, const char* name) {
  return R"({"screenshot": ")" + (dir.path() / name).string() + R"("})";
}

// The car's place along the road from a dump line of the trace.
double carZ(const RunResult& r, std::size_t index) {
  std::size_t seen = 0;
  for (const json& l : r.lines("dump"))
    if (l["what"] == "PlayerCar" && seen++ == index) return l["data"]["local_position"][2].get<double>();
  ADD_FAILURE() << "no dump " << index << " of the car";
  return 0;
}

// The skip button sits at the bottom middle of the panel (canvas y -306), the instruction
// panel's OK button 160 below the middle of the screen.
constexpr const char* kSkipAt = "[640, 666]";
constexpr const char* kOkAt = "[640, 530]";

TEST(TutorialTest, AFirstStartShowsHowToDriveThenTheGameWhichDrives) {
  ScratchDir dir;
  const std::string script =
      R"({"start": {"scene": "Gameplay", "level": 1, "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0}},
      "steps": [{"frames": 3}, )" +
      shot(dir, "first.png") + R"(, {"expect": {"prefs": {"FIRSTTIME": 0, "Controls": 0}}},
      {"seconds": 3.5}, {"expect": {"inactive": "SkipButton"}}, {"seconds": 0.7}, )" +
      shot(dir, "skip.png") + R"(, {"click_at": )" + kSkipAt + R"(}, {"frames": 3}, )" +
      shot(dir, "game.png") + R"(, {"click_at": )" + kOkAt +
      R"(}, {"seconds": 1}, {"dump": {"object": "PlayerCar"}},
      {"key": {"down": "Up"}}, {"seconds": 2.5}, {"key": {"up": "Up"}}, {"dump": {"object": "PlayerCar"}}]})";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;

  Shot first = load(dir.path() / "first.png");
  ASSERT_EQ(first.width, 1280);
  EXPECT_GT(share(first, {0, 620, 1280, 720}, panelBlue), 0.9) << "the panel stands in for the game";
  EXPECT_GT(share(first, {300, 70, 980, 130}, navy), 0.1) << "its title";
  EXPECT_GT(share(first, {150, 190, 250, 250}, green), 0.2) << "the gas pedal as it looks on screen";
  EXPECT_GT(share(first, {660, 195, 720, 245}, navy), 0.1) << "the up key";
  EXPECT_LT(share(first, {480, 630, 800, 700}, green), 0.02) << "no skip button yet";

  Shot skip = load(dir.path() / "skip.png");
  EXPECT_GT(share(skip, {500, 640, 780, 690}, green), 0.5) << "the skip button after four seconds";

  Shot game = load(dir.path() / "game.png");
  EXPECT_LT(share(game, {0, 620, 1280, 720}, panelBlue), 0.3) << "the panel is gone";
  EXPECT_GT(share(game, {300, 420, 980, 460}, cream), 0.5) << "the level's instruction panel";

  EXPECT_GT(carZ(r, 1) - carZ(r, 0), 5) << "the van drives off under the up key";
}

TEST(TutorialTest, ALaterStartGoesStraightToTheGame) {
  ScratchDir dir;
  const std::string script =
      R"({"start": {"scene": "Gameplay", "level": 1, "prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 0, "FIRSTTIME": 0}},
      "steps": [{"frames": 3}, )" +
      shot(dir, "start.png") +
      R"(, {"expect": {"inactive": "TutorialPanel"}}, {"expect": {"prefs": {"Controls": null}}}]})";
  RunResult r = runWindowed(dir, script, {"--fresh"});
  ASSERT_EQ(r.status, 0) << r.err;
  Shot start = load(dir.path() / "start.png");
  EXPECT_GT(share(start, {300, 420, 980, 460}, cream), 0.5) << "the instruction panel at once";
  EXPECT_LT(share(start, {0, 620, 1280, 720}, panelBlue), 0.3);
}

}  // namespace
}  // namespace mr::test
