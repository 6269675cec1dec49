// The game on a save folder whose disk gives out during play: a file-size limit reached part way
// (as a full disk would) and the save file locked by another copy of the game. The game runs to
// the end, tells the player once, and the disk keeps the values that were saved before. And a disk
// that is full before the game starts: the saved progress is played with, and nothing is saved.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/store/store.h"
#include "tests/support/isolated_run.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::vector<nlohmann::json> trace;
  std::vector<std::string> said;  // the lines that are not trace lines
};

// Runs milkrun with standard output and error on one pipe (a pipe knows no file-size limit), under
// `fileSizeLimit` bytes per file when it is not 0.
Outcome runLimited(const std::vector<std::string>& args, rlim_t fileSizeLimit) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    if (fileSizeLimit != 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(120);
    }
    std::vector<std::string> all{MILKRUN_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(MILKRUN_BIN, argv.data());
    _exit(121);
  }
  close(fds[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  Outcome out;
  int status = 0;
  waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line.front() == '{')
      out.trace.push_back(nlohmann::json::parse(line));
    else if (!line.empty())
      out.said.push_back(line);
    start = end + 1;
  }
  return out;
}

// The settings panel's music switch flipped `times` times, then a second of play; the switch's
// last state must be what the game reads, saved or not.
std::string togglingScript(int times) {
  std::string steps =
      R"({"frames": 1}, {"call": {"object": "SoundsManager", "component": "SoundsManager", "method": "SettingsPanel"}})";
  for (int i = 0; i < times; ++i)
    steps += std::string(R"(, {"toggle": {"object": "MusicToggle", "on": )") +
             (i % 2 == 0 ? "false" : "true") + "}}";
  steps += std::string(R"(, {"expect": {"prefs": {"Music": )") + (times % 2 == 1 ? "0" : "1") +
           R"(}}}, {"seconds": 1})";
  return R"({"steps": [)" + steps + "]}";
}

std::map<std::string, StoreValue> onDisk(const fs::path& save) {
  Log log;
  std::map<std::string, StoreValue> values;
  for (StoreEntry& e : Store::open(save, log)->entries()) values.emplace(e.key, std::move(e.value));
  return values;
}

std::vector<std::string> notices(const Outcome& out) {
  std::vector<std::string> found;
  for (const auto& l : out.trace)
    if (l["type"] == "notice") found.push_back(l["text"].get<std::string>());
  return found;
}

int countSaid(const Outcome& out, const std::string& text) {
  int n = 0;
  for (const auto& l : out.said) n += l == text ? 1 : 0;
  return n;
}

class GameStoreFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // A first run leaves the saved settings (music on) and progress behind.
    auto first =
        test::runScript(dir, R"({"start": {"prefs": {"LEVEL_2_LOCKED": 0}}, "steps": [{"frames": 1}]})",
                        {"--save-dir", save.string()});
    ASSERT_EQ(first.status, 0) << first.err;
    before = onDisk(save);
    ASSERT_EQ(std::get<int>(before.at("Music")), 1);
    script = dir.write("toggles.json", togglingScript(41));
  }
  test::ScratchDir dir;
  fs::path save = dir.path() / "save";
  fs::path script;
  std::map<std::string, StoreValue> before;
};

TEST_F(GameStoreFailure, AFileSizeLimitReachedDuringPlayKeepsTheGameRunningAndTheSavedValues) {
  const Outcome out =
      runLimited({"--headless", "--script", script.string(), "--save-dir", save.string()}, 48 * 1024);
  ASSERT_EQ(out.status, 0) << nlohmann::json(out.said).dump(1);
  const std::string notice = "progress could not be saved: the save file reached the size limit";
  EXPECT_EQ(notices(out), std::vector<std::string>{notice});
  EXPECT_EQ(countSaid(out, "milkrun: " + notice), 1);
  // The disk holds the last value that was saved, not one of those refused after it.
  int lastSaved = -1, saves = 0;
  for (const auto& l : out.trace)
    if (l["type"] == "prefs" && l["key"] == "Music") lastSaved = l["value"].get<int>(), ++saves;
  ASSERT_GT(saves, 0) << "the limit should let the first switches through";
  ASSERT_LT(saves, 41) << "the limit should refuse the later switches";
  const auto after = onDisk(save);
  EXPECT_EQ(std::get<int>(after.at("Music")), lastSaved);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [key, value] : before) EXPECT_TRUE(key == "Music" || after.at(key) == value) << key;
}

