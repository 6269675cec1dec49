#pragma once
// The analytics vocabulary and the reports the game sends. Each report is one custom event named
// after the screen, with one parameter keyed by the game or advert event, followed by a flush.
#include <string>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

enum class analyticsScenes { MainMenu = 0, LevelsSelection = 1, GamePlay = 2, MiniGame = 3 };

enum class analyticsGameEvents {
  PlayButtonClicked = 0,
  LevelsSelected = 1,
  LevelFailed = 2,
  TimeOver = 3,
  LevelCompleted = 4,
  PauseClicked = 5,
  ResumedFromPause = 6,
  ReturnToMenuFromPause = 7,
  LevelRestarted = 8,
  NextLevelClicked = 9,
  MovedToMainMenuFromLevelFail = 10,
  MovedToMainMenuFromLevelComplete = 11,
  QuitedGame = 12,
  GamePlayStartWithLevel = 13,
};

enum class analyticsAdsEvents { Banner = 0, Interstitial = 1, RewardedAdShown = 2, RewardGiven = 3 };

// The member names, letter for letter: they are the wire text.
const char* memberName(analyticsScenes scene);
const char* memberName(analyticsGameEvents event);
const char* memberName(analyticsAdsEvents event);

class AnalyticsTessel {
 public:
  AnalyticsTessel() = delete;
  // Logs whether the service starts at launch, sends the event, flushes.
  static void EventReport(analyticsScenes scene, analyticsGameEvents eventType,
                          const std::string& parametersRequired);
  static void EventReportAds(analyticsScenes scene, analyticsAdsEvents eventType,
                             const std::string& parametersRequired);
  // The value is "None"; no log line.
  static void EventReport(analyticsScenes scene, analyticsGameEvents eventType);
};

// The same reports as button handlers carrying a level number.
class ReportEvents : public Component {
 public:
  int levelNo = 0;

  void PlayClicked();
  void LevelClicked(int levelNoSelected);
  void PauseClicked();
  void ResumeClicked();
  void Levelfailed();
  void LevelCleared();
  void GameplayStarted();
  void GameQuited();
  static void describe(TypeBuilder<ReportEvents>& t);

 private:
  void report(analyticsScenes scene, analyticsGameEvents event);
};

void registerAnalyticsEventTypes(TypeRegistry& registry);

}  // namespace mr
