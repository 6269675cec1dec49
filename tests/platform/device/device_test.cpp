#include "platform/device/device.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"

namespace mr {
namespace {

TEST(DeviceTest, OnlyWebAndStoreLinksAreOpened) {
  struct Case {
    const char* url;
    bool allowed;
  };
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
  };
  for (const Case& c : cases) EXPECT_EQ(Device::isAllowedUrl(c.url), c.allowed) << c.url;
}

TEST(DeviceTest, HeadlessLinksVibrationAndQuitAreNoticed) {
  test::TestApp t;
  std::vector<std::string> seen;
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
  EXPECT_EQ(seen, (std::vector<std::string>{"open_url https://example.com/rate", "log", "vibrate", "quit"}));
  EXPECT_TRUE(t.logged(LogLevel::Error, "refusing to open link \"file:///etc/passwd\""));
}

TEST(DeviceTest, ReachabilityNamesRoundTrip) {
  for (Reachability r : {Reachability::None, Reachability::Carrier, Reachability::Local}) {
    Reachability back;
    ASSERT_TRUE(parseReachability(reachabilityName(r), back));
    EXPECT_EQ(back, r);
  }
  Reachability x;
  EXPECT_FALSE(parseReachability("wifi", x));
}

}  // namespace
}  // namespace mr
