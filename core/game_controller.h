#pragma once
// The gameplay scene's controller, on the object "GamePlay": it arms the chosen level when the scene
// starts (instruction object, start pose, everything of the other levels off, HUD hidden) and
// starts it when the player confirms the instruction panel (controls and clock on, the clock set
// to the level's limit, the mission object "Level" + n switched on).
#include <string>
#include <vector>

#include "core/level_table.h"
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class CarController;

class GameController : public Component {
 public:
  // The controller of the gameplay scene that started last (empty once its object is gone).
  static Ref<GameController>& instance();

  ObjectRef map;
  bool win = false;
  bool start_ = false;  // the scene field "start": the one-time part of the level start has run
  ObjectRef position;
  std::vector<ObjectRef> controls;
  std::vector<ObjectRef> mapicon;
  std::vector<ObjectRef> levels;
  ObjectRef panel;
  bool adscheck = false;
  ObjectRef ta;
  ObjectRef indicate;
  ObjectRef loading;
  ObjectRef LoadingAdText;
  ObjectRef LoadingText;
  ObjectRef PauseButton;
  ObjectRef PauseDialog;
  ObjectRef SteeringButton;
  ObjectRef ControllerButton;
  ObjectRef DRV_Main;
  ObjectRef TimerSound;
  ObjectRef CheckInternet;
  ObjectRef PermissionForAd;
  ObjectRef youAreRewarded;
  ObjectRef WatchVideoBtn;
  ObjectRef CurrentPlayer;

  void start() override;
  // The per-frame loop: warning sound, extra-time button, and the win and time-over hand-offs.
  void update() override;

  void okbtn();
  void checking();
  void OnStartLevel();
  void GetLevels();
  void SetLevels();
  void ButtonControls();
  void SteeringControl();
  void resetcar();
  void camercc();
  void ShowNewLevelInstructions();
  void indicat();
  void times1();
  void times11();

  // Pause and resume (bound to the pause button and the pause dialog's resume button).
  void PauseBtnUp();
  void ResumeBtnUp();
  // The pause tween's completion call: time scale 0. DisableTimeScale sets it back to 1.
  void EnableTimeScale();
  void DisableTimeScale();
  // The pause dialog's way out of the level: the result dialogs' replay and menu, after the pause
  // is undone (its dialog off, so its freeze cannot land after the press; the vehicle put away
  // under the loading screen as a result leaves it).
  void PauseReplayBtnUp();
  void PauseMenuBtnUp();

  // The result presentations that mission scripts and the per-frame loop hand the level to.
  void ShowLevelCompleteDialog();
  void ShowTimeOver();
  void ShowGameOverDialog();
  void ShowLevelOverDialog();
  // The HUD's buttons of play (camera, steering mode, reset) go once the level is won or lost,
  // and come back when a stage of it goes on: nothing moves the vehicle or the view under a result.
  void hidePlayButtons();
  void showPlayButtons();
  // The win cut-scene of levels 1 to 10, then DialogTimer.
  void ShowAnimation();
  // Completion calls of the dialog slides: the first dialog of the scene freezes the game.
  void ads();
  void ads1();
  // The result dialogs' buttons.
  void NextLevelBtnUp();
  void NextBtnActive();
  void ReplayBtnUp();
  void MenuBtnUp();
  void FreeLevelUp();
  // Completing the level 1.5 s after a scene binding calls it.
  void camer();
  void camer11();
  void waitg();
  // Two extra minutes for a rewarded advert.
  void WatchVideo();
  void WatchVideo_yes();
  void WatchVideo_No();
  void Ok_CheckInternet();
  void RewardSuccessfull();
  void RewardFailed();
  void ok_RewardedPannel();
  // The store's page for this app: storeLinkBase followed by the package identifier.
  void rateus();
  std::string storeLinkBase = "https://play.google.com/store/apps/details?id=";

  // The timed sequences of the results.
  Sequence AdsDelay();
  Sequence LoadingDelay();
  Sequence DialogTimer();
  Sequence RewardDelay();

  // The start pose of the levels that have one (the level table); null for the others.
  static const levels::StartPose* startPose(int level);
  // The time limit of level n in minutes and seconds; false outside 1..15.
  static bool timeLimit(int level, float& minutes, float& seconds);
  // Game seconds since the level's clock was started (0 before).
  double secondsPlayed() const;

  static void describe(TypeBuilder<GameController>& t);

 private:
  // One log error per object of the level table that the scene lacks.
  void reportMissingContent(int level);
  void showBriefing(int level);
  // On a level played on the motorbike, the ship or the tricycle the car's controls are put away:
  // the ship keeps only its steering beside its own lever, the others keep none of them.
  void hideCarControlsOffTheCar();
  CarController& steeredCar();
  void recordBestTime(int level, const char* dialogName);
  double levelStartedAt_ = -1;
  bool checkedContent_ = false;
  enum class Failure { TimeOver, GameOver, LevelOver };
  void slideIn(const char* dialog, void (GameController::*completion)());
  void freezeOnArrival();
  void hidePauseDialog();
  void showFailure(Failure kind);
  void leaveLevelReset();
  void continueStagedLevel();
  void playClip(GameObject& object);
  void backToPlay();

  // Which failure presentations have played their cue and sent their reports in this scene.
  bool failureShown_[3] = {false, false, false};
};

void registerGameControllerTypes(TypeRegistry& registry);

}  // namespace mr
