// The default analytics service: events as JSON lines appended to a file on flush, a failing file
// logged once and never stopping the game, and the start-at-launch setting.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/json_lines_analytics.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::ScratchDir;

// The analytics service is driven from event to file here: customEvent queues an event and
// announces it as a notice, flush writes the queue as lines of JSON, and the tests read the file
// back through a strict parser, so a half-written line fails by itself. The fixture collects the
// notices of its own app in a trace, while errors and warnings are looked for in the app's log.
// Tests that need a clean log or a later run build a second app with its own service. Scratch
// folders hold the files, except where a device that refuses writes stands in for a full disk.
std::vector<json> readLines(const fs::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

// Counts matching lines instead of only finding one, so a message repeated at each flush would
// fail the test. The fragment may stand anywhere in the text.
std::size_t countLogged(const test::TestApp& t, LogLevel level, std::string_view fragment) {
  std::size_t n = 0;
  for (const LogLine& l : t.app->log().lines())
    if (l.level == level && l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

struct AnalyticsTest : ::testing::Test {
  AnalyticsTest() {
    // Other notices of the app are left out, so tests can rely on exact positions and sizes in the
    // trace.
    t.app->notices().subscribe([this](const Notice& n) {
      if (n.type == "analytics" || n.type == "analytics_flush") trace.push_back(n);
    });
  }
  // Hands the service to the app and returns a reference to the same object. The reference is
  // taken before the move, because the pointer is empty afterwards.
  JsonLinesAnalytics& service(JsonLinesAnalyticsConfig config) {
    auto owned = std::make_unique<JsonLinesAnalytics>(*t.app, std::move(config));
    JsonLinesAnalytics& ref = *owned;
    EXPECT_TRUE(AnalyticsService::install(*t.app, std::move(owned)));
    return ref;
  }
  // A missing key throws, as does an index past the end of the trace, so a wrong notice fails the
  // test instead of comparing against some default value.
  const Value& traced(std::size_t i, std::string_view key) {
    for (const auto& [k, v] : trace.at(i).fields)
      if (k == key) return v;
    throw std::out_of_range(std::string(key));
  }

  test::TestApp t;
  ScratchDir dir;
  std::vector<Notice> trace;
};

TEST_F(AnalyticsTest, EventsAreAppendedAsJsonLinesWhenFlushed) {
  const fs::path file = dir.path() / "save" / JsonLinesAnalytics::kFileName;  // the folder is made
  auto& a = service({file, true});
  EXPECT_TRUE(a.initializeOnStartup());
  EXPECT_EQ(a.customEvent("GamePlay", {{"LevelRestarted", " = 7"}}), AnalyticsResult::Ok);
  EXPECT_FALSE(fs::exists(file)) << "nothing is written before the flush";
  EXPECT_EQ(a.flush(), AnalyticsResult::Ok);
  // The first flush emptied the queue, so the second writes just this event and the file ends with
  // two lines, not three.
  a.customEvent("MainMenu", {{"PlayButtonClicked", "None"}, {"extra", "x"}});
  a.flush();

  auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "GamePlay");
  EXPECT_EQ(lines[0]["params"], json({{"LevelRestarted", " = 7"}}));
  EXPECT_EQ(lines[1]["params"], json({{"PlayButtonClicked", "None"}, {"extra", "x"}}));
  // The pattern must match the whole string: UTC with exactly three digits of milliseconds and a
  // closing Z.
  EXPECT_TRUE(std::regex_match(lines[0]["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));

  // A later run appends to the same file.
  {
    // This service belongs to another app, so its notices don't reach the fixture's trace, though
    // its line lands in the same file.
    test::TestApp second;
    JsonLinesAnalytics again(*second.app, {file, true});
    again.customEvent("LevelsSelection", {{"LevelsSelected", "Selected Level = 3"}});
    again.flush();
  }
  EXPECT_EQ(readLines(file).size(), 3u);

  // Two events and two flushes, in the order they were made: event, flush, event, flush.
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[0].type, "analytics");
  EXPECT_EQ(traced(0, "event"), Value("GamePlay"));
  EXPECT_EQ(traced(0, "params"), Value(Value::Map{{"LevelRestarted", " = 7"}}));
  EXPECT_EQ(trace[1].type, "analytics_flush");
  // "events" is the number this flush wrote and "pending" is what remained in the queue after it.
  EXPECT_EQ(traced(1, "events"), Value(1));
  EXPECT_EQ(traced(1, "pending"), Value(0));
}

TEST_F(AnalyticsTest, TheFileIsRotatedAtItsSizeKeepingOneOldFile) {
  const fs::path file = dir.path() / JsonLinesAnalytics::kFileName;
  const fs::path old = file.string() + ".1";
  JsonLinesAnalyticsConfig config{file, true};
  // Small enough that sixty one-line flushes pass it several times over, so old lines are really
  // lost and not just moved once.
  config.maxFileBytes = 1000;
  auto& a = service(config);
  std::size_t written = 0;
  for (int i = 0; i < 60; ++i) {
    a.customEvent("GamePlay", {{"LevelRestarted", " = " + std::to_string(i)}});
    ASSERT_EQ(a.flush(), AnalyticsResult::Ok);
    ++written;
    // Checked after each flush, since the limit has to hold all the time: rotation must come
    // before the write that would pass it, not after.
    EXPECT_LE(fs::file_size(file), 1000u) << i;
  }
  ASSERT_TRUE(fs::exists(old));
  EXPECT_LE(fs::file_size(old), 1000u);
  // Only two files, and together they hold the latest events in order, none cut.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u);
  // The rotated file holds the older lines, so it is read first and the current one is appended to
  // it.
  auto lines = readLines(old);
  const auto current = readLines(file);
  lines.insert(lines.end(), current.begin(), current.end());
  ASSERT_FALSE(lines.empty());
  // The numbers must run without a gap up to the last event. If 20 of the 60 lines were left,
  // index 0 would hold 60 - 20 + 0 = 40 and index 19 would hold 59.
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i]["params"]["LevelRestarted"], " = " + std::to_string(written - lines.size() + i));
}

TEST_F(AnalyticsTest, ASymbolicLinkInTheFilesPlaceIsNotFollowed) {
  const fs::path file = dir.path() / JsonLinesAnalytics::kFileName;
  const fs::path target = dir.path() / "elsewhere.txt";
  { std::ofstream(target) << "keep\n"; }
  fs::create_symlink(target, file);
  auto& a = service({file, true});
  a.customEvent("GamePlay", {{"LevelCompleted", "=1"}});
  // Refusing the link counts as a failed write, so the event stays queued and the file behind the
  // link keeps its text.
  EXPECT_EQ(a.flush(), AnalyticsResult::SinkFailed);
  EXPECT_EQ(a.pending(), 1u);
  EXPECT_TRUE(t.logged(LogLevel::Error, "it is a symbolic link"));
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep\n");
}

TEST_F(AnalyticsTest, WithoutAFileEventsAreOnlyTraced) {
  // Nothing was installed, yet the app already has a service here, and asking again gives the same
  // one.
  auto& a = AnalyticsService::of(*t.app);
  EXPECT_EQ(&AnalyticsService::of(*t.app), &a);
  EXPECT_TRUE(dynamic_cast<JsonLinesAnalytics&>(a).file().empty());
  a.customEvent("GamePlay", {{"LevelCompleted", "=2"}});
  // Having no file is not a failure: the flush succeeds, empties the queue and still sends its
  // notice.
  EXPECT_EQ(a.flush(), AnalyticsResult::Ok);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(traced(1, "events"), Value(1));
  // One service per app. The default that came into being above already holds the place, so a
  // later install is refused.
  EXPECT_FALSE(AnalyticsService::install(*t.app, std::make_unique<JsonLinesAnalytics>(*t.app)));
  EXPECT_TRUE(t.logged(LogLevel::Error, "already has an analytics service"));
}

TEST_F(AnalyticsTest, AFailingFileIsLoggedOnceAndTheEventsWaitForALaterFlush) {
  // Both are obstacles for the cases below: a folder cannot be opened as a file to write, and a
  // plain file cannot be the parent of a folder. /dev/full opens normally but fails each write as
  // if no space were left.
  fs::create_directories(dir.path() / "a-folder");
  std::ofstream(dir.path() / "plain-file") << "x";
  const struct {
    const char* name;
    fs::path file;
  } cases[] = {
      {"disk full", "/dev/full"},
      {"folder cannot be made", dir.path() / "plain-file" / "sub" / JsonLinesAnalytics::kFileName},
      {"file is a folder", dir.path() / "a-folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app per case, because the count of one error must not include those of the case
    // before.
    test::TestApp app;
    JsonLinesAnalytics a(*app.app, {c.file, true});
    a.customEvent("GamePlay", {{"LevelFailed", "=1"}});
    EXPECT_EQ(a.flush(), AnalyticsResult::SinkFailed);
    a.customEvent("GamePlay", {{"LevelFailed", "=2"}});
    EXPECT_EQ(a.flush(), AnalyticsResult::SinkFailed);
    a.flush();
    // Three flushes have failed by now, but the log has a single error. Both events are still
    // waiting.
    EXPECT_EQ(countLogged(app, LogLevel::Error, "analytics:"), 1u);
    EXPECT_EQ(a.pending(), 2u);

    const fs::path good = dir.path() / (std::string(c.name) + ".jsonl");
    // Changing the file keeps the queue, so the next flush writes both waiting events in their
    // order and logs the recovery.
    a.setFile(good);
    EXPECT_EQ(a.flush(), AnalyticsResult::Ok);
    auto lines = readLines(good);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["params"]["LevelFailed"], "=2");
    EXPECT_TRUE(app.logged(LogLevel::Info, "is written again"));
  }
}

TEST_F(AnalyticsTest, AWriteCutShortLeavesNoHalfLine) {
  const fs::path file = dir.path() / JsonLinesAnalytics::kFileName;
  auto& a = service({file, true});
  a.customEvent("first", {{"k", "v"}});
  ASSERT_EQ(a.flush(), AnalyticsResult::Ok);
  const auto before = fs::file_size(file);
  for (int i = 0; i < 20; ++i) a.customEvent("GamePlay", {{"LevelCompleted", "=" + std::to_string(i)}});

  // Files of this process may not grow past a few more bytes: the write stops part way.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
  // afterwards. Twenty events need far more than 100 bytes, so the write cannot finish.
  small.rlim_cur = static_cast<rlim_t>(before + 100);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const AnalyticsResult cut = a.flush();
  // Limit and handler hold for the whole process, so both are put back before the checks and the
  // second flush.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(cut, AnalyticsResult::SinkFailed);
  EXPECT_EQ(fs::file_size(file), before) << "the part written was taken back";
  EXPECT_EQ(a.flush(), AnalyticsResult::Ok);
  auto lines = readLines(file);  // every line parses
  // The first event and the twenty retried ones, each once: index 0 is "first" and index 20 is the
  // last, "=19".
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[20]["params"]["LevelCompleted"], "=19");
}

TEST_F(AnalyticsTest, AServiceNotStartedAtLaunchKeepsEventsUntilItStarts) {
  const fs::path file = dir.path() / JsonLinesAnalytics::kFileName;
  auto& a = service({file, false});
  EXPECT_FALSE(a.initializeOnStartup());
  EXPECT_FALSE(a.running());
  // NotRunning does not mean the event was lost: it is queued, and the flush after start() writes
  // it.
  EXPECT_EQ(a.customEvent("MainMenu", {{"QuitedGame", "None"}}), AnalyticsResult::NotRunning);
  EXPECT_EQ(a.flush(), AnalyticsResult::NotRunning);
  EXPECT_FALSE(fs::exists(file));
  a.start();
  EXPECT_EQ(a.flush(), AnalyticsResult::Ok);
  EXPECT_EQ(readLines(file).size(), 1u);
}

TEST_F(AnalyticsTest, BadInputIsRefusedOrMadeSafe) {
  const fs::path file = dir.path() / JsonLinesAnalytics::kFileName;
  auto& a = service({file, true});
  // An empty name is refused before queuing, so nothing is pending afterwards.
  EXPECT_EQ(a.customEvent("", {{"k", "v"}}), AnalyticsResult::InvalidName);
  EXPECT_TRUE(t.logged(LogLevel::Error, "without a name"));
  EXPECT_EQ(a.pending(), 0u);
  // The byte 0xff cannot occur in valid UTF-8, and a JSON writer may reject it. The line break in
  // the other value must be escaped, or this one event would take two lines of the file.
  a.customEvent("GamePlay", {{"k", std::string("bad \xff byte")}, {"quote", "say \"hi\"\n"}});
  a.flush();
  auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["params"]["quote"], "say \"hi\"\n");
  // Only the part before the bad byte is checked, which leaves open what takes its place.
  EXPECT_NE(lines[0]["params"]["k"].get<std::string>().find("bad "), std::string::npos);
}

