/*
 * Checks which links the device layer agrees to open, what it announces when there is no window,
 * how it starts the system's link opener, and how reachability values turn into text and back. The
 * headless test goes through a whole test app and reads the outcome from its notices and log. The
 * windowed test builds a Device directly and swaps in a script through PATH, so that real
 * processes start but no browser does.
 */
#include "platform/device/device.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/notice.h"
#include "platform/log/log.h"
#include "tests/support/run_binary.h"

#include "tests/support/test_app.h"

namespace mr {
namespace {

TEST(DeviceTest, OnlyWebAndStoreLinksAreOpened) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // Schemes match in any letter case. A user name or a port alone does not count as a host, and
  // the id of a market link may stand anywhere in its query.
  const Case cases[] = {
      {"https://play.google.com/store/apps/details?id=com.milkrun.game", true},
      {"http://example.com/privacy", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"market://details?id=com.milkrun.game", true},
      {"itms-apps://itunes.apple.com/app/id1", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https:no-slashes", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"-e https://example.com", false},
      {"", false},
      {"/usr/bin/xterm", false},
      // A web link needs a host; a store link names the app.
      {"https:///etc/passwd", false},
      {"http://", false},
      {"https://user@/x", false},
      {"https://:8080/x", false},
      {"https://example.com:8080/x", true},
      {"https://[::1]/x", true},
      {"market:", false},
      {"market://details", false},
      {"market://details?id=", false},
      {"market://details?x=1&id=com.milkrun.game", true},
      {"itms-apps://itunes.apple.com/app/", false},
      {"itms-apps://itunes.apple.com/app/milkrun/id123456", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Device::isAllowedUrl(c.url), c.allowed) << c.url;
}

TEST(DeviceTest, HeadlessLinksVibrationAndQuitAreNoticed) {
  test::TestApp t;
  std::vector<std::string> seen;
  // Flattens each notice to its type, plus the url if it has one, so that one list comparison
  // checks both order and content.
  t.app->notices().subscribe([&](const Notice& n) {
    std::string s = n.type;
    Value fields(n.fields);
    if (const Value* u = fields.find("url")) s += " " + u->asString();
    seen.push_back(s);
  });
  EXPECT_TRUE(t.app->device().openUrl("https://example.com/rate"));
  EXPECT_FALSE(t.app->device().openUrl("file:///etc/passwd"));
  t.app->device().vibrate();
  t.app->device().quit();
  EXPECT_TRUE(t.app->quitRequested());
  // The refused link shows up as "log" alone, with no open_url before it.
  EXPECT_EQ(seen, (std::vector<std::string>{"open_url https://example.com/rate", "log", "vibrate", "quit"}));
  EXPECT_TRUE(t.logged(LogLevel::Error, "refusing to open link \"file:///etc/passwd\""));
}

// With a window, a link starts xdg-open, and nothing is left behind as a zombie child of the game.
TEST(DeviceTest, OpenedLinksLeaveNoChildBehind) {
  test::ScratchDir dir;
  const auto opened = dir.path() / "opened.txt";
  // Appends, so that three separate runs add up to three lines in the file.
  const auto opener = dir.write("xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened.string() + "'\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  // The scratch directory comes first, so its xdg-open hides an installed one. The old value was
  // copied before this, since setenv may invalidate the pointer getenv gave.
  setenv("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str(), 1);
  Log log;
  Notifier notices;
  DeviceConfig config;
  config.headless = false;
  Device device(config, notices, log);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(device.openUrl("https://example.com/" + std::to_string(i)));
  setenv("PATH", savedPath.c_str(), 1);
  // Not a child of ours: there is nothing to wait for (ECHILD), finished or not.
  int status = 0;
  errno = 0;
  // With WNOHANG, a running child would give 0 and a finished one its pid; -1 with ECHILD means
  // there is no child at all.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  std::string lines;
  // The scripts run on their own time and cannot be waited for, so the file is read again every 10
  // ms, for about 5 seconds at most.
  for (int tries = 0; tries < 500 && std::count(lines.begin(), lines.end(), '\n') < 3; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(opened);
    lines.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
  EXPECT_NE(lines.find("https://example.com/2\n"), std::string::npos) << lines;
}

TEST(DeviceTest, ReachabilityNamesRoundTrip) {
  for (Reachability r : {Reachability::None, Reachability::Carrier, Reachability::Local}) {
    Reachability back;
    // Must stop the test on failure, because back has no value until the parse succeeds.
    ASSERT_TRUE(parseReachability(reachabilityName(r), back));
    EXPECT_EQ(back, r);
  }
  Reachability x;
  EXPECT_FALSE(parseReachability("wifi", x));
}

}  // namespace
}  // namespace mr
