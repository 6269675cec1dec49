// The level clock (TimeHandler) and the stopwatch (Timer) on small scenes of their own.
#include <gtest/gtest.h>

#include <string>

#include "core/core_types.h"
#include "core/game_manager.h"
#include "core/time_handler.h"
#include "platform/engine/registry.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// The clock tests need only labels, meshes and core components, so the audio types are left out
// here.
void registerTypes(TypeRegistry& r) {
  registerUiTypes(r);
  registerCoreTypes(r);
}

TEST(ClockTextTest, PlainNumbersWithoutLeadingZeros) {
  struct Case {
    float minutes, seconds;
    const char* text;
  };
  // The parts are printed as they are: 70 seconds do not become 1:10, a fraction stays visible, a
  // negative minute keeps its sign, and negative zero must print as plain 0.
  const Case cases[] = {{1, 30, "1:30"}, {0, 5, "0:5"},     {0, 0, "0:0"},      {0, 70, "0:70"},
                        {2, 0, "2:0"},   {0, -0.0f, "0:0"}, {0, 4.5f, "0:4.5"}, {-1, 59, "-1:59"}};
  for (const Case& c : cases) EXPECT_EQ(TimeHandler::clockText(c.minutes, c.seconds), c.text) << c.text;
}

// Builds one label and one clock and launches at once, so each test begins with a loaded scene and
// a clock that waits. Its state lives in the GameManager, which is why tests set and read the time
// there and not on the component.
struct ClockTest : ::testing::Test {
  test::TestApp t{registerTypes};
  TextLabel* label = nullptr;
  TimeHandler* clock = nullptr;

  void SetUp() override {
    t.scenes->builders["Zero"] = [this](World& w) {
      label = &w.create("TimerText").addComponent<TextLabel>();
      label->text = "scene text";
      clock = &w.create("Clock").addComponent<TimeHandler>();
      // The clock refers to the object, not to the label, so later tests can point it at an object
      // with a TextMesh or with no text at all.
      clock->timer = label->object().ref();
    };
    ASSERT_TRUE(t.app->launch(0));
  }
  GameManager& gm() { return GameManager::Instance(); }
  // The clock as a level start sets it: the hundredths start at 0.
  void startAt(float minutes, float seconds) {
    gm().f_Munites = minutes;
    gm().f_Seconds = seconds;
    // With 0 hundredths the first frame has to borrow from the seconds, which is why a start at
    // 0:55 shows 0:54 straight away.
    gm().f_Miliseconds = 0;
    gm().b_IsTimeEnable = true;
  }
};

TEST_F(ClockTest, LevelFiveCountsDownFromItsFirstFrameAndExpiresAtZero) {
  startAt(0, 55);
  t.frames(1);
  EXPECT_EQ(label->text, "0:54");  // the first frame already takes a second off
  // The borrowed second becomes 100 hundredths, and one frame at 30 per second uses 100/30 of
  // them, leaving about 96.67.
  EXPECT_NEAR(gm().f_Miliseconds, 100 - 100.0 / 30, 1e-3);

  int frames = 1;
  std::string shownAtZero;
  // The limit of 2000 lies above the expected 1650 frames, so a clock that never expires fails the
  // test instead of hanging it.
  while (!gm().gameover && frames < 2000) {
    t.frames(1);
    ++frames;
    // Keeps only the first text seen at zero seconds, while the last second is still running out.
    if (gm().f_Seconds == 0 && shownAtZero.empty()) shownAtZero = label->text;
  }
  EXPECT_EQ(shownAtZero, "0:0");
  // 55 s at 30 frames a second; the last displayed second, 0:0, lasts a whole second too.
  EXPECT_NEAR(frames, 55 * 30, 1);
  EXPECT_TRUE(gm().b_IsGameOver);
  EXPECT_TRUE(gm().gameover);
  EXPECT_FALSE(gm().b_IsTimeEnable);
  EXPECT_EQ(label->text, "0:0");
  EXPECT_EQ(gm().f_Munites, 0);
  EXPECT_EQ(gm().f_Seconds, 0);

  // Stopped: nothing changes any more.
  const float hundredths = gm().f_Miliseconds;
  t.frames(30);
  EXPECT_EQ(gm().f_Miliseconds, hundredths);
}

TEST_F(ClockTest, AMinuteIsBorrowedWhenTheSecondsRunOut) {
  // The first frame needs a second, finds none and takes a minute: 2:00 becomes 1 minute and 59
  // seconds.
  startAt(2, 0);
  t.frames(1);
  EXPECT_EQ(label->text, "1:59");
  EXPECT_EQ(gm().f_Munites, 1);
  EXPECT_EQ(gm().f_Seconds, 59);
}

TEST_F(ClockTest, ABonusAboveFiftyNineSecondsShowsAsItIsAndCountsDown) {
  startAt(0, 20);
  // After ten frames about 67 hundredths are left, so the next frame needs no new second and the
  // bonus shows as a full 70. The 30 frames after that borrow once, giving 69.
  t.frames(10);
  gm().f_Seconds = 70;
  t.frames(1);
  EXPECT_EQ(label->text, "0:70");
  t.seconds(1);
  EXPECT_EQ(label->text, "0:69");
}

