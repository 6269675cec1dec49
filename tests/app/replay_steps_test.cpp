// The steps a recorded play is written in: its frames with their lengths, the mouse at screen
// points, typing, controls by path, and the build that recorded it.
#include <gtest/gtest.h>

#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

TEST(ReplayStepsTest, ARecordingOfAnotherVersionSaysSoInOneLineAndPlaysOn) {
  ScratchDir dir;
  RunResult r = runScript(dir, R"({"steps": [{"recorded": {"version": "0.0.1", "seed": 1}},
    {"frame_times": {"to": 4, "times": [0.1, 0.02, 0.016667, 0.05]}}, {"dump": "game_manager"}]})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("recorded by milkrun 0.0.1, replayed by "), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // The frames ran for the recorded lengths.
  ASSERT_EQ(r.lines("dump").size(), 1u);
  EXPECT_EQ(r.lines("dump")[0]["frame"], 4);
  EXPECT_NEAR(r.lines("dump")[0]["rt"].get<double>(), 0.186667, 1e-6);
}

TEST(ReplayStepsTest, FramesThatDoNotEndWhereTheRecordingSaysFailTheReplay) {
  ScratchDir dir;
  RunResult r =
      runScript(dir, R"({"steps": [{"frames": 1}, {"frame_times": {"to": 2, "times": [0.1, 0.1]}}]})");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("these frames end at frame 3, the recording says 2"), std::string::npos) << r.err;
}

TEST(ReplayStepsTest, MalformedReplayStepsAreRefusedWhenTheScriptLoads) {
  struct Case {
    const char* step;
    const char* said;
  };
  const Case cases[] = {
      {R"({"frame_times": {"to": 1}})", "expected {\"to\": N, \"times\": [seconds, ...]}"},
      {R"({"frame_times": {"to": 1, "times": [2]}})", "expected a frame length from 0 to 1 second"},
      {R"({"pointer_at": {"click": [1, 2]}})", "unknown key"},
      {R"({"pointer_at": {"down": [1]}})", "expected [x, y] in screen pixels"},
      {R"({"typing": {"erase": 2}})", "expected true"},
      {R"({"control": {"press": ""}})", "expected an object's path"},
      {R"({"recorded": {"seed": 1}})", "expected {\"version\": \"x.y.z\"}"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    RunResult r = runScript(dir, std::string(R"({"steps": [)") + c.step + "]}");
    EXPECT_EQ(r.status, 2) << c.step;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.step << ": " << r.err;
  }
}

TEST(ReplayStepsTest, TheMouseAtAScreenPointAndAControlByItsPathPressAsAPlayerWould) {
  ScratchDir dir;
  // The main menu's play button clicked where it is drawn, then the level selection's back
  // button pressed by its path.
  RunResult r = runScript(dir, R"({"start": {"prefs": {"FIRSTTIMEOPENING": 0, "ConsentSet": 1}}, "steps": [
    {"seconds": 5},
    {"pointer_at": {"move": [640, 275]}},
    {"pointer_at": {"down": [640, 275]}},
    {"pointer_at": {"up": [640, 275]}},
    {"until": {"until": {"scene": "LevelSelection"}, "timeout": 5}},
    {"seconds": 2},
    {"control": {"press": "LevelSelection/BackToMenu"}},
    {"until": {"until": {"scene": "MainMenu"}, "timeout": 5}},
    {"control": {"press": "NoSuch/Object"}}]})");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("control: no object at \"NoSuch/Object\""), std::string::npos) << r.err;
  EXPECT_EQ(r.lines("scene").size(), 3u) << r.out;
}

}  // namespace
}  // namespace mr::test
