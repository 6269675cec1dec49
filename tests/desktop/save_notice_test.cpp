// What a player sees when the save gives out: a toast at the bottom centre of the window, between
// the pedals and the steering, over the menu and over the level, for a few seconds, with the
// controls under and beside it working as before.
// The store fails for real: the save folder read-only from the start (in a mount namespace of its
// own), or locked by another copy of the game while the music switch is flipped.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/notice_toast.h"
#include "tests/desktop/shot.h"
#include "tests/support/isolated_run.h"
#include "tests/support/run_binary.h"

namespace mr::test {
namespace {

namespace fs = std::filesystem;

// The lowest line of the toast at the bottom centre of a 1280x720 window (its canvas is the screen
// there), between the controls in the bottom corners.
constexpr double kTop = (720.0 - NoticeToast::kMargin - NoticeToast::kHeight) / 720.0;
constexpr double kBottom = (720.0 - NoticeToast::kMargin) / 720.0;
constexpr double kLeft = (640.0 - (640.0 - NoticeToast::kCornerClearance) * 0.8) / 1280.0;
constexpr double kRight = 1.0 - kLeft;

bool toastNavy(Shot::Px p) {
  return p.r < 75 && p.g < 80 && p.b > 55 && p.b > p.r + 15;
}
bool lettering(Shot::Px p) {
  return p.r > 215 && p.g > 215 && p.b > 215;
}

// The toast drawn at the bottom centre: its navy box with white letters on it.
void expectToast(const Shot& s, const std::string& what) {
  ASSERT_EQ(s.width, 1280) << what;
  EXPECT_GT(s.share(kLeft, kTop + 0.01, kRight, kBottom - 0.01, toastNavy), 0.45) << what;
  EXPECT_GT(s.share(kLeft, kTop - 0.05, kRight, kBottom - 0.01, lettering), 0.04) << what;
}

std::string shot(const ScratchDir& dir, const std::string& name) {
  return R"({"screenshot": ")" + (dir.path() / name).string() + R"("})";
}

// A first run leaves saved progress behind (the first start's tutorial seen).
void savedProgress(const ScratchDir& dir, const fs::path& save) {
  auto first = runScript(
      dir, R"({"start": {"prefs": {"first_time_lock_items": 1, "FIRSTTIME": 0, "LEVEL_2_LOCKED": 0}},
                                  "steps": [{"frames": 1}]})",
      {"--save-dir", save.string()});
  ASSERT_EQ(first.status, 0) << first.err;
}

std::vector<std::string> notices(const RunResult& r) {
  std::vector<std::string> out;
  for (const auto& l : r.lines("notice")) out.push_back(l["text"].get<std::string>());
  return out;
}

TEST(SaveNoticeInWindow, AReadOnlySaveIsToldOverTheLevelBesideThePedalsAndTheyStillDrive) {
  ScratchDir dir;
  const fs::path save = dir.path() / "save";
  savedProgress(dir, save);
  // Level 1 from its saved unlock; the toast leaves the brake pedal beside it clear, and a finger
  // held on the brake's lower part backs the car up.
  const auto script = dir.write("play.json", R"({"start": {"scene": "Gameplay", "level": 1}, "steps": [
    {"expect": {"prefs": {"LEVEL_2_LOCKED": 0}}},
    {"frames": 2}, {"press": "OkButton"}, {"frames": 20}, )" +
                                                 shot(dir, "toast.png") + R"(,
    {"dump": {"object": "PlayerCar"}},
    {"pointer_down_at": [1025, 663]}, {"seconds": 1.5}, {"pointer_up_at": [1025, 663]},
    {"dump": {"object": "PlayerCar"}},
    {"seconds": 4}, )" + shot(dir, "later.png") + "]}");
  const std::vector<std::string> args = {"--window", "--script", script.string(), "--save-dir",
                                         save.string()};
  RunResult r;
  if (canIsolateMounts()) {
    r = runIsolated(dir, args, [&] { return remountReadOnly(save.string()); });
  } else {
    // Not root: the permissions alone stop the game's writes.
    fs::permissions(save, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(save / "prefs.sqlite3", fs::perms::owner_read);
    r = runArgs(dir, args);
    fs::permissions(save, fs::perms::owner_all);
    fs::permissions(save / "prefs.sqlite3", fs::perms::owner_read | fs::perms::owner_write);
  }
  ASSERT_EQ(r.status, 0) << r.err;
  const auto told = notices(r);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("progress will not be saved: ", 0), 0u) << told[0];
  EXPECT_NE(r.err.find("milkrun: " + told[0] + "\n"), std::string::npos) << r.err;

  const Shot s = load(dir.path() / "toast.png");
  expectToast(s, "over the level");
  EXPECT_FALSE(toastNavy(s.at(1025, 663))) << "the toast covers the brake where the finger goes down";
  const auto dumps = r.lines("dump");
  ASSERT_EQ(dumps.size(), 2u);
  const auto a = dumps[0]["data"]["position"], b = dumps[1]["data"]["position"];
  EXPECT_GT(std::hypot(b[0].get<double>() - a[0].get<double>(), b[2].get<double>() - a[2].get<double>()), 0.5)
      << "the brake held under the toast backed the car from " << a << " to " << b;
  // A few seconds later it has gone.
  EXPECT_LT(load(dir.path() / "later.png").share(kLeft, kTop + 0.01, kRight, kBottom - 0.01, toastNavy),
            0.05);
}

TEST(SaveNoticeInWindow, ASaveLockedDuringPlayIsToldInTheMenuAndStaysOverTheLevelItLoads) {
  ScratchDir dir;
  const fs::path save = dir.path() / "save";
  savedProgress(dir, save);
  // Another copy of the game holds the save's write lock for the whole run.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((save / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The music switch is the write that fails; the consent sheet's No, under the toast, still
  // answers; the level then loads with the toast still up.
  const auto script = dir.write("menu.json", R"({"steps": [
    {"frames": 5},
    {"call": {"object": "SoundsManager", "component": "SoundsManager", "method": "SettingsPanel"}},
    {"toggle": {"object": "MusicToggle", "on": false}}, {"frames": 5}, )" +
                                                 shot(dir, "menu.png") + R"(,
    {"expect": {"active": "consentPanel"}},
    {"click_at": [580, 665]},
    {"until": {"until": {"inactive": "consentPanel"}, "timeout": 5}},
    {"set": {"game_manager": {"i_CurrentLevel": 1}}}, {"load": "Gameplay"},
    {"until": {"until": {"active": "OkButton"}, "timeout": 5}}, )" +
                                                 shot(dir, "play.png") + "]}");
  RunResult r = runArgs(dir, {"--window", "--script", script.string(), "--save-dir", save.string()});
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string notice = "progress could not be saved: the save is in use by another copy of the game";
  EXPECT_EQ(notices(r), std::vector<std::string>{notice});
  expectToast(load(dir.path() / "menu.png"), "over the menu");
  expectToast(load(dir.path() / "play.png"), "over the level that loaded after it");
}

}  // namespace
}  // namespace mr::test