TEST_F(ClockTest, ItStandsStillUnlessRunningAndUndecided) {
  struct Case {
    const char* why;
    bool enabled, expired, won, lost;
  };
  const Case cases[] = {{"not started", false, false, false, false},
                        {"expired", true, true, false, false},
                        {"won", true, false, true, false},
                        {"lost", true, false, false, true}};
  for (const Case& c : cases) {
    // Starts over for each case and then sets all four flags, so nothing carries over from the
    // case before.
    startAt(1, 10);
    gm().f_Miliseconds = 50;
    gm().b_IsTimeEnable = c.enabled;
    gm().b_IsGameOver = c.expired;
    gm().gamewin = c.won;
    gm().gameover = c.lost;
    label->text = "untouched";
    // At 30 frames a second this is more than a second, enough for a running clock to use up the
    // 50 hundredths and change the seconds and the text too.
    t.frames(40);
    EXPECT_EQ(gm().f_Miliseconds, 50) << c.why;
    EXPECT_EQ(gm().f_Seconds, 10) << c.why;
    EXPECT_EQ(label->text, "untouched") << c.why;
  }
}

TEST_F(ClockTest, NoTimePassesAtTimeScaleZero) {
  startAt(1, 0);
  // Leaves about 90 hundredths, so the single frame at the end lowers them without borrowing,
  // which would raise them.
  t.frames(3);
  const float seconds = gm().f_Seconds, hundredths = gm().f_Miliseconds;
  t.app->time().setTimeScale(0);
  t.frames(60);
  EXPECT_EQ(gm().f_Seconds, seconds);
  EXPECT_EQ(gm().f_Miliseconds, hundredths);
  t.app->time().setTimeScale(1);
  t.frames(1);
  EXPECT_LT(gm().f_Miliseconds, hundredths);
}

TEST_F(ClockTest, AClockWithNothingLeftExpiresInsteadOfGoingBelowZero) {
  startAt(0, 0);  // the hundredths at 0 too: nothing to borrow from
  t.frames(1);
  EXPECT_TRUE(gm().gameover);
  EXPECT_FALSE(gm().b_IsTimeEnable);
  EXPECT_EQ(label->text, "0:0");
  EXPECT_EQ(gm().f_Munites, 0);
}

TEST_F(ClockTest, ATimerWithoutTextIsReportedOnceAndTheClockStillRuns) {
  clock->timer = t.world().create("Blank").ref();
  startAt(1, 0);
  // Five frames, each of which tries to show the time, may log the missing text only once.
  t.frames(5);
  int errors = 0;
  for (const LogLine& l : t.app->log().lines())
    errors +=
        l.level == LogLevel::Error && l.text.find("carries no TextMesh or TextLabel") != std::string::npos;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(gm().f_Seconds, 59);
}

TEST_F(ClockTest, ATextMeshShowsTheClockToo) {
  auto& mesh = t.world().create("TimerMesh").addComponent<TextMesh>();
  clock->timer = mesh.object().ref();
  startAt(1, 30);
  t.frames(1);
  EXPECT_EQ(mesh.text, "1:29");
}

TEST(StopwatchTextTest, EachPartHasAtLeastTwoDigits) {
  // Two digits is a minimum, not a fixed width: 5 becomes 05, but 123 minutes keep all three
  // digits.
  EXPECT_EQ(Timer::stopwatchText(1, 5, 42), "01 : 05 : 42");
  EXPECT_EQ(Timer::stopwatchText(0, 0, 0), "00 : 00 : 00");
  EXPECT_EQ(Timer::stopwatchText(123, 59, 99), "123 : 59 : 99");
}

TEST(StopwatchTest, CountsScaledTimeFromItsStart) {
  test::TestApp t{registerTypes};
  TextLabel* label = nullptr;
  Timer* timer = nullptr;
  t.scenes->builders["Zero"] = [&](World& w) {
    label = &w.create("Label").addComponent<TextLabel>();
    // Created inactive so that it does not start with the scene; the test activates it later to
    // get a start time other than 0.
    timer = &w.create("Stopwatch", nullptr, false).addComponent<Timer>();
    timer->timerLabel = label;
  };
  ASSERT_TRUE(t.app->launch(0));
  const double dt = 0.25;  // exact in binary, so the hundredths are too
  t.frames(4, dt);
  timer->object().setActive(true);  // starts one second into the run
  t.frames(1, dt);
  // Four frames of 0.25 s pass before it is activated, and it takes its start time in the fifth,
  // at 1.25 s. It therefore shows zero in that frame.
  EXPECT_FLOAT_EQ(timer->starttime, 1.25f);
  EXPECT_EQ(label->text, "00 : 00 : 00");
  // 262 frames of 0.25 s make 65.5 s, which splits into 1 minute, 5 seconds and 50 hundredths.
  t.frames(262, dt);  // 65.5 s later
  EXPECT_FLOAT_EQ(timer->timecount, 65.5f);
  EXPECT_EQ(timer->minutes, 1);
  EXPECT_EQ(timer->seconds, 5);
  EXPECT_EQ(timer->fraction, 50);
  EXPECT_EQ(label->text, "01 : 05 : 50");
  t.app->time().setTimeScale(0);
  t.frames(8, dt);
  EXPECT_EQ(label->text, "01 : 05 : 50");
}

}  // namespace
}  // namespace mr
