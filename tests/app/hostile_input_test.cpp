// The runner given what a hostile or unlucky user would give it: numbers beyond any range, nesting
// without end, text that is not UTF-8, files that are not files, a trace over the script. Each is a
// clear status and message, never a crash or a silently wrong run.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/runner/runner.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

using test::runArgs;
using test::runScript;
using test::ScratchDir;

std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(HostileScripts, AreRefusedWithStatusTwoAndThePlace) {
  ScratchDir dir;
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      // Numbers beyond a double, anywhere.
      {R"({"steps": [{"seconds": 1e400}]})",
       "script.json: at line 1, column 24: a number out of range: 1e400"},
      {"[1e400]", "script.json: at line 1, column 2: a number out of range"},
      // Nesting without end: the parser, the condition checks and the messages would recurse.
      {nested("[", "", "]", 100000), "script.json: at line 1, column 257: nested deeper than 256 levels"},
      {R"({"steps": [{"expect": )" + nested(R"({"not": )", R"({"scene": 0})", "}", 20000) + "}]}",
       "nested deeper than 256 levels"},
      // Numbers that pass a type check but do not fit what they become.
      {R"({"steps": [{"frames": 4294967296}]})", "at /steps/0/frames: expected a whole number of frames"},
      {R"({"steps": [{"seconds": 1e10}]})", "at /steps/0/seconds: expected at most 71582788 seconds"},
      {R"({"steps": [{"until": {"until": {"scene": 1}, "timeout": 1e12}}]})",
       "at /steps/0/until/timeout: expected at most"},
      {R"({"start": {"scene": 4294967298}, "steps": []})", "at /start/scene: expected a build index"},
      {R"({"start": {"screen": [4294967297, 10]}, "steps": []})",
       "at /start/screen: expected [width, height]"},
      {R"({"start": {"prefs": {"Coins": 99999999999999}}, "steps": []})",
       "at /start/prefs/Coins: an int from -2147483648 to 2147483647"},
      {R"({"start": {"prefs": {"Best": 1e300}}, "steps": []})",
       "at /start/prefs/Best: a float beyond the 32-bit range"},
      {R"({"start": {"prefs": {"Best": {"float": -1e39}}}, "steps": []})",
       "at /start/prefs/Best: a float beyond"},
      {"{\"description\": \"\xff\", \"steps\": []}", "script.json: at line 1, column 18: not valid JSON"},
  };
  for (const Case& c : cases) {
    auto r = runScript(dir, c.script);
    EXPECT_EQ(r.status, 2) << c.script.substr(0, 100);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err << "\nwanted: " << c.message;
  }
}

