// The headless runner end to end: arguments, script checks, steps, expectations, restarts, the store.
#include <gtest/gtest.h>

#include "tests/support/run_binary.h"

namespace mr {
namespace {

using test::runArgs;
using test::runScript;
using test::ScratchDir;

// Status 2 marks input refused before a run, as opposed to status 1 for a step or expectation that
// fails while running. Each case pairs a bad input with text that has to appear in stderr.
TEST(RunnerTest, BadArgumentsAndScriptsExitWithTwoAndSayWhere) {
  ScratchDir dir;
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"{\"steps\": [\n  {\"frames\": 1},\n  oops]}", "script.json: at line 3, column 3: not valid JSON"},
      {R"([1, 2])", "script.json: at /: expected a JSON object"},
      {R"({"start": {}})", "script.json: at /steps: expected an array of steps"},
      {R"({"steps": [{"frames": 1}, {"jump": 3}]})", "script.json: at /steps/1/jump: unknown step \"jump\""},
      {R"({"steps": [{"frames": 1, "seconds": 2}]})",
       "script.json: at /steps/0: expected a step: an object with one key"},
      {R"({"steps": [{"frames": -1}]})", "at /steps/0/frames: expected a whole number of frames from 0 to"},
      {R"({"steps": [{"expect": {"all": [{"scene": 0}, {"banana": 1}]}}]})",
       "at /steps/0/expect/all/1/banana: unknown condition \"banana\""},
      {R"({"steps": [{"until": {"scene": 1}}]})",
       "at /steps/0/until: expected {\"until\": COND, \"timeout\": seconds}"},
      {R"({"start": {"network": "wifi"}, "steps": []})",
       "at /start/network: expected \"none\", \"carrier\" or \"local\""},
      {R"({"start": {"prefs": {"a": [1]}}, "steps": []})",
       "at /start/prefs/a: expected a number, a text or {\"float\": number}"},
      {R"({"start": {"colour": 1}, "steps": []})", "at /start/colour: unknown key"},
  };
  for (const Case& c : cases) {
    // All cases share one scratch directory, so each script has to be judged on its own text
    // alone.
    auto r = runScript(dir, c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err << "\nwanted: " << c.message;
  }
  // Nothing here creates a script named "x", so those cases also require that the argument
  // complaint is given even though the script file isn't there.
  const std::vector<std::pair<std::vector<std::string>, std::string>> badArgs = {
      {{"--headless", "--script", (dir.path() / "none.json").string()}, "none.json: cannot read the script"},
      {{"--headless", "--fps", "0", "--script", "x"}, "--fps: expected a whole number from 1 to 1000"},
      {{"--headless", "--seed", "-3", "--script", "x"}, "--seed: expected a whole number"},
      {{"--headless", "--bogus"}, "unknown argument \"--bogus\""},
      {{"--headless", "--script"}, "--script needs a value"},
      {{"--headless", "--fresh", "--save-dir", "d", "--script", "x"},
       "--fresh and --save-dir exclude each other"},
      {{"--headless"}, "--headless needs --script FILE"},
  };
  for (const auto& [args, message] : badArgs) {
    auto r = runArgs(dir, args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << "got: " << r.err;
  }
}

TEST(RunnerTest, HelpExplainsTheScript) {
  ScratchDir dir;
  // Help is a successful run: status 0, with its text on stdout rather than stderr.
  auto r = runArgs(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word :
       {"--headless", "--script", "--trace", "--save-dir", "--fresh", "--fps", "--seed", "exit status"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  // Every step and condition brings its own usage line, the facilities' ones too.
  for (const char* line : {"\n  frames          N  run N frames", "\n  until           {\"until\": COND",
                           "\n  press           O  ", "\n  trigger         {\"event\"",
                           "\n  not             COND", "\n  audio_listener  {"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(RunnerTest, FailedExpectationStopsTheRunWithOne) {
  ScratchDir dir;
  // The frames step advances to frame 3 and expectations use up no frames, so the failure is still
  // at frame 3. Steps count from 0: frames is 0, the Van check 1 and the failing Gate check 2.
  auto r = runScript(dir, R"({"start": {"scene": "Demo"}, "steps": [
      {"frames": 3}, {"expect": {"active": "Van"}}, {"expect": {"active": "Gate"}}, {"dump": "scene"}]})");
  EXPECT_EQ(r.status, 1);
  auto failed = r.lines("expect_failed");
  // ASSERT rather than EXPECT, since indexing failed[0] below needs an element to be there.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]["step"], 2);
  EXPECT_NE(failed[0]["detail"].get<std::string>().find("Gate"), std::string::npos);
  EXPECT_TRUE(r.lines("dump").empty());  // the run stopped there
  EXPECT_EQ(failed[0]["frame"], 3);
}

// These scripts load without complaint and fail only when the step runs, which gives status 1 and
// a "step_failed" line, not the "expect_failed" line of an unmet expectation.
TEST(RunnerTest, StepThatCannotBeDoneFailsWithAReason) {
  ScratchDir dir;
  // Gate starts inactive in Demo and no other step changes it, so the until step has to run out
  // its 0.5 s.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"move": {"object": "Nobody", "position": [0, 0, 0]}})", "no active object named \"Nobody\""},
      {R"({"until": {"until": {"active": "Gate"}, "timeout": 0.5}})", "did not hold within 0.5 s"},
      {R"({"call": {"component": "Nonsense", "method": "Go"}})", "unknown component type \"Nonsense\""},
      {R"({"dump": {"object": {"with": "Nonsense"}}})", "no active object carrying Nonsense"},
  };
  for (const auto& [step, reason] : cases) {
    auto r = runScript(dir, R"({"start": {"scene": "Demo"}, "steps": [)" + step + "]}");
    EXPECT_EQ(r.status, 1) << step;
    auto failed = r.lines("step_failed");
    // A failed ASSERT leaves the whole test, so the cases after it don't run; the step text in the
    // message tells which one it was.
    ASSERT_EQ(failed.size(), 1u) << step;
    EXPECT_EQ(failed[0]["step"], 0);
    EXPECT_NE(failed[0]["reason"].get<std::string>().find(reason), std::string::npos) << failed[0].dump();
  }
}

TEST(RunnerTest, TraceLinesCarryFrameAndTimes) {
  ScratchDir dir;
  // The scene is chosen by index here and by name in other tests; index 3 has to come out as
  // "Demo".
  auto r = runScript(dir, R"({"start": {"scene": 3}, "steps": [{"seconds": 1}, {"dump": {"object": "Gate"}},
      {"move": {"object": "Van", "position": [1, 2, 3], "rotation": [0, -90, 0]}}, {"dump": {"object": "Van"}}]})",
                     {"--fresh", "--fps", "20"});
  ASSERT_EQ(r.status, 0) << r.err;
  // One scene line and two dumps: the seconds and move steps add no trace lines of their own.
  ASSERT_EQ(r.trace.size(), 3u);
  EXPECT_EQ(r.trace[0]["type"], "scene");
  EXPECT_EQ(r.trace[0]["name"], "Demo");
  EXPECT_EQ(r.trace[0]["frame"], 0);
  const auto& gate = r.trace[1];
  // One second at 20 frames per second is 20 frames, and with no change of time scale both clocks
  // read 1.0.
  EXPECT_EQ(gate["frame"], 20);
  EXPECT_DOUBLE_EQ(gate["t"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(gate["rt"].get<double>(), 1.0);
  EXPECT_EQ(gate["data"]["active_self"], false);  // dumps find inactive objects too
  const auto& van = r.trace[2]["data"];
  EXPECT_EQ(van["position"], nlohmann::json::parse("[1.0, 2.0, 3.0]"));
  // Angles are reported from 0 up, so -90 comes back as -90 + 360 = 270.
  EXPECT_EQ(van["rotation"], nlohmann::json::parse("[0.0, 270.0, 0.0]"));
  EXPECT_EQ(van["tag"], "Player");
}

TEST(RunnerTest, StartPrefsKeepTheirKindsAndSurviveARestart) {
  ScratchDir dir;
  // A whole number is stored as an int and a fractional one as a float, so a float of 1 needs the
  // {"float": 1} form. Null in an expectation means the key is absent. The dump comes after the
  // restart, so it shows what survived it.
  auto r = runScript(
      dir, R"({"start": {"prefs": {"Music": 1, "G_Music": 0.5, "G_Sound": {"float": 1}, "USER_NAME": "Ann"}},
    "steps": [
      {"expect": {"prefs": {"Music": 1, "G_Music": 0.5, "USER_NAME": "Ann", "Nothing": null}}},
      {"restart": {}},
      {"expect": {"scene": "MainMenu"}},
      {"dump": "prefs"}]})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = r.lines("dump");
  ASSERT_EQ(dumps.size(), 1u);
  const auto& d = dumps[0]["data"];
  EXPECT_EQ(d["Music"]["kind"], "int");
  EXPECT_EQ(d["G_Music"]["kind"], "float");
  EXPECT_EQ(d["G_Sound"]["kind"], "float");
  // JSON numbers compare by value, so this would hold for an int 1 as well; the kind check above
  // is what tells them apart.
  EXPECT_EQ(d["G_Sound"]["value"], 1.0);
  EXPECT_EQ(d["USER_NAME"], nlohmann::json::parse(R"({"kind": "string", "value": "Ann"})"));
  // One scene line from the start and one from the restart.
  EXPECT_EQ(r.lines("scene").size(), 2u);
}

TEST(RunnerTest, SaveDirKeepsTheStoreBetweenRuns) {
  ScratchDir dir;
  auto save = (dir.path() / "save").string();
  // The first run has no steps: setting the start prefs and exiting must be enough to get them
  // onto disk.
  auto first =
      runScript(dir, R"({"start": {"prefs": {"RateUsDone": 1}}, "steps": []})", {"--save-dir", save});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "prefs.sqlite3"));
  // This script sets no prefs, so the 1 can only come from the store left by the first run. An
  // unmet expectation would exit with 1, which makes the status the real check.
  auto second =
      runScript(dir, R"({"steps": [{"expect": {"prefs": {"RateUsDone": 1}}}]})", {"--save-dir", save});
  EXPECT_EQ(second.status, 0) << second.err;
  // A fresh run must not see the saved value, so the key has to be absent.
  auto fresh = runScript(dir, R"({"steps": [{"expect": {"prefs": {"RateUsDone": null}}}]})", {"--fresh"});
  EXPECT_EQ(fresh.status, 0) << fresh.err;
}

