// Level results end to end in the gameplay scene: the dialogs, what they store and report, their
// buttons, the win cut-scenes and the rewarded extra time.
#include <gtest/gtest.h>

#include "tests/support/run_binary.h"

namespace mr {
namespace {

// Runs the real program on JSON scripts and judges it by its exit status and by the trace lines it
// printed. play() brings the game to a started level and appends the test's steps; call() writes a
// step that invokes a GameController method by name. The expect steps check state at a given
// moment inside the run, while the C++ checks afterwards count or time trace lines over the whole
// run.
const std::string kCall = R"({"call": {"object": "GamePlay", "component": "GameController", "method": ")";
// kCall stops inside the quotes of the method name, so this adds the name and then closes the
// string and both objects.
std::string call(const std::string& method) {
  return kCall + method + "\"}}";
}

// The game from its main menu (where the ad and sound managers live) to the gameplay scene at
// `level`, started through the instruction panel, then `steps`.
test::RunResult play(int level, const std::string& steps) {
  test::ScratchDir dir;
  // The steps land after a comma inside the array, so they must hold at least one step and have no
  // comma at either end.
  return test::runScript(dir, R"({"start": {"prefs": {"FIRSTTIME": 0}, "level": )" + std::to_string(level) +
                                  R"(}, "steps": [{"frames": 2}, {"load": "Gameplay"}, {"frames": 1}, )" +
                                  call("okbtn") + ", {\"frames\": 1}, " + steps + "]}");
}

// Counts the lines of one type whose key equals the value as a whole: for "params" an extra field
// makes a line not match. Lines without the key are passed over, since a const JSON object must
// not be indexed with a missing key.
int countLines(const test::RunResult& r, const std::string& type, const std::string& key,
               const nlohmann::json& value) {
  int n = 0;
  for (const auto& l : r.lines(type)) n += l.contains(key) && l[key] == value;
  return n;
}

TEST(ResultsTest, LevelCompleteUnlocksTheNextLevelReportsAndFreezesOnArrival) {
  auto r = play(4, call("ShowLevelCompleteDialog") + R"(,
      {"expect": {"prefs": {"LEVEL_5_LOCKED": 0}}},
      {"expect": {"inactive": "PlayerCar"}},
      {"expect": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"LevelCompleted": "=4"}}}},
      {"expect": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"Interstitial": "Level Complete"}}}},
      {"expect": {"time_scale": 1}},
      {"seconds": 1.1},
      {"expect": {"time_scale": 0}},
      {"dump": {"object": "LevelCompleteDialog"}},
      )" + call("ShowLevelCompleteDialog") +
                       R"(,
      {"frames": 3})");
  ASSERT_EQ(r.status, 0) << r.err;
  int unlocks = 0;
  // The value is checked along with the key, because the first-run lock of level 5 also writes
  // this key, with 1.
  for (const auto& l : r.lines("prefs")) unlocks += l["key"] == "LEVEL_5_LOCKED" && l["value"] == 0;
  EXPECT_EQ(unlocks, 1);  // the second call wrote nothing
  EXPECT_EQ(countLines(r, "analytics", "params", {{"LevelCompleted", "=4"}}), 1);
  auto dumps = r.lines("dump");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_NEAR(dumps[0]["data"]["local_position"][0].get<double>(), 0, 1e-3);  // slid in
}

// Unlike level 4, the last of the locked levels has no next one to unlock and leaves the player's
// car active. A null in the prefs check stands for a key that is absent.
TEST(ResultsTest, LevelTenShowsTheGameCompleteDialogAndWritesNoKey) {
  auto r = play(
      10, call("ShowLevelCompleteDialog") + R"(, {"seconds": 1.1}, {"dump": {"object": "GameCompleteDialog"}},
      {"expect": {"prefs": {"LEVEL_11_LOCKED": null}}}, {"expect": {"active": "PlayerCar"}})");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NEAR(r.lines("dump").at(0)["data"]["local_position"][0].get<double>(), 0, 1e-3);
}