// Set-up steps hand their values to the game's own fields and methods: a value that does not fit
// the field is refused when the script loads, naming the step, the field and the object, where it
// would otherwise wrap round, turn into infinity or name an enumeration member that is not there.
TEST(HostileScripts, SetUpValuesOutsideTheirFieldsAreRefusedWithStepFieldAndObject) {
  ScratchDir dir;
  struct Case {
    std::string step;
    std::string message;
  };
  const Case cases[] = {
      {R"({"set": {"object": "Sea", "component": "repeattex", "field": "scrollSpeed", "value": 1e39}})",
       "at /steps/0/set/value: repeattex.scrollSpeed on \"Sea\": number 1e+39 is beyond the range of a "
       "32-bit "
       "float"},
      {R"({"set": {"object": "Sea", "component": "repeattex", "field": "scrollSpeed", "value": "fast"}})",
       "at /steps/0/set/value: repeattex.scrollSpeed on \"Sea\": expected a number, got a text"},
      {R"({"set": {"object": {"with": "Rotator"}, "component": "Rotator", "field": "dir", "value": [0, -4e38, 0]}})",
       "at /steps/0/set/value: Rotator.dir on the object carrying Rotator: element 1: number -4e+38 is "
       "beyond"},
      {R"({"set": {"game_manager": {"i_CurrentLevel": 4294967296}}})",
       "at /steps/0/set/game_manager/i_CurrentLevel: GameManager.i_CurrentLevel: number 4294967296 is out of "
       "range (-2147483648 to 2147483647)"},
      {R"({"set": {"game_manager": {"i_CurrentLevel": 1e12}}})",
       "GameManager.i_CurrentLevel: number 1e+12 is out of range"},
      {R"({"set": {"game_manager": {"i_CurrentLevel": 99999999999999999999}}})",
       "GameManager.i_CurrentLevel: number 1e+20 is out of range"},
      {R"({"set": {"component": "UI_SlideIn", "field": "slideType", "value": 7}})",
       "at /steps/0/set/value: UI_SlideIn.slideType on the first object carrying UI_SlideIn: number 7 names "
       "no "
       "member (0 to 3)"},
      {R"({"set": {"component": "MobAdsNetwork", "field": "statusOfBanner", "value": -1}})",
       "MobAdsNetwork.statusOfBanner on the first object carrying MobAdsNetwork: number -1 names no member"},
      {R"({"call": {"object": "SoundsManager", "component": "SoundsManager", "method": "Play_Sound",
                    "args": [4294967296]}})",
       "at /steps/0/call/args/0: SoundsManager.Play_Sound on \"SoundsManager\": number 4294967296 is out of "
       "range (-2147483648 to 2147483647)"},
      {R"({"call": {"object": "SoundsManager", "component": "SoundsManager", "method": "Play_Sound",
                    "args": [2.5]}})",
       "SoundsManager.Play_Sound on \"SoundsManager\": expected a whole number, got a number"},
      // Numbers bound for a float anywhere else in a script.
      {R"({"move": {"object": "PlayerCar", "position": [0, 1e39, 0]}})",
       "at /steps/0/move/position/1: a number beyond the range of a 32-bit float"},
  };
  for (const Case& c : cases) {
    auto r = runScript(dir, R"({"steps": [)" + c.step + "]}");
    EXPECT_EQ(r.status, 2) << c.step;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err << "\nwanted: " << c.message;
  }
  // The ends of each range are taken.
  auto r = runScript(dir, R"({"steps": [
      {"set": {"game_manager": {"i_CurrentLevel": 2147483647}}},
      {"expect": {"game_manager": {"i_CurrentLevel": 2147483647}}},
      {"set": {"game_manager": {"i_CurrentLevel": -2147483648.0}}},
      {"expect": {"game_manager": {"i_CurrentLevel": -2147483648}}}]})");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(HostileScripts, FilesThatAreNotRegularOrAreTooBigAreRefusedUnread) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "fifo.json").c_str(), 0600), 0);
  { std::ofstream(dir.path() / "huge.json") << ""; }
  std::filesystem::resize_file(dir.path() / "huge.json", 200u * 1024u * 1024u);  // sparse
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "/dev/zero: cannot read the script: not a regular file"},
      {(dir.path() / "fifo.json").string(), "fifo.json: cannot read the script: not a regular file"},
      {dir.path().string(), ": cannot read the script: not a regular file"},
      {(dir.path() / "huge.json").string(), "huge.json: cannot read the script: larger than 64 MB"},
  };
  for (const auto& [file, message] : cases) {
    auto r = runArgs(dir, {"--headless", "--fresh", "--script", file});
    EXPECT_EQ(r.status, 2) << file;
    EXPECT_NE(r.err.find(message), std::string::npos) << "got: " << r.err;
  }
}

TEST(HostileScripts, TheTraceNeverOverwritesTheScriptAndALostTraceIsAnError) {
  ScratchDir dir;
  const std::string script = R"({"steps": [{"frames": 3}]})";
  auto path = dir.write("play.json", script);
  for (const std::string& trace : {path.string(), (dir.path() / "." / "play.json").string()}) {
    auto r = runArgs(dir, {"--headless", "--fresh", "--script", path.string(), "--trace", trace});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the trace would overwrite the script"), std::string::npos) << r.err;
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), script);
  }
  auto full = runArgs(dir, {"--headless", "--fresh", "--script", path.string(), "--trace", "/dev/full"});
  EXPECT_NE(full.status, 0);
  EXPECT_NE(full.err.find("/dev/full: cannot write the trace: No space left on device"), std::string::npos)
      << full.err;
}