TEST_F(GameStoreFailure, ASaveLockedByAnotherCopyWaitsThenPlaysOnInMemory) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((save / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const fs::path oneToggle = dir.write("one.json", togglingScript(1));
  const Outcome out =
      runLimited({"--headless", "--script", oneToggle.string(), "--save-dir", save.string()}, 0);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_EQ(out.status, 0) << nlohmann::json(out.said).dump(1);
  const std::string notice = "progress could not be saved: the save is in use by another copy of the game";
  EXPECT_EQ(notices(out), std::vector<std::string>{notice});
  EXPECT_EQ(countSaid(out, "milkrun: " + notice), 1);
  EXPECT_EQ(std::get<int>(onDisk(save).at("Music")), 1);
}

TEST_F(GameStoreFailure, TwoCopiesOnOneSaveFolderBothPlayToTheEnd) {
  const fs::path few = dir.write("few.json", togglingScript(5));
  const std::vector<std::string> args = {"--headless", "--script", few.string(), "--save-dir", save.string()};
  std::vector<pid_t> copies;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      const Outcome out = runLimited(args, 0);
      _exit(out.status == 0 ? 0 : 10 + out.status);
    }
    copies.push_back(pid);
  }
  for (const pid_t pid : copies) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy status " << status;
  }
  // Both switched the music five times, off at the end; the file is whole.
  EXPECT_EQ(std::get<int>(onDisk(save).at("Music")), 0);
}

// A save folder on a file system with no room left: a tmpfs of a few pages, the saved file copied
// onto it (or not, for a first launch), the rest filled up.
std::string fullDiskAt(const fs::path& folder, const fs::path& savedFile) {
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  std::error_code ec;
  if (!savedFile.empty() && !fs::copy_file(savedFile, folder / savedFile.filename(), ec))
    return "cannot copy the save: " + ec.message();
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
  return fs::space(folder, ec).available == 0 ? std::string() : "the tmpfs did not fill up";
}

TEST(GameOnAFullDisk, StartsWithTheSavedProgressSaysOnceItWillNotBeSavedAndPlaysOn) {
  if (!test::canIsolateMounts()) {
    if (std::getenv("CI")) FAIL() << "the full-disk test needs root for its own mount namespace";
    GTEST_SKIP() << "not root: no mount namespace for a full disk";
  }
  struct Case {
    const char* name;
    bool saved;  // a save from an earlier run is on the disk
  };
  for (const Case c : {Case{"saved progress", true}, Case{"first launch", false}}) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    const fs::path save = dir.path() / "save", full = dir.path() / "full";
    fs::create_directories(full);
    if (c.saved) {
      auto first = test::runScript(
          dir, R"({"start": {"prefs": {"first_time_lock_items": 1, "LEVEL_2_LOCKED": 0, "USER_NAME": "Ada"}},
                   "steps": [{"frames": 1}]})",
          {"--save-dir", save.string()});
      ASSERT_EQ(first.status, 0) << first.err;
    }
    // The progress is there to play with; the music switch still switches, in memory.
    const std::string expected = c.saved
                                     ? R"({"expect": {"prefs": {"LEVEL_2_LOCKED": 0, "USER_NAME": "Ada"}}})"
                                     : R"({"expect": {"prefs": {"USER_NAME": null}}})";
    const fs::path script = dir.write("full.json", R"({"steps": [{"frames": 1}, )" + expected + R"(,
        {"call": {"object": "SoundsManager", "component": "SoundsManager", "method": "SettingsPanel"}},
        {"toggle": {"object": "MusicToggle", "on": false}}, {"expect": {"prefs": {"Music": 0}}},
        {"seconds": 1}]})");
    const test::RunResult out =
        test::runIsolated(dir, {"--headless", "--script", script.string(), "--save-dir", full.string()},
                          [&] { return fullDiskAt(full, c.saved ? save / "prefs.sqlite3" : fs::path()); });
    ASSERT_EQ(out.status, 0) << out.err;
    const std::string notice = "progress will not be saved: disk full";
    std::vector<std::string> told;
    for (const auto& l : out.lines("notice")) told.push_back(l["text"].get<std::string>());
    EXPECT_EQ(told, std::vector<std::string>{notice});
    EXPECT_EQ(out.err, "milkrun: " + notice + "\n");
    // The log says what the disk said, and never that the file failed a check it could not run.
    bool saidFull = false;
    for (const auto& l : out.lines("log")) {
      const std::string text = l["text"].get<std::string>();
      EXPECT_EQ(text.find("integrity"), std::string::npos) << text;
      saidFull = saidFull || text.find("No space left on device") != std::string::npos ||
                 text.find("disk is full") != std::string::npos;
    }
    EXPECT_TRUE(saidFull);
  }
}

}  // namespace
}  // namespace mr
