#pragma once
// The level clock and a count-up stopwatch.
//
// TimeHandler counts the clock held in GameManager (f_Munites, f_Seconds and the hundredths
// f_Miliseconds, from 100 down to 0) down every frame in scaled time while it runs, shows it as
// "m:s" and ends the level's time when it reaches zero. Timer shows the scaled time since it
// started as "mm : ss : hh".
#include <string>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class TextLabel;

class TimeHandler : public Component {
 public:
  // The text that shows the clock: an object carrying a text mesh or a text label.
  ObjectRef timer;

  void update() override;

  // "m:s" in plain numbers: 1:30, 0:5, 0:70.
  static std::string clockText(float minutes, float seconds);
  static void describe(TypeBuilder<TimeHandler>& t);

 private:
  void show(const std::string& text);
  bool reported_ = false;
};

class Timer : public Component {
 public:
  Ref<TextLabel> timerLabel;
  float timecount = 0;  // seconds since it started
  float starttime = 0;  // scaled time at its start
  int fraction = 0;     // hundredths
  int minutes = 0;
  int seconds = 0;

  void start() override;
  void update() override;

  // "01 : 05 : 42": each part at least two digits.
  static std::string stopwatchText(int minutes, int seconds, int fraction);
  static void describe(TypeBuilder<Timer>& t);
};

void registerTimeTypes(TypeRegistry& registry);

}  // namespace mr
