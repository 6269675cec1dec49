// The gameplay controller's per-frame loop and pause, in the game's own gameplay scene run in
// this process.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_config.h"
#include "app/registration.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"

namespace mr {
namespace {

enum class Result { Complete, TimeOver };
constexpr Result kCompleteCall = Result::Complete;
constexpr Result kTimeOverCall = Result::TimeOver;

// The gameplay scene at a level, armed (its first frame run) but not started.
struct Gameplay {
  TypeRegistry types;
  std::unique_ptr<App> app;

  explicit Gameplay(int level) {
    registerAllTypes(types);
    AppConfig config = game::appConfig(types);
    app = std::make_unique<App>(types, std::move(config));
    GameManager::Instance().i_CurrentLevel = level;
    // A time-over presentation reports the failed level, once per scene however often the clock
    // asks for it; that is how it is seen.
    app->notices().subscribe([this](const Notice& n) {
      if (n.type != "analytics") return;
      Value fields(n.fields);
      const Value* params = fields.find("params");
      if (params && params->find("LevelFailed")) ++failedReports;
    });
    app->store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
    if (!app->launch(2)) throw std::runtime_error("the gameplay scene did not load");
    frames(1);
  }
  int failedReports = 0;
  void clearCounts() {
    app->log().clear();
    failedReports = 0;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0 / 30);
  }
  GameManager& gm() { return GameManager::Instance(); }
  GameController& controller() { return *GameController::instance(); }
  GameObject& named(const char* name) {
    GameObject* o = app->world().findIncludingInactive(name);
    if (!o) throw std::runtime_error(std::string("no object ") + name);
    return *o;
  }
  // Time-over reports since the counts were cleared (one at most per scene); for the level
  // complete, whether it has been shown in this scene (later calls are absorbed by its guard).
  int calls(Result result) { return result == Result::TimeOver ? failedReports : (controller().win ? 1 : 0); }
  // The clock as it stands between frames, with the hundredths well inside a second.
  void clock(float minutes, float seconds, bool running) {
    gm().f_Munites = minutes;
    gm().f_Seconds = seconds;
    gm().f_Miliseconds = 50;
    gm().b_IsTimeEnable = running;
  }
};

TEST(GameplayHudTest, WarningSoundAndExtraTimeButtonFollowTheClock) {
  struct Case {
    float minutes, seconds;
    bool running, won, lost;
    bool ticking, extraTime;
  };
  const Case cases[] = {
      {0, 9, true, false, false, true, true},    {0, 10, true, false, false, false, true},
      {0, 9, false, false, false, false, true},  {0, 9, true, true, false, false, true},
      {0, 9, true, false, true, false, true},    {1, 5, true, false, false, false, false},
      {0, 29, true, false, false, false, true},  {0, 30, true, false, false, false, false},
      {0, 1, true, false, false, true, false},   {0, 2, true, false, false, true, true},
      {0, 20, false, false, false, false, true},  // also shown while the clock stands
  };
  Gameplay g(5);
  g.controller().okbtn();
  for (const Case& c : cases) {
    g.clock(c.minutes, c.seconds, c.running);
    g.gm().gamewin = c.won;
    g.gm().gameover = c.lost;
    g.frames(1);
    const std::string label = std::to_string(c.minutes) + ":" + std::to_string(c.seconds) +
                              (c.running ? " running" : " stopped") + (c.won ? " won" : "") +
                              (c.lost ? " lost" : "");
    EXPECT_EQ(g.named("TimerSound").activeSelf(), c.ticking) << label;
    EXPECT_EQ(g.named("WatchVideoBtn").activeSelf(), c.extraTime) << label;
  }
}

TEST(GameplayHudTest, AWinReachesTheCompleteDialogAtTheNextFrameUnlessPaused) {
  Gameplay g(3);
  g.controller().okbtn();
  g.frames(2);
  g.clearCounts();
  g.gm().gamewin = true;
  g.gm().check1 = 1;  // not yet handed over
  g.frames(1);
  EXPECT_EQ(g.calls(kCompleteCall), 0);
  g.gm().pause = true;
  g.gm().check1 = 2;
  g.frames(1);
  EXPECT_EQ(g.calls(kCompleteCall), 0);
  g.gm().pause = false;
  g.frames(1);
  EXPECT_EQ(g.calls(kCompleteCall), 1);
  EXPECT_TRUE(g.gm().b_IsTimeEnable);  // the clock still runs; the result dialog freezes the game
}

TEST(GameplayHudTest, TheLastSecondHandsTheLevelToItsResult) {
  struct Case {
    const char* what;
    bool pause, won, lost;
    int check1;
    int timeOverReports, completeCalls, check1After;
    bool timeFlag, pauseButtonEnabled;
  };
  const Case cases[] = {
      {"time runs out", false, false, false, 0, 1, 0, 0, true, false},
      {"paused", true, false, false, 0, 0, 0, 0, false, true},
      // A time-over presentation hides and disables the pause button itself.
      {"lost meanwhile", false, false, true, 0, 1, 0, 1, false, false},
      {"won meanwhile", false, true, false, 2, 1, 1, 2, false, false},
      {"won while paused", true, true, false, 2, 0, 1, 2, false, true},
  };
  for (const Case& c : cases) {
    Gameplay g(5);
    g.controller().okbtn();
    g.frames(1);
    g.clock(0, 0, true);
    g.gm().pause = c.pause;
    g.gm().gamewin = c.won;
    g.gm().gameover = c.lost;
    g.gm().check1 = c.check1;
    g.clearCounts();
    g.frames(1);
    EXPECT_EQ(g.calls(kTimeOverCall), c.timeOverReports) << c.what;
    EXPECT_EQ(g.calls(kCompleteCall), c.completeCalls) << c.what;
    EXPECT_EQ(g.gm().check1, c.check1After) << c.what;
    EXPECT_EQ(g.gm().time, c.timeFlag) << c.what;
    EXPECT_EQ(g.named("PauseBtn").getComponent<SpriteButton>()->enabled(), c.pauseButtonEnabled) << c.what;
  }
}

TEST(GameplayHudTest, ExpiryEndsTheLevelAndHidesTheExtraTimeButtonAndTheControls) {
  Gameplay g(5);
  g.controller().okbtn();
  g.frames(1);
  g.clock(0, 0, true);
  g.gm().f_Miliseconds = 2;  // runs out within this frame
  g.frames(1);
  EXPECT_TRUE(g.gm().b_IsGameOver);
  EXPECT_TRUE(g.gm().gameover);
  EXPECT_FALSE(g.gm().b_IsTimeEnable);
  EXPECT_TRUE(isCollapsed(g.named("WatchVideoBtn")));
  EXPECT_TRUE(isCollapsed(g.named("DRV_Main")));
  EXPECT_EQ(g.named("TimerText").getComponent<TextLabel>()->text, "0:0");
  // A lost level cannot be paused.
  g.controller().PauseBtnUp();
  g.frames(2);
  EXPECT_FALSE(g.gm().pause);
  EXPECT_FALSE(g.named("PauseDialog").activeSelf());
  EXPECT_FLOAT_EQ(g.app->time().timeScale(), 1);
}

// Pause and resume with each control set. The control groups are plain objects of their own here,
// starting from an odd scale, so that what pause and resume do to each one shows.
TEST(GameplayHudTest, PauseFreezesTheGameAndResumeBringsBackEachControlSet) {
  struct Case {
    int set;
    Vec3 first, second, third;  // scales after resume
    bool fourthActive;          // after pause
  };
  const Case cases[] = {
      {1, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, true},
      {2, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, false},
      {3, {1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f}, {2, 2, 2}, true},
  };
  for (const Case& c : cases) {
    Gameplay g(5);
    g.controller().okbtn();
    g.frames(10);
    World& w = g.app->world();
    std::vector<ObjectRef> groups;
    for (int k = 0; k < 4; ++k) {
      GameObject& o = w.create("Group" + std::to_string(k));
      o.setLocalScale({0.5f, 0.5f, 0.5f});
      groups.push_back(o.ref());
    }
    g.controller().controls = groups;
    g.gm().i = c.set;
    const std::string label = "control set " + std::to_string(c.set);

    g.named("PauseDialog").setLocalPosition({20, 0, 0});  // where the last resume slid it to

    g.controller().PauseBtnUp();
    EXPECT_TRUE(g.gm().pause) << label;
    EXPECT_TRUE(g.gm().b_IsDialogOpened) << label;
    EXPECT_TRUE(g.named("PlayerCar").getComponent<RigidBody>()->isKinematic()) << label;
    EXPECT_TRUE(isCollapsed(g.named("DRV_Main"))) << label;
    EXPECT_TRUE(isCollapsed(g.named("ta"))) << label;
    EXPECT_FALSE(g.named("map").activeSelf()) << label;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(isCollapsed(*groups[static_cast<std::size_t>(k)]), c.set != 2) << label;
    EXPECT_EQ(groups[3]->activeSelf(), c.fourthActive) << label;
    for (const char* hidden : {"TimerText", "TimerBg", "PauseBtn", "refresh"})
      EXPECT_FALSE(isDrawn(g.named(hidden))) << label << " " << hidden;
    EXPECT_FALSE(g.named("refresh").getComponent<SpriteButton>()->enabled()) << label;
    EXPECT_TRUE(g.named("PauseDialog").activeSelf()) << label;
    EXPECT_FLOAT_EQ(g.app->time().timeScale(), 1) << label;  // until the dialog's tween completes

    g.frames(1);  // the frame in which the dialog's tween completes still counts
    EXPECT_FLOAT_EQ(g.app->time().timeScale(), 0) << label;
    EXPECT_FLOAT_EQ(g.named("PauseDialog").localPosition().x, 0) << label;
    const float seconds = g.gm().f_Seconds, hundredths = g.gm().f_Miliseconds;
    g.frames(60);
    EXPECT_EQ(g.gm().f_Seconds, seconds) << label;  // the clock stands while paused
    EXPECT_EQ(g.gm().f_Miliseconds, hundredths) << label;

    g.controller().ResumeBtnUp();
    EXPECT_FLOAT_EQ(g.app->time().timeScale(), 1) << label;
    EXPECT_FALSE(g.gm().pause) << label;
    EXPECT_FALSE(g.gm().b_IsDialogOpened) << label;
    EXPECT_FALSE(g.named("PlayerCar").getComponent<RigidBody>()->isKinematic()) << label;
    EXPECT_FALSE(g.named("PauseDialog").activeSelf()) << label;
    EXPECT_TRUE(g.named("map").activeSelf()) << label;
    EXPECT_FALSE(isCollapsed(g.named("DRV_Main"))) << label;
    EXPECT_FALSE(isCollapsed(g.named("ta"))) << label;  // the guide icon comes back with the game
    EXPECT_EQ(groups[0]->localScale(), c.first) << label;
    EXPECT_EQ(groups[1]->localScale(), c.second) << label;
    EXPECT_EQ(groups[2]->localScale(), c.third) << label;
    EXPECT_TRUE(groups[3]->activeSelf()) << label;
    for (const char* shown : {"TimerText", "TimerBg", "PauseBtn", "refresh"})
      EXPECT_TRUE(isDrawn(g.named(shown))) << label << " " << shown;
    EXPECT_TRUE(g.named("refresh").getComponent<SpriteButton>()->enabled()) << label;
    g.frames(1);
    EXPECT_LT(g.gm().f_Miliseconds, hundredths) << label;  // counting again
  }
}

TEST(GameplayHudTest, PausingAtZeroHoldsTheTimeOverCallsUntilResume) {
  Gameplay g(5);
  g.controller().okbtn();
  g.frames(1);
  g.clock(0, 0, true);
  g.controller().PauseBtnUp();
  g.frames(1);
  g.clearCounts();
  g.frames(10);
  EXPECT_EQ(g.calls(kTimeOverCall), 0);
  g.controller().ResumeBtnUp();
  g.frames(1);
  EXPECT_EQ(g.calls(kTimeOverCall), 1);
  EXPECT_TRUE(g.gm().time);
  g.frames(10);
  EXPECT_EQ(g.calls(kTimeOverCall), 1) << "asked again every frame, reported once";
}

TEST(GameplayHudTest, TimeScaleHandlers) {
  Gameplay g(1);
  g.controller().EnableTimeScale();
  EXPECT_FLOAT_EQ(g.app->time().timeScale(), 0);
  g.controller().DisableTimeScale();
  EXPECT_FLOAT_EQ(g.app->time().timeScale(), 1);
}

}  // namespace
}  // namespace mr
