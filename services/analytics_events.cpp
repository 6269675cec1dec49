/*
 * Turns game moments into custom analytics events: the screen's name becomes the event name, the
 * game or advert event's name becomes the key of its one parameter, and a string is the value. The
 * component's handlers pass through report(), which adds the stored level number, then through
 * EventReport() to send(), which hands the event to the service and flushes it. PlayClicked() goes
 * round report() and carries no level. LevelClicked() is the one handler that sets levelNo, so it
 * has to run before the gameplay reports if they are to carry the chosen level.
 */
#include "services/analytics_events.h"

#include "platform/analytics/analytics.h"
#include "platform/engine/registry.h"

namespace mr {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// at a newly added one.
const char* memberName(analyticsScenes scene) {
  switch (scene) {
    case analyticsScenes::MainMenu:
      return "MainMenu";
    case analyticsScenes::LevelsSelection:
      return "LevelsSelection";
    case analyticsScenes::GamePlay:
      return "GamePlay";
    case analyticsScenes::MiniGame:
      return "MiniGame";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; the event
  // is then sent under the name "?".
  return "?";
}

const char* memberName(analyticsGameEvents event) {
  switch (event) {
    case analyticsGameEvents::PlayButtonClicked:
      return "PlayButtonClicked";
    case analyticsGameEvents::LevelsSelected:
      return "LevelsSelected";
    case analyticsGameEvents::LevelFailed:
      return "LevelFailed";
    case analyticsGameEvents::TimeOver:
      return "TimeOver";
    case analyticsGameEvents::LevelCompleted:
      return "LevelCompleted";
    case analyticsGameEvents::PauseClicked:
      return "PauseClicked";
    case analyticsGameEvents::ResumedFromPause:
      return "ResumedFromPause";
    case analyticsGameEvents::ReturnToMenuFromPause:
      return "ReturnToMenuFromPause";
    case analyticsGameEvents::LevelRestarted:
      return "LevelRestarted";
    case analyticsGameEvents::NextLevelClicked:
      return "NextLevelClicked";
    case analyticsGameEvents::MovedToMainMenuFromLevelFail:
      return "MovedToMainMenuFromLevelFail";
    case analyticsGameEvents::MovedToMainMenuFromLevelComplete:
      return "MovedToMainMenuFromLevelComplete";
    case analyticsGameEvents::QuitedGame:
      return "QuitedGame";
    case analyticsGameEvents::GamePlayStartWithLevel:
      return "GamePlayStartWithLevel";
  }
  return "?";
}

const char* memberName(analyticsAdsEvents event) {
  switch (event) {
    case analyticsAdsEvents::Banner:
      return "Banner";
    case analyticsAdsEvents::Interstitial:
      return "Interstitial";
    case analyticsAdsEvents::RewardedAdShown:
      return "RewardedAdShown";
    case analyticsAdsEvents::RewardGiven:
      return "RewardGiven";
  }
  return "?";
}

namespace {

// The shared end of every report. LevelClicked(7), for example, arrives here as the event
// "LevelsSelection" with the single parameter "LevelsSelected" = "7".
void send(analyticsScenes scene, const char* key, const std::string& value, bool logFirst) {
  App& app = App::current();
  AnalyticsService& service = AnalyticsService::of(app);
  // The setting only picks the text of the log line; the event is sent either way.
  if (logFirst)
    app.log().info(service.initializeOnStartup() ? "Initialize on Startup" : "Not Initialize on Startup");
  service.customEvent(memberName(scene), {{key, value}});
  service.flush();
}

}  // namespace

void AnalyticsTessel::EventReport(analyticsScenes scene, analyticsGameEvents eventType,
                                  const std::string& parametersRequired) {
  send(scene, memberName(eventType), parametersRequired, true);
}

// Differs from the game event report only in the enum type, which selects the memberName()
// overload that supplies the key.
void AnalyticsTessel::EventReportAds(analyticsScenes scene, analyticsAdsEvents eventType,
                                     const std::string& parametersRequired) {
  send(scene, memberName(eventType), parametersRequired, true);
}

// The literal text keeps the one-parameter shape of the other reports when there is no value to
// give.
void AnalyticsTessel::EventReport(analyticsScenes scene, analyticsGameEvents eventType) {
  send(scene, memberName(eventType), "None", false);
}

// Reads levelNo at the moment of the call, so the number is 0 until something has set the field.
void ReportEvents::report(analyticsScenes scene, analyticsGameEvents event) {
  AnalyticsTessel::EventReport(scene, event, std::to_string(levelNo));
}

void ReportEvents::PlayClicked() {
  AnalyticsTessel::EventReport(analyticsScenes::MainMenu, analyticsGameEvents::PlayButtonClicked);
}

void ReportEvents::LevelClicked(int levelNoSelected) {
  // Stored before reporting because report() reads the field: with 3 stored and 5 clicked, the
  // event carries "5".
  levelNo = levelNoSelected;
  report(analyticsScenes::LevelsSelection, analyticsGameEvents::LevelsSelected);
}

void ReportEvents::PauseClicked() {
  report(analyticsScenes::GamePlay, analyticsGameEvents::PauseClicked);
}
void ReportEvents::ResumeClicked() {
  report(analyticsScenes::GamePlay, analyticsGameEvents::ResumedFromPause);
}
void ReportEvents::Levelfailed() {
  report(analyticsScenes::GamePlay, analyticsGameEvents::LevelFailed);
}
void ReportEvents::LevelCleared() {
  report(analyticsScenes::GamePlay, analyticsGameEvents::LevelCompleted);
}
void ReportEvents::GameplayStarted() {
  report(analyticsScenes::GamePlay, analyticsGameEvents::GamePlayStartWithLevel);
}
void ReportEvents::GameQuited() {
  report(analyticsScenes::GamePlay, analyticsGameEvents::QuitedGame);
}

// The registered names are separate strings, so renaming a C++ member does not change them.
void ReportEvents::describe(TypeBuilder<ReportEvents>& t) {
  t.field("levelNo", &ReportEvents::levelNo)
      .method("PlayClicked", &ReportEvents::PlayClicked)
      .method("LevelClicked", &ReportEvents::LevelClicked)
      .method("PauseClicked", &ReportEvents::PauseClicked)
      .method("ResumeClicked", &ReportEvents::ResumeClicked)
      .method("Levelfailed", &ReportEvents::Levelfailed)
      .method("LevelCleared", &ReportEvents::LevelCleared)
      .method("GameplayStarted", &ReportEvents::GameplayStarted)
      .method("GameQuited", &ReportEvents::GameQuited);
}

void registerAnalyticsEventTypes(TypeRegistry& registry) {
  registry.add<ReportEvents>("ReportEvents");
}

}  // namespace mr