// b_IsGameOver makes the complete dialog do nothing: level 4 stays locked, the car stays and
// nothing is reported. ShowTimeOver does not block it, so the second run reports the failure and
// still unlocks level 4.
TEST(ResultsTest, AnExpiredClockBlocksTheCompleteDialogButATimeOverDoesNot) {
  auto expired =
      play(3, R"({"set": {"game_manager": {"b_IsGameOver": true}}}, )" + call("ShowLevelCompleteDialog") +
                  R"(, {"expect": {"prefs": {"LEVEL_4_LOCKED": 1}}}, {"expect": {"active": "PlayerCar"}},
      {"expect": {"not": {"trace": {"type": "analytics", "params": {"LevelCompleted": "=3"}}}}})");
  EXPECT_EQ(expired.status, 0) << expired.err;
  auto afterTimeOver = play(3, call("ShowTimeOver") + ", " + call("ShowLevelCompleteDialog") +
                                   R"(, {"expect": {"prefs": {"LEVEL_4_LOCKED": 0}}},
      {"expect": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"LevelFailed": "=3"}}}},
      {"expect": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"Interstitial": "Level_Failed"}}}})");
  EXPECT_EQ(afterTimeOver.status, 0) << afterTimeOver.err;
}

// times11 sets the time scale back to 1 between the two dialogs. Without it the last check could
// not tell a freeze by the second dialog from the one left by the first.
TEST(ResultsTest, FailureDialogsHideTheHudAndOnlyTheFirstDialogFreezes) {
  auto r = play(2, call("ShowGameOverDialog") + R"(,
      {"expect": {"all": [{"inactive": "DRV_Main"}, {"inactive": "map"}, {"inactive": "indicate"}, {"inactive": "PlayerCar"}]}},
      {"seconds": 1.1},
      {"expect": {"time_scale": 0}},
      {"call": {"object": "GamePlay", "component": "GameController", "method": "times11"}},
      )" + call("ShowLevelOverDialog") +
                       R"(,
      {"seconds": 1.1},
      {"expect": {"time_scale": 1}})");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ResultsTest, EachFailureDialogAskedAgainHidesAgainButCuesAndReportsOnce) {
  // The second request comes half a second after the first, before the advert that follows a
  // result by one second. The two seconds at the end leave time for a second advert to appear if
  // one had been queued. ok_RewardedPannel serves here only to bring the car back.
  for (const char* method : {"ShowTimeOver", "ShowGameOverDialog", "ShowLevelOverDialog"}) {
    SCOPED_TRACE(method);
    // The second request comes after the player's car was brought back: it is sent away again.
    auto r = play(2, call(method) + R"(, {"seconds": 0.5},
        {"call": {"object": "GamePlay", "component": "GameController", "method": "ok_RewardedPannel"}},
        {"expect": {"active": "PlayerCar"}}, )" +
                         call(method) + R"(, {"expect": {"inactive": "PlayerCar"}}, {"seconds": 2})");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(countLines(r, "analytics", "params", {{"LevelFailed", "=2"}}), 1);
    EXPECT_EQ(countLines(r, "analytics", "params", {{"Interstitial", "Level_Failed"}}), 1);
    int cues = 0;
    for (const auto& l : r.lines("audio")) cues += l["object"] == "LevelFail_DS" && l["action"] == "play";
    EXPECT_EQ(cues, 1);
    EXPECT_EQ(r.lines("vibrate").size(), 1u);
    // The advert trace has lines for more than shows, so both the call and the kind are matched.
    int shows = 0;
    for (const auto& l : r.lines("ad")) shows += l["call"] == "show" && l["ad"] == "interstitial";
    EXPECT_EQ(shows, 1);
  }
}

