// The rating prompt: every third completion, until the link is followed.
#include "core/rate_us.h"

#include <gtest/gtest.h>

#include "platform/ui/hiding.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Sets up a win dialog, a hidden popup and the RateUs component that links them, then counts
// completions through complete(). The references and the link are set before the first frame runs.
// complete() only reports whether the popup is active and does not close it, so a test must answer
// with NotNow or GoToStoreLink before it counts on.
struct RateUsFixture {
  explicit RateUsFixture(test::TestApp& t) {
    dialog = &t.world().create("LevelWin");
    popup = &t.world().create("RateUsPopup", nullptr, false);
    rate = &t.world().create("Rate").addComponent<RateUs>();
    rate->LevelWin = dialog->ref();
    rate->RateUsPopup = popup->ref();
    rate->RateUsLink = "https://example.com/store/milkrun";
    t.frames(1);
  }
  // Counts one completion; true when the popup came up (and is then declined or followed).
  bool complete() {
    rate->CheckForRateUs();
    return popup->activeSelf();
  }
  GameObject* dialog;
  GameObject* popup;
  RateUs* rate;
};

TEST(RateUsTest, EveryThirdCompletionAsksAndDecliningStartsAgain) {
  test::TestApp t{registerRateUsTypes};
  RateUsFixture f(t);
  EXPECT_FALSE(f.complete());
  EXPECT_FALSE(f.complete());
  EXPECT_TRUE(f.complete());
  EXPECT_TRUE(isCollapsed(*f.dialog));
  f.rate->NotNow();
  EXPECT_FALSE(f.popup->activeSelf());
  EXPECT_FALSE(isCollapsed(*f.dialog));
  // Declining stores an explicit 0; the default of -1 would show up if the key were absent.
  EXPECT_EQ(t.app->store().getInt("RateUsDone", -1), 0);
  EXPECT_FALSE(f.complete());
  EXPECT_FALSE(f.complete());
  EXPECT_TRUE(f.complete());
}

TEST(RateUsTest, FollowingTheLinkEndsThePromptsForGood) {
  test::TestApp t{registerRateUsTypes};
  std::vector<std::string> urls;
  t.app->notices().subscribe([&](const Notice& n) {
    if (n.type == "open_url") urls.push_back(Value(n.fields).find("url")->asString());
  });
  RateUsFixture f(t);
  f.complete();
  f.complete();
  ASSERT_TRUE(f.complete());
  f.rate->GoToStoreLink();
  EXPECT_EQ(urls, (std::vector<std::string>{"https://example.com/store/milkrun"}));
  EXPECT_EQ(t.app->store().getInt("RateUsDone"), 1);
  // Six more completions cover two full rounds of three, so a prompt that was still alive would
  // show twice.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(f.complete());
}

TEST(RateUsTest, TheCountLivesInMemoryOnly) {
  test::TestApp first{registerRateUsTypes};
  RateUsFixture a(first);
  a.complete();
  a.complete();
  // The first app stopped at two completions. If that count carried over, b's first completion
  // would be the third and would open the popup.
  test::TestApp second{registerRateUsTypes};  // the next run of the app
  RateUsFixture b(second);
  EXPECT_FALSE(b.complete());
  EXPECT_FALSE(b.complete());
  EXPECT_TRUE(b.complete());
}

}  // namespace
}  // namespace mr
