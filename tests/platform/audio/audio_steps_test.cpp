// The runner's audio conditions: what a player would hear at a moment of a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_binary.h"

namespace mr {
namespace {

using test::runScript;
using test::ScratchDir;

// Runs short scripts against a scratch asset folder holding one scene, and checks the exit status
// and the failure lines that come back. The fixture writes the scene and points the environment at
// it; each test then passes its steps to run and reads the result. In the scene Music starts by
// itself, while one change of the Pause toggle both pauses Music and plays Click, so a single step
// flips the state of both sources.
constexpr const char* kScene = R"({"name": "Demo", "objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "theme", "playOnAwake": true}}]},
  {"name": "Click", "components": [{"type": "AudioSource", "fields": {"clip": "click", "ignoreListenerPause": true}}]},
  {"name": "Pause", "components": [{"type": "Toggle", "fields": {
      "onValueChanged": [[{"ref": "Music"}, "AudioSource", "Pause"], [{"ref": "Click"}, "AudioSource", "Play"]]}}]}]})";

struct AudioStepsTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "assets" / "scenes");
    dir.write("assets/scenes/demo.json", kScene);
    ::setenv("MILKRUN_ASSETS", (dir.path() / "assets").c_str(), 1);
  }
  // The environment belongs to the whole process, so a variable left set would point later tests
  // at this fixture's scratch folder.
  void TearDown() override { ::unsetenv("MILKRUN_ASSETS"); }
  test::RunResult run(const std::string& steps) {
    // The steps are pasted into a JSON array after a comma, so the text must hold at least one
    // step and no trailing comma.
    return runScript(dir, R"({"start": {"scene": "Demo"}, "steps": [{"frames": 1}, )" + steps + "]}");
  }
};

TEST_F(AudioStepsTest, ConditionsTellWhatPlaysAndWhatIsHeard) {
  auto r = run(R"(
    {"expect": {"all": [{"audio": {"object": "Music", "playing": true, "audible": true}},
                        {"audio": {"object": "Click", "playing": false}},
                        {"audio_listener": {"pause": false, "volume": 1}}]}},
    {"toggle": {"object": "Pause", "on": true}},
    {"expect": {"all": [{"audio": {"object": "Music", "playing": false, "paused": true, "audible": false}},
                        {"audio": {"object": "Click", "playing": true, "audible": true}}]}},
    {"expect": {"audio": {"object": "Music", "audible": true}}})");
  EXPECT_EQ(r.status, 1);  // the last expectation does not hold
  auto failed = r.lines("expect_failed");
  ASSERT_EQ(failed.size(), 1u) << r.out;
  // Steps count from 0 and include the frame that run puts in front: frame 0, expect 1, toggle 2,
  // expect 3, expect 4.
  EXPECT_EQ(failed[0]["step"], 4);
}

TEST_F(AudioStepsTest, MalformedConditionFailsWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"expect": {"audio": {"object": "Music"}}})",
       "at least one of \"playing\", \"paused\", \"audible\""},
      {R"({"expect": {"audio": {"object": "Music", "loud": true}}})", "audio: unknown key \"loud\""},
      {R"({"expect": {"audio": {"object": "Pause", "playing": true}}})", "\"Pause\" carries no AudioSource"},
      {R"({"expect": {"audio": {"object": "Music", "playing": 1}}})", "\"playing\": expected true or false"},
      {R"({"expect": {"audio_listener": {"volume": "full"}}})", "\"volume\": expected a number"},
  };
  // A condition that cannot be read is reported as step_failed with a reason, whereas one that is
  // merely untrue gives expect_failed; both end with status 1.
  for (const auto& [step, reason] : cases) {
    auto r = run(step);
    EXPECT_EQ(r.status, 1) << step;
    auto failed = r.lines("step_failed");
    ASSERT_EQ(failed.size(), 1u) << step << "\n" << r.out << r.err;
    EXPECT_NE(failed[0]["reason"].get<std::string>().find(reason), std::string::npos) << failed[0].dump();
  }
}

}  // namespace
}  // namespace mr