TEST(ResultsTest, InterstitialFollowsOneScaledSecondAfterTheResult) {
  auto r = play(6, call("ShowTimeOver") + R"(, {"seconds": 3})");
  ASSERT_EQ(r.status, 0) << r.err;
  // Stays at -1 if no failure was reported, which the ASSERT_GE below turns into a clear error
  // instead of a meaningless time difference.
  double resultAt = -1;
  for (const auto& l : r.lines("analytics"))
    if (l["params"].contains("LevelFailed")) resultAt = l["t"].get<double>();
  std::vector<double> shows;
  for (const auto& l : r.lines("ad"))
    if (l["call"] == "show" && l["ad"] == "interstitial") shows.push_back(l["t"].get<double>());
  ASSERT_GE(resultAt, 0);
  // One interstitial, one scaled second after the result; the dialog's arrival then freezes the game.
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_NEAR(shows[0] - resultAt, 1.0, 0.05);
  // The last change of time scale is the freeze, so nothing started the game again in the rest of
  // the three seconds.
  EXPECT_EQ(r.lines("time_scale").back()["value"], 0.0);
}

TEST(ResultsTest, NextReplayAndMenuResetTheSharedFlagsAndLeave) {
  // The flags are set to true first so that the reset is visible. The level simply counts up, 15
  // to 16, and scene 1 is given by its index.
  auto next = play(15, R"({"set": {"game_manager": {"gamewin": true, "pause": true, "time": true}}}, )" +
                           call("NextLevelBtnUp") + R"(, {"until": {"until": {"scene": 1}, "timeout": 2}},
      {"expect": {"game_manager": {"i_CurrentLevel": 16, "gamewin": false, "pause": false, "time": false, "i": 1, "b_IsTimeEnable": false}}})");
  EXPECT_EQ(next.status, 0) << next.err;

  // Replay clears check1 and gameover but keeps the level at 7.
  auto replay =
      play(7, R"({"set": {"game_manager": {"check1": 2, "gameover": true}}}, )" + call("ReplayBtnUp") + R"(,
      {"expect": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"LevelRestarted": " = 7"}}}},
      {"frames": 2},
      {"expect": {"all": [{"scene": "Gameplay"}, {"game_manager": {"i_CurrentLevel": 7, "check1": 0, "gameover": false}}]}})");
  EXPECT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.lines("scene").size(), 3u);  // main menu, gameplay, gameplay again

  // Leaving for the menu is delayed: after 2.1 seconds the advert has been reported but the scene
  // is still Gameplay, and the menu must follow within 2.5 more, so at most about 4.6 seconds
  // after the press.
  auto menu = play(3, call("MenuBtnUp") + R"(,
      {"expect": {"all": [{"active": "loading"}, {"active": "LoadingAdText"}, {"inactive": "LoadingText"}]}},
      {"seconds": 2.1},
      {"expect": {"trace": {"type": "analytics", "event": "LevelsSelection", "params": {"Interstitial": "Loading"}}}},
      {"expect": {"scene": "Gameplay"}},
      {"until": {"until": {"scene": "MainMenu"}, "timeout": 2.5}})");
  EXPECT_EQ(menu.status, 0) << menu.err;

  test::ScratchDir dir;
  // This script starts straight in Gameplay because play() has no way to set the network. With
  // none, the plain loading text takes the place of the advert text.
  auto offline = test::runScript(
      dir,
      R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 3, "network": "none"}, "steps": [
      {"frames": 1}, )" +
          call("MenuBtnUp") +
          R"(, {"expect": {"all": [{"inactive": "LoadingAdText"}, {"active": "LoadingText"}]}}]})");
  EXPECT_EQ(offline.status, 0) << offline.err;
}

// The same call is made three times and the shared counter i tells the stages apart: it reads 2
// after the first scene and 3 after the second, and the third ends in the level's completion. Each
// wait of 4.1 seconds lets a scene finish before the next call. The camera names do not follow the
// level number: level 8 uses CameraLevel6 and then CameraLevel4.
TEST(ResultsTest, LevelEightsCutScenesWalkItsThreeStages) {
  auto r = play(8, call("ShowAnimation") + R"(,
      {"expect": {"all": [{"active": "CameraLevel6"}, {"inactive": "DRVMainCamera"}]}},
      {"seconds": 4.1},
      {"expect": {"all": [{"inactive": "CameraLevel6"}, {"active": "DRVMainCamera"}, {"inactive": "Level8"},
                          {"game_manager": {"i": 2, "b_IsTimeEnable": true}}]}},
      {"expect": {"field": {"object": "Model_Truck", "component": "RigidBody", "field": "isKinematic", "value": false}}},
      )" + call("ShowAnimation") +
                       R"(,
      {"expect": {"active": "CameraLevel4"}},
      {"seconds": 4.1},
      {"expect": {"game_manager": {"i": 3}}},
      )" + call("ShowAnimation") +
                       R"(,
      {"seconds": 4.1},
      {"expect": {"trace": {"type": "analytics", "event": "GamePlay", "params": {"LevelCompleted": "=8"}}}})");
  EXPECT_EQ(r.status, 0) << r.err;
}