TEST(RunnerTest, DamagedStoreIsMovedAsideAndTheGameStarts) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "save");
  // A run of 'x' lacks the header that opens every SQLite database file, so the store can't be
  // opened as one.
  dir.write("save/prefs.sqlite3", std::string(4096, 'x'));
  auto r = runScript(dir, R"({"steps": [{"frames": 1}]})", {"--save-dir", (dir.path() / "save").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  bool logged = false;
  // One error line among the log lines is enough; the wording is left open.
  for (const auto& l : r.lines("log")) logged = logged || l["level"] == "error";
  EXPECT_TRUE(logged);
  bool movedAside = false;
  // The name's ending after "damaged-" isn't fixed, so the directory is searched by prefix.
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "save"))
    movedAside = movedAside || e.path().filename().string().starts_with("prefs.sqlite3.damaged-");
  EXPECT_TRUE(movedAside);
}

TEST(RunnerTest, TraceConditionAndNot) {
  ScratchDir dir;
  // A trace condition looks at lines already written and compares just the fields it names. The
  // order matters: the "not" check has to come before the restart, which loads scene 0 and so adds
  // the line that the last check finds by its index.
  auto r = runScript(dir, R"({"start": {"scene": "Demo"}, "steps": [
      {"expect": {"trace": {"type": "scene", "name": "Demo"}}},
      {"expect": {"not": {"trace": {"type": "scene", "name": "MainMenu"}}}},
      {"restart": {}},
      {"expect": {"all": [{"trace": {"type": "scene", "index": 0}}, {"scene": 0}, {"time_scale": 1}]}}]})");
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace mr