TEST_F(AnalyticsTest, WhatIsStillQueuedIsWrittenWhenTheAppCloses) {
  const fs::path file = dir.path() / JsonLinesAnalytics::kFileName;
  {
    test::TestApp app;
    AnalyticsService::install(
        *app.app, std::make_unique<JsonLinesAnalytics>(*app.app, JsonLinesAnalyticsConfig{file, true}));
    // There is no flush here. The app's end at the closing brace has to write the event, which is
    // why the file is read only after it.
    AnalyticsService::of(*app.app).customEvent("GamePlay", {{"QuitedGame", "=4"}});
  }
  ASSERT_EQ(readLines(file).size(), 1u);
}

TEST_F(AnalyticsTest, TheQueueOfAFailingFileIsBounded) {
  auto& a = service({"/dev/full", true});
  // Five more than the queue holds, so events 0 to 4 have to go and 5 becomes the oldest.
  const std::size_t total = JsonLinesAnalytics::kMaxPending + 5;
  for (std::size_t i = 0; i < total; ++i) a.customEvent("e", {{"n", std::to_string(i)}});
  a.flush();
  EXPECT_EQ(a.pending(), JsonLinesAnalytics::kMaxPending);
  // Five events were dropped, yet there is one warning, not one per event.
  EXPECT_EQ(countLogged(t, LogLevel::Warning, "the oldest are dropped"), 1u);
  const fs::path good = dir.path() / "after.jsonl";
  a.setFile(good);
  a.flush();
  auto lines = readLines(good);
  ASSERT_EQ(lines.size(), JsonLinesAnalytics::kMaxPending);
  EXPECT_EQ(lines.front()["params"]["n"], "5") << "the oldest five went";
}

}  // namespace
}  // namespace mr
