// The store when the disk says no: a lock held by another copy of the game, a folder that cannot be
// written, symbolic links in the place of the save file, numbers that do not fit.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log/log.h"
#include "platform/store/store.h"
#include "tests/support/run_binary.h"

namespace mr {
namespace {

namespace fs = std::filesystem;

// A second connection to prefs.sqlite3 that holds its write lock while it lives.
class HeldLock {
 public:
  // BEGIN IMMEDIATE takes the write lock at once and not at the first write, so from here on other
  // connections can still read but not write. A failure throws, so an object that exists did get
  // the lock.
  explicit HeldLock(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
      throw std::runtime_error("cannot open " + file.string());
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot lock " + file.string());
  }
  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  // The null check lets this run twice, which happens when a test releases by hand and the
  // destructor follows.
  void release() {
    if (db_ == nullptr) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(StoreLockedByAnotherCopy, TheWriteWaitsFailsKeepsTheValueAndLandsOnceTheLockIsGone) {
  test::ScratchDir dir;
  {
    Log log;
    // The store is a temporary that is gone at the end of the statement, so the file exists with
    // the value 1 and this store no longer holds it open.
    ASSERT_TRUE(Store::open(dir.path(), log)->setInt("LEVEL_2_LOCKED", 1));
  }
  Log log;
  auto store = Store::open(dir.path(), log);
  std::vector<std::string> notices;
  store->setNoticeObserver([&](const std::string& text) { notices.push_back(text); });
  // Taken once the store is open, so it is the write that meets the lock and not the opening.
  HeldLock lock(dir.path() / "prefs.sqlite3");
  // The refused write returns false, yet the run goes on reading the new 0 and not the 1 on disk.
  EXPECT_FALSE(store->setInt("LEVEL_2_LOCKED", 0));
  EXPECT_EQ(store->getInt("LEVEL_2_LOCKED"), 0);
  EXPECT_TRUE(log.contains(LogLevel::Error, "\"LEVEL_2_LOCKED\""));
  EXPECT_EQ(notices, std::vector<std::string>{
                         "progress could not be saved: the save is in use by another copy of the game"});
  lock.release();
  // Writing another key takes the waiting LEVEL_2_LOCKED along, which leaves nothing pending.
  EXPECT_TRUE(store->setInt("Music", 0));
  EXPECT_EQ(store->pendingCount(), 0u);
  // Closed before the file is opened again, so the values below come from disk. The fallback of -1
  // tells a lost key from a stored 0.
  store.reset();
  Log again;
  auto reopened = Store::open(dir.path(), again);
  EXPECT_EQ(reopened->getInt("LEVEL_2_LOCKED", -1), 0);
  EXPECT_EQ(reopened->getInt("Music", -1), 0);
}

TEST(StoreLockedByAnotherCopy, AFileLockedOutrightWhenOpeningRunsInMemoryWithOneLine) {
  test::ScratchDir dir;
  {
    Log log;
    ASSERT_TRUE(Store::open(dir.path(), log)->setInt("LEVEL_2_LOCKED", 0));
  }
  // A copy that keeps the file to itself: readers wait, then give up.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  // Unlike HeldLock this keeps readers out as well. In WAL mode BEGIN EXCLUSIVE alone would still
  // let them in, so the locking mode is needed too. The UPDATE changes no value and is rolled
  // back.
  ASSERT_EQ(
      sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET ivalue = ivalue",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  Log log;
  auto store = Store::open(dir.path(), log);
  // The lock goes only after open has returned, so everything checked below was decided while the
  // file was held.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  int errorLines = 0;
  for (const LogLine& l : log.lines()) errorLines += l.level == LogLevel::Error ? 1 : 0;
  EXPECT_EQ(errorLines, 1);
  EXPECT_TRUE(log.contains(LogLevel::Error, "keeps them in memory only"));
  EXPECT_EQ(store->notice(), "progress will not be saved: the save is in use by another copy of the game");
  EXPECT_TRUE(store->setInt("Music", 0));  // the game plays on
  EXPECT_EQ(store->getInt("Music", -1), 0);
}

TEST(StoreSymlinks, ALinkInThePlaceOfTheFileIsMovedAsideAndNothingIsWrittenThroughIt) {
  struct Case {
    const char* name;
    const char* link;  // the name in the save folder that is a link
  };
  for (const Case c :
       {Case{"dangling file link", "prefs.sqlite3"}, Case{"file link to elsewhere", "prefs.sqlite3"},
        Case{"journal link", "prefs.sqlite3-wal"}}) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    const fs::path save = dir.path() / "save";
    const fs::path outside = dir.path() / "outside.sqlite3";
    fs::create_directories(save);
    // Only this case gives the link a target, an empty file whose size would show anything written
    // through it. In the other two cases the target does not exist.
    if (std::string(c.name) == "file link to elsewhere") std::ofstream(outside) << "";
    fs::create_symlink(outside, save / c.link);
    Log log;
    auto store = Store::open(save, log);
    ASSERT_TRUE(store->setInt("FirstTime", 1));
    store.reset();
    EXPECT_TRUE(log.contains(LogLevel::Error, "is a symbolic link")) << c.name;
    // symlink_status looks at the entry itself; status would follow a link and report the type of
    // its target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save / "prefs.sqlite3")));
    // The link itself was moved, not what it points at.
    if (std::string(c.name) == "file link to elsewhere") {
      EXPECT_EQ(fs::file_size(outside), 0u);
    }
    if (std::string(c.name) == "dangling file link") {
      // Creating a file through a dangling link would make the missing target, so its absence
      // shows the link was not followed.
      EXPECT_FALSE(fs::exists(outside));
    }
    // What was moved aside has to be a link still, under a name with ".damaged-" in it.
    bool keptLink = false;
    for (const auto& e : fs::directory_iterator(save))
      keptLink = keptLink || (e.path().filename().string().find(".damaged-") != std::string::npos &&
                              fs::is_symlink(fs::symlink_status(e.path())));
    EXPECT_TRUE(keptLink);
  }
}

// In a child with a mount namespace of its own, the save folder is remounted read-only (root may
// write any file, so permissions alone would not stop this test's writes). Reports on a pipe.
TEST(StoreReadOnlyFolder, LoadsTheSavedProgressAndSaysItWillNotBeSaved) {
  test::ScratchDir dir;
  const fs::path save = dir.path() / "save";
  {
    Log log;
    auto store = Store::open(save, log);
    ASSERT_TRUE(store->setInt("LEVEL_5_LOCKED", 0));
    ASSERT_TRUE(store->setString("USER_NAME", "Ada"));
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The first store is closed by now, as it must be: an SQLite connection may not be carried
  // across a fork.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // The child sends lines and asserts nothing, because a gtest failure there would be recorded
    // only in its own copy of the process.
    const auto report = [&](const std::string& text) {
      const std::string line = text + "\n";
      if (write(fds[1], line.data(), line.size()) < 0) _exit(4);
    };
    if (geteuid() == 0) {
      // The order matters. The mounts are made private first so that they do not spread to the
      // parent. The folder is then bound onto itself, which makes it a mount of its own, and only
      // as such can it be turned read-only by itself.
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(save.c_str(), save.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          mount(nullptr, save.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        // Even root can be refused a mount, in a container for example; the test is then skipped
        // and not failed.
        report("skip cannot mount read-only");
        _exit(0);
      }
    } else {
      // Without root, permissions are enough: the folder can be entered and the file read, but
      // nothing can be created or changed.
      fs::permissions(save, fs::perms::owner_read | fs::perms::owner_exec);
      fs::permissions(save / "prefs.sqlite3", fs::perms::owner_read);
    }
    Log log;
    auto store = Store::open(save, log);
    report("level " + std::to_string(store->getInt("LEVEL_5_LOCKED", -1)));
    report("name " + store->getString("USER_NAME"));
    int errorLines = 0;
    for (const LogLine& l : log.lines()) errorLines += l.level == LogLevel::Error ? 1 : 0;
    report("errors " + std::to_string(errorLines));
    report("said " + std::to_string(log.contains(LogLevel::Error, "progress will not be saved") ? 1 : 0));
    report("notice " + store->notice());
    // Expected to succeed: new values are kept in memory for the run, and the next line reads this
    // one back as 0.
    report("write " + std::to_string(store->setInt("LEVEL_6_LOCKED", 0) ? 1 : 0));
    report("reads " + std::to_string(store->getInt("LEVEL_6_LOCKED", -1)));
    // Leaving with _exit keeps the child from returning into gtest and running the remaining tests
    // a second time.
    _exit(0);
  }
  // If the parent kept its own write end open, the read loop below would never see the end of the
  // pipe.
  close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The permissions are given back before any check of the text, so that the folder can be deleted
  // whatever the outcome. The mounts need no undoing, as they end with the child's namespace.
  if (geteuid() != 0) {
    fs::permissions(save, fs::perms::owner_all);
    fs::permissions(save / "prefs.sqlite3", fs::perms::owner_read | fs::perms::owner_write);
  }
  if (text.starts_with("skip")) GTEST_SKIP() << text;
  // The two routes fail with different errors, a read-only file system or a refused access, and
  // the notice tells them apart.
  const std::string why = geteuid() == 0 ? "the disk is read-only" : "the save folder is read-only";
  EXPECT_EQ(text, "level 0\nname Ada\nerrors 1\nsaid 1\nnotice progress will not be saved: " + why +
                      "\nwrite 1\nreads 0\n");
}

TEST(StoreNumbers, AFloatBeyondThirtyTwoBitsIsSkippedWithAWarning) {
  test::ScratchDir dir;
  {
    Log log;
    ASSERT_TRUE(Store::open(dir.path(), log)->setInt("good", 1));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  // Kind 2 is a float. 1e300 is a valid double but far above the largest float, about 3.4e38. Only
  // this row is dropped; the good one still loads.
  ASSERT_EQ(
      sqlite3_exec(db, "INSERT INTO prefs VALUES('huge', 2, NULL, 1e300, NULL)", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  Log log;
  auto store = Store::open(dir.path(), log);
  EXPECT_FALSE(store->hasKey("huge"));
  EXPECT_EQ(store->getInt("good"), 1);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "does not fit 32 bits"));
}

}  // namespace
}  // namespace mr