// Seven seconds is well beyond the 4.1 that a level 8 scene needs, so a late camera change or
// completion would be caught.
TEST(ResultsTest, LevelsBeyondTenHaveNoCutScene) {
  auto r = play(12, call("ShowAnimation") + R"(, {"seconds": 7},
      {"expect": {"all": [{"active": "DRVMainCamera"}, {"not": {"trace": {"type": "analytics", "params": {"LevelCompleted": "=12"}}}}]}})");
  EXPECT_EQ(r.status, 0) << r.err;
}

// The clock starts at 0:25, so two added minutes give 2:25. The 25 seconds matter: the clock may
// run on for a moment before the check without dropping to 1 minute. The car stays away through
// the advert and returns only when the reward panel is closed with ok_RewardedPannel.
TEST(ResultsTest, RewardedVideoAddsTwoMinutes) {
  // The main menu starts the ad manager; here the script does, and waits for a rewarded advert.
  auto r = play(5, R"({"call": {"component": "MobAdsNetwork", "method": "InitializeAds"}}, {"seconds": 1.5},
      {"set": {"game_manager": {"f_Munites": 0, "f_Seconds": 25}}}, )" +
                       call("WatchVideo") + R"(,
      {"expect": {"all": [{"active": "PermissionForAd"}, {"time_scale": 0}, {"inactive": "PlayerCar"}]}},
      )" + call("WatchVideo_yes") +
                       R"(,
      {"until": {"until": {"active": "youAreRewarded"}, "timeout": 5}},
      {"seconds": 0.6},
      {"expect": {"all": [{"active": "CurrentPlayer"}, {"inactive": "WatchVideoBtn"}, {"time_scale": 1}]}},
      {"expect": {"game_manager": {"f_Munites": 2}}},
      )" + call("ok_RewardedPannel") +
                       R"(,
      {"expect": {"all": [{"active": "PlayerCar"}, {"inactive": "youAreRewarded"}]}})");
  EXPECT_EQ(r.status, 0) << r.err;
}

// The network is cut after the level has started, so only the advert request meets it. Closing the
// panel has to undo everything WatchVideo did: the car and the controls come back and time runs
// again.
TEST(ResultsTest, RewardWithoutNetworkShowsTheNoConnectionPanel) {
  test::ScratchDir dir;
  auto r = test::runScript(
      dir,
      R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 5}, "steps": [{"frames": 1}, )" +
          call("okbtn") + R"(, {"network": "none"}, )" + call("WatchVideo") + ", " + call("WatchVideo_yes") +
          R"(,
      {"expect": {"all": [{"active": "CheckInternet"}, {"inactive": "PermissionForAd"}, {"inactive": "ExtraControls"}]}},
      )" + call("Ok_CheckInternet") +
          R"(,
      {"expect": {"all": [{"inactive": "CheckInternet"}, {"active": "PlayerCar"}, {"active": "ExtraControls"}, {"time_scale": 1}]}}]})");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ResultsTest, StorePageIsTheLinkBaseAndThePackage) {
  auto r = play(1, call("rateus"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Asserted before the line is indexed, and it also shows that one press opens one page.
  ASSERT_EQ(r.lines("open_url").size(), 1u);
  EXPECT_EQ(r.lines("open_url")[0]["url"], "https://play.google.com/store/apps/details?id=com.milkrun.game");
}

}  // namespace
}  // namespace mr
