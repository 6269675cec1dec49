// The scenery examples of the gameplay scene, run by the headless binary: they start with their
// level's mission object and move as their components say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

// Plays `level` from the confirmed instruction panel, dumping `objects` after each of `waits`.
test::RunResult play(int level, const std::vector<std::string>& objects, const std::vector<double>& waits) {
  std::string steps =
      R"({"frames": 1}, {"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}})";
  for (double w : waits) {
    steps += R"(, {"seconds": )" + std::to_string(w) + "}";
    for (const std::string& o : objects) steps += R"(, {"dump": {"object": ")" + o + R"("}})";
  }
  test::ScratchDir dir;
  return test::runScript(dir, R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": )" +
                                  std::to_string(level) + R"(}, "steps": [)" + steps + "]}");
}

std::vector<json> dumpsOf(const test::RunResult& r, const std::string& what) {
  std::vector<json> out;
  for (const auto& l : r.lines("dump"))
    if (l["what"] == what) out.push_back(l["data"]);
  return out;
}

void expectNoErrors(const test::RunResult& r) {
  for (const auto& l : r.lines("log")) EXPECT_NE(l["level"], "error") << l.dump();
}

TEST(GameplaySceneryTest, LevelTwoArrowPulsesAndBillboardScrolls) {
  auto r = play(2, {"arrow2", "Billboard"}, {1, 1});
  ASSERT_EQ(r.status, 0) << r.err;
  expectNoErrors(r);
  auto arrow = dumpsOf(r, "arrow2");
  ASSERT_EQ(arrow.size(), 2u);
  // From z 90 to 99 in a second, and back in the next.
  EXPECT_NEAR(arrow[0]["local_position"][2].get<double>(), 99, 0.5);
  EXPECT_NEAR(arrow[1]["local_position"][2].get<double>(), 90, 0.5);
  auto board = dumpsOf(r, "Billboard");
  ASSERT_EQ(board.size(), 2u);
  const double first = board[0]["components"][1]["fields"]["offset"].get<double>();
  const double second = board[1]["components"][1]["fields"]["offset"].get<double>();
  EXPECT_GT(first, 0);
  EXPECT_NEAR(second - first, 0.1, 1e-3);  // 0.1 texture units per second
}

TEST(GameplaySceneryTest, LevelThreeJackBobsBetweenItsHeights) {
  auto r = play(3, {"jack", "arrow3"}, {0.4, 0.4, 0.4, 0.4, 0.4, 0.4});
  ASSERT_EQ(r.status, 0) << r.err;
  expectNoErrors(r);
  double lo = 0, hi = -10;
  for (const json& d : dumpsOf(r, "jack")) {
    const double y = d["local_position"][1].get<double>();
    EXPECT_GE(y, -1.4501);
    EXPECT_LE(y, -0.4999);
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  EXPECT_GT(hi - lo, 0.3);  // it moved
  auto arrow = dumpsOf(r, "arrow3");
  ASSERT_FALSE(arrow.empty());
  EXPECT_LT(arrow[0]["local_position"][2].get<double>(), -400);  // on its way to -415
}

TEST(GameplaySceneryTest, LevelSixBarrierSwingsAndCrowdChangesShirts) {
  auto r = play(6, {"Barrier", "Crowd"}, {1, 1});
  ASSERT_EQ(r.status, 0) << r.err;
  expectNoErrors(r);
  auto barrier = dumpsOf(r, "Barrier");
  ASSERT_EQ(barrier.size(), 2u);
  EXPECT_NE(barrier[0]["local_rotation"], barrier[1]["local_rotation"]);
  for (const json& d : dumpsOf(r, "Crowd")) {
    const std::string shirt = d["components"][0]["fields"]["materials"][0][0];
    EXPECT_TRUE(shirt == "ShirtRed" || shirt == "ShirtBlue" || shirt == "ShirtGreen") << shirt;
  }
}

}  // namespace
}  // namespace mr