// Every trace line must stay valid JSON, whatever bytes the game's texts hold.
void expectCleanTrace(const test::RunResult& r) {
  EXPECT_FALSE(r.trace.empty()) << r.err;
  std::size_t lines = 0;
  for (std::size_t start = 0; start < r.out.size(); ++lines) start = r.out.find('\n', start) + 1;
  EXPECT_EQ(r.trace.size(), lines) << "every line of the trace is JSON";
}

TEST(HostileText, TextThatIsNotUtf8ReachesTheTraceAsReplacementCharacters) {
  ScratchDir dir;
  // A failing expectation whose description is cut inside the many two-byte characters of a key.
  std::string key;
  for (int i = 0; i < 100; ++i) key += "\xc3\xa9";
  auto cut = runScript(dir, R"({"steps": [{"expect": {"prefs": {")" + key + R"(": 1}}}]})");
  EXPECT_EQ(cut.status, 1) << cut.err;
  expectCleanTrace(cut);

  // A save folder whose name is not UTF-8: every log line naming it.
  const std::string odd = (dir.path() / "sav\xff\xfe").string();
  auto folder = runScript(dir, R"({"steps": [{"frames": 1}, {"dump": "prefs"}]})", {"--save-dir", odd});
  EXPECT_EQ(folder.status, 0) << folder.err;
  expectCleanTrace(folder);

  // A stored key and string that are not UTF-8, dumped.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((std::filesystem::path(odd) / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(
                db, "INSERT INTO prefs VALUES(CAST(x'ff41' AS TEXT), 3, NULL, NULL, CAST(x'41c3' AS TEXT))",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto dumped = runScript(dir, R"({"steps": [{"dump": "prefs"}]})", {"--save-dir", odd});
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  expectCleanTrace(dumped);
  bool replaced = false;
  for (const auto& l : dumped.lines("dump"))
    replaced = replaced || l["data"].contains(
                               "\xef\xbf\xbd"
                               "A");
  EXPECT_TRUE(replaced) << dumped.out;

  // HOME that is not UTF-8, with no save folder given.
  const char* oldHome = std::getenv("HOME");
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> home = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
  const std::optional<std::string> xdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  setenv("HOME", (dir.path() / "h\xff").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  auto homeRun = runScript(dir, R"({"steps": [{"frames": 1}]})", {});
  home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
  if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1);
  EXPECT_EQ(homeRun.status, 0) << homeRun.err;
  expectCleanTrace(homeRun);
}

// A run of any length keeps a bounded window of trace lines in memory; the trace itself is whole.
TEST(LongRuns, TheRunnerKeepsOnlyTheLatestTraceLines) {
  ScratchDir dir;
  std::string steps;
  const std::size_t dumps = runner::Runner::kTraceWindow + 2000;
  for (std::size_t i = 0; i < dumps; ++i) steps += R"({"dump": "game_manager"},)";
  steps += R"({"expect": {"trace": {"type": "dump", "what": "game_manager"}}})";
  runner::Options options;
  options.script = dir.write("long.json", R"({"steps": [)" + steps + "]}");
  options.trace = dir.path() / "trace.jsonl";
  options.fresh = true;
  std::ostringstream err;
  runner::Runner r(options, err);
  ASSERT_TRUE(r.load()) << err.str();
  ASSERT_EQ(r.run(), 0) << err.str();
  EXPECT_EQ(r.traceLines().size(), runner::Runner::kTraceWindow);
  EXPECT_GE(r.traceLineCount(), dumps);
  EXPECT_EQ(r.traceLines().back()["type"], "dump");
  std::ifstream in(*options.trace);
  std::size_t written = 0;
  for (std::string line; std::getline(in, line);) ++written;
  EXPECT_EQ(written, r.traceLineCount());
}

}  // namespace
}  // namespace mr
