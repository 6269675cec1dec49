/*
 * Runs two independent clocks on the app's time. The countdown keeps its minutes, seconds and
 * hundredths in the shared GameManager, borrows from the larger part when the hundredths run out,
 * and at zero raises the game-over flags that also stop its own update. The stopwatch keeps its
 * own start time and works out its parts from the time elapsed since then.
 */
#include "core/time_handler.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {

// A clock number as a player reads it: whole numbers without a decimal point, others as short as
// they go.
std::string plain(float v) {
  if (v == 0) return "0";  // no "-0"
  // The size limit keeps the cast within range. 59 becomes "59" and 0.5 goes through the stream,
  // which drops trailing zeros, as "0.5".
  if (std::floor(v) == v && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
  std::ostringstream out;
  out << std::setprecision(7) << v;
  return out.str();
}

}  // namespace

// ---------------------------------------------------------------- TimeHandler

std::string TimeHandler::clockText(float minutes, float seconds) {
  return plain(minutes) + ":" + plain(seconds);
}

void TimeHandler::update() {
  GameManager& gm = GameManager::Instance();
  if (!gm.b_IsTimeEnable || gm.b_IsGameOver || gm.gamewin || gm.gameover) return;

  // The hundredths start at 0, so the first frame of a level already takes a second off.
  if (gm.f_Miliseconds <= 0) {
    // From 1:30 with 0 hundredths this gives 1:29 and 100; from 1:00 the minute is broken into
    // 0:59 and 100.
    if (gm.f_Seconds > 0) {
      gm.f_Seconds -= 1;
      gm.f_Miliseconds = 100;
    } else if (gm.f_Munites >= 1) {
      gm.f_Munites -= 1;
      gm.f_Seconds = 59;
      gm.f_Miliseconds = 100;
    }
    // With nothing left to borrow from, the clock is out: it ends below instead of going under 0:0.
  }
  // Frame time is in seconds, so a frame of 0.02 takes off 2 hundredths.
  gm.f_Miliseconds -= static_cast<float>(app().time().frameTime() * 100);

  // Less than one hundredth left counts as zero. The flags set here make the next update return at
  // its first check, so the time-out is handled once.
  if (gm.f_Munites < 1 && gm.f_Seconds < 1 && gm.f_Miliseconds < 1) {
    gm.b_IsGameOver = true;
    gm.gameover = true;
    gm.b_IsTimeEnable = false;
    if (GameController* controller = GameController::instance().get()) {
      if (controller->WatchVideoBtn->activeInHierarchy()) collapse(*controller->WatchVideoBtn);
      collapse(*controller->DRV_Main);
    }
  }
  show(clockText(gm.f_Munites, gm.f_Seconds));
}

// A text mesh is preferred over a label. With neither, the error is logged once, since this runs
// every frame while the clock does.
void TimeHandler::show(const std::string& text) {
  GameObject& o = *timer;
  if (auto* mesh = o.getComponent<TextMesh>()) {
    mesh->text = text;
  } else if (auto* label = o.getComponent<TextLabel>()) {
    label->text = text;
  } else if (!reported_) {
    reported_ = true;
    world().log().error("TimeHandler on \"" + object().name() + "\": its timer \"" + o.name() +
                        "\" carries no TextMesh or TextLabel to show the clock on");
  }
}

void TimeHandler::describe(TypeBuilder<TimeHandler>& t) {
  t.field("timer", &TimeHandler::timer);
}

// ---------------------------------------------------------------- Timer

std::string Timer::stopwatchText(int minutes, int seconds, int fraction) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d : %02d : %02d", minutes, seconds, fraction);
  return text;
}

void Timer::start() {
  starttime = static_cast<float>(app().time().time());
}

// Each frame measures from the start time instead of adding up frames, so rounding does not build
// up. 65.5 seconds gives 1, 5 and 50, shown as "01 : 05 : 50"; minutes do not wrap, so an hour
// reads "60 : 00 : 00".
void Timer::update() {
  timecount = static_cast<float>(app().time().time()) - starttime;
  const double count = timecount;
  minutes = static_cast<int>(std::floor(count / 60));
  seconds = static_cast<int>(std::floor(std::fmod(count, 60.0)));
  fraction = static_cast<int>(std::floor(std::fmod(count * 100, 100.0)));
  timerLabel->text = stopwatchText(minutes, seconds, fraction);
}

void Timer::describe(TypeBuilder<Timer>& t) {
  t.field("timerLabel", &Timer::timerLabel)
      .field("timecount", &Timer::timecount)
      .field("starttime", &Timer::starttime)
      .field("fraction", &Timer::fraction)
      .field("minutes", &Timer::minutes)
      .field("seconds", &Timer::seconds);
}

void registerTimeTypes(TypeRegistry& registry) {
  registry.add<TimeHandler>("TimeHandler");
  registry.add<Timer>("Timer");
}

}  // namespace mr
