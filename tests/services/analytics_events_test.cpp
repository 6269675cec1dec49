// The analytics reports as they reach the service: one event, its single parameter, a flush.
#include "services/analytics_events.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"

namespace mr {
namespace {

// Collects the app's notices as one flat list of text, so that a single comparison checks both
// what the analytics code sends and in which order. SetUp subscribes before a test reports
// anything; log, event and flush notices are each turned into a line, and other types are dropped.
// The tests then call AnalyticsTessel directly or go through the ReportEvents component. No frame
// is run, so the notices must arrive during the call itself.
struct AnalyticsEventsTest : ::testing::Test {
  test::TestApp t{registerAnalyticsEventTypes};
  std::vector<std::string> seen;  // "log: text", "event: name key=value", "flush"
  void SetUp() override {
    t.app->notices().subscribe([this](const Notice& n) {
      Value f(n.fields);
      if (n.type == "log") {
        seen.push_back("log: " + f.find("text")->asString());
      } else if (n.type == "analytics") {
        std::string s = "event: " + f.find("event")->asString();
        // Appends every parameter, so an unexpected second one would break the comparison.
        for (const auto& [k, v] : f.find("params")->asMap()) s += " " + k + "=" + v.asString();
        seen.push_back(s);
      } else if (n.type == "analytics_flush") {
        seen.push_back("flush");
      }
    });
  }
};

// The third argument is sent as it stands: " = 7" keeps its own space and sign and reads "= = 7"
// after the key. Without it the value is "None" and no log line comes first.
TEST_F(AnalyticsEventsTest, ThreeArgumentFormsLogFirstTheTwoArgumentFormSendsNone) {
  AnalyticsTessel::EventReport(analyticsScenes::GamePlay, analyticsGameEvents::LevelRestarted, " = 7");
  AnalyticsTessel::EventReportAds(analyticsScenes::LevelsSelection, analyticsAdsEvents::Interstitial,
                                  "Loading");
  AnalyticsTessel::EventReport(analyticsScenes::MainMenu, analyticsGameEvents::PlayButtonClicked);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "log: Initialize on Startup", "event: GamePlay LevelRestarted= = 7", "flush",
                      "log: Initialize on Startup", "event: LevelsSelection Interstitial=Loading", "flush",
                      "event: MainMenu PlayButtonClicked=None", "flush"}));
}

TEST_F(AnalyticsEventsTest, ReportEventsCarryTheLevelNumber) {
  auto& r = t.world().create("Reports").addComponent<ReportEvents>();
  r.LevelClicked(5);
  // Takes no level, yet reports 5: the component remembers the number from LevelClicked.
  // PlayClicked does not use it.
  r.PauseClicked();
  r.PlayClicked();
  std::vector<std::string> events;
  for (const auto& s : seen)
    if (s.starts_with("event: ")) events.push_back(s);
  EXPECT_EQ(events, (std::vector<std::string>{"event: LevelsSelection LevelsSelected=5",
                                              "event: GamePlay PauseClicked=5",
                                              "event: MainMenu PlayButtonClicked=None"}));
}

// Renaming a member changes the text that is sent, so the spelling is fixed here, "QuitedGame"
// included. The two numbers catch a member inserted or removed ahead of them.
TEST(AnalyticsVocabularyTest, MemberNamesAreTheWireText) {
  EXPECT_STREQ(memberName(analyticsScenes::LevelsSelection), "LevelsSelection");
  EXPECT_STREQ(memberName(analyticsScenes::MiniGame), "MiniGame");
  EXPECT_STREQ(memberName(analyticsGameEvents::MovedToMainMenuFromLevelComplete),
               "MovedToMainMenuFromLevelComplete");
  EXPECT_STREQ(memberName(analyticsGameEvents::QuitedGame), "QuitedGame");
  EXPECT_STREQ(memberName(analyticsGameEvents::GamePlayStartWithLevel), "GamePlayStartWithLevel");
  EXPECT_STREQ(memberName(analyticsAdsEvents::RewardedAdShown), "RewardedAdShown");
  EXPECT_EQ(static_cast<int>(analyticsGameEvents::GamePlayStartWithLevel), 13);
  EXPECT_EQ(static_cast<int>(analyticsAdsEvents::RewardGiven), 3);
}

}  // namespace
}  // namespace mr
