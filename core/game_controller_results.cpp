// The level results of the gameplay controller: the four result presentations, their buttons,
// the win cut-scenes and the rewarded extra time.
#include <string>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "core/progress.h"
#include "core/rate_us.h"
#include "core/sounds_manager.h"
#include "platform/anim/animation.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "platform/tween/tween.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "services/analytics_events.h"
#include "services/mob_ads_network.h"

namespace mr {

namespace {

// Does nothing when there is no sounds manager, so callers can ask for a sound without a check of
// their own.
void cue(SoundsLocation location) {
  if (SoundsManager* s = SoundsManager::instance().get()) s->Play_Sound(location);
}

// The result can be null, so it has to be tested before use, as the callers below do.
MobAdsNetwork* adManager() {
  return MobAdsNetwork::instance().get();
}

// Anything other than Reachability::None counts as online. That says a network is present, not
// that an advert will load.
bool online(App& app) {
  return app.device().reachability() != Reachability::None;
}

}  // namespace

// Tweens only the local X to 0 over one second, so the dialog keeps the height it was laid out at.
// The completion is a member function run on this controller when the slide ends; the result
// dialogs pass ads or ads1, which stop the game only once the dialog has arrived.
void GameController::slideIn(const char* dialog, void (GameController::*completion)()) {
  Tweens::of(app())
      .moveTo(requireObject(world(), dialog), Axes::X, 0)
      .time(1)
      .easing(ease::kInCubic)
      .local()
      .onComplete(completion, object())
      .start();
}

void GameController::ads() {
  freezeOnArrival();
}
void GameController::ads1() {
  freezeOnArrival();
}

void GameController::freezeOnArrival() {
  // Only the first dialog of the scene freezes the game.
  if (adscheck) return;
  // Set before the clock stops and not cleared by the handlers below, so a later arrival leaves
  // the time scale alone. The button handlers are what set it back to 1.
  adscheck = true;
  app().time().setTimeScale(0);
}

// Repeats the switch-off while the dialog still reports itself active in the hierarchy. The guard
// stops after 8 tries, so an object that stays active cannot hang the frame. A missing dialog ends
// the loop at once.
void GameController::hidePauseDialog() {
  for (int guard = 0; PauseDialog && PauseDialog->activeInHierarchy() && guard < 8; ++guard)
    PauseDialog->setActive(false);
}

namespace {
// One list serves both hiding and showing, so a button added here is also brought back.
constexpr const char* kPlayButtonNames[] = {"refresh", "CameraButton"};
}

// Collapses each button and disables its press as two separate steps, because showPlayButtons
// undoes both. Buttons that are absent from the scene, or mode references that are empty, are
// skipped.
void GameController::hidePlayButtons() {
  auto hide = [](GameObject& o) {
    collapse(o);
    setButtonEnabled(o, false);
  };
  for (const char* name : kPlayButtonNames)
    if (GameObject* o = world().find(name)) hide(*o);
  for (ObjectRef* mode : {&SteeringButton, &ControllerButton})
    if (GameObject* o = mode->get()) hide(*o);
}

// The exact reverse of hidePlayButtons: a change to what one does to a button must be matched in
// the other, or the button comes back invisible or dead.
void GameController::showPlayButtons() {
  auto show = [](GameObject& o) {
    restore(o);
    setButtonEnabled(o, true);
  };
  for (const char* name : kPlayButtonNames)
    if (GameObject* o = world().find(name)) show(*o);
  for (ObjectRef* mode : {&SteeringButton, &ControllerButton})
    if (GameObject* o = mode->get()) show(*o);
}

// Hiding the pause dialog and the controls happens on each call, while everything inside the win
// check happens at most once per controller. DialogTimer and waitg both end here, so repeated
// calls have to be harmless.
void GameController::ShowLevelCompleteDialog() {
  GameManager& gm = GameManager::Instance();
  hidePauseDialog();
  hidePlayButtons();
  collapse(*DRV_Main);
  if (!win && !gm.b_IsGameOver) {
    cue(SoundsLocation::LevelComplete);
    const int n = gm.i_CurrentLevel;
    // Levels 1 to 5 own the cut-scene camera with their own number, which is the one ShowAnimation
    // switched on. At level 3, for example, this switches off go_Level3Camera.
    if (n >= 1 && n <= 5) {
      (*gm.levelCamera(n))->setActive(false);
    } else if (n >= 6 && n <= 8) {
      gm.go_Level7Camera->setActive(false);
    } else if (n == 9) {
      gm.go_Level7Camera->setActive(false);
      gm.go_MainCamera->setActive(true);
    }
    gm.go_Ui2DCamera->setActive(true);
    // Level 10 gets the game-complete dialog and skips the unlocking. Other levels clear the lock
    // flag of the next one: finishing level 3 stores false under the lock key of level 4.
    if (n == 10) {
      slideIn("GameCompleteDialog", &GameController::ads1);
    } else {
      slideIn("LevelCompleteDialog", &GameController::ads1);
      app().store().setFlag(AppConstants::levelLockKey(n + 1), false);
      position->setActive(false);
      if (RateUs* rate = RateUs::instance().get()) rate->CheckForRateUs();
    }
    AnalyticsTessel::EventReport(analyticsScenes::GamePlay, analyticsGameEvents::LevelCompleted,
                                 "=" + std::to_string(n));
    recordBestTime(n, n == levels::kStoryCount ? "GameCompleteDialog" : "LevelCompleteDialog");
    startSequence(AdsDelay());
    AnalyticsTessel::EventReportAds(analyticsScenes::GamePlay, analyticsAdsEvents::Interstitial,
                                    "Level Complete");
  }
  // Set even when the block above was skipped, so after a call made while b_IsGameOver was true a
  // later call cannot award the level.
  win = true;
}

// Where the name screen keeps the player's name.
constexpr const char* kPlayerNameKey = "USER_NAME";

// The run's time goes on the dialog; a level's best time is kept under its own key. The dialog
// shows "new best!" when this run beat the stored one (or there was none).
void GameController::recordBestTime(int n, const char* dialogName) {
  if (!levels::valid(n)) return;
  const float used = static_cast<float>(secondsPlayed());
  Store& store = app().store();
  const std::string key = levels::bestTimeKey(n);
  // With no stored time the first run is always best, and the key test keeps a default value from
  // being compared. The comparison is strict: with 62.5 stored, a run of 62.5 shows no badge,
  // while 61.9 replaces it.
  const bool best = !store.hasKey(key) || used < store.getFloat(key);
  if (best) store.setFloat(key, used);
  // Every won run goes on the player's list of fastest runs, under the name stored now.
  store.setString(levels::kBestRunsKey,
                  levels::formatRuns(levels::withRun(levels::parseRuns(store.getString(levels::kBestRunsKey)),
                                                     {n, used, store.getString(kPlayerNameKey)})));
  // The dialog may be inactive at this point, hence the wider lookup. The times are already stored
  // by now, so a missing dialog, label or badge costs only the display.
  GameObject* dialog = world().findIncludingInactive(dialogName);
  if (!dialog) return;
  if (GameObject* label = dialog->findChild("RunTime"))
    if (auto* text = label->getComponent<TextLabel>()) text->text = "Time " + levels::formatTime(used);
  if (GameObject* badge = dialog->findChild("NewBest")) {
    // Switched both ways, so a badge left active in the scene disappears when the run was not a
    // best.
    badge->setActive(best);
    if (auto* text = badge->getComponent<TextLabel>()) text->text = "new best!";
  }
}

// The three failure dialogs differ in how they hide the controls and the HUD.
void GameController::showFailure(Failure kind) {
  GameManager& gm = GameManager::Instance();
  World& w = world();
  // The clock's last second asks for the time-over dialog every frame, and a mission script may
  // ask again: the hiding and the slide are applied each time, but the cue (with its vibration),
  // the reports and the advert come once per scene.
  bool& shown = failureShown_[static_cast<int>(kind)];
  // Read before the flag is set; the other way round no call would ever count as the first.
  const bool first = !shown;
  shown = true;
  PauseDialog->setActive(false);
  hidePlayButtons();
  app().device().setMultiTouch(false);
  if (first) cue(SoundsLocation::LevelFail);

  // Game over deactivates the driving HUD outright and also removes the indicator, whereas the
  // other two kinds only collapse DRV_Main. All three collapse ta and deactivate the map.
  if (kind == Failure::GameOver) {
    DRV_Main->setActive(false);
    map->setActive(false);
    indicate->setActive(false);
    collapse(*ta);
  } else {
    collapse(*DRV_Main);
    collapse(*ta);
    map->setActive(false);
  }

  // Collapses the entries from 0 up to count - 1, so the order of the controls list matters: a
  // count of 3 leaves entry 3 untouched.
  auto collapseControls = [&](int count) {
    for (int k = 0; k < count; ++k) collapse(requireEntry(controls, k, "GameController", "controls"));
  };
  // The active control set decides which entries go. Set 2 deactivates entry 3 whatever the
  // failure. Sets 1 and 3 collapse the first three or four, depending on the kind: game over takes
  // three for set 1 and four for set 3, level over the reverse, and time over three for both.
  const int i = gm.i;
  if (i == 2) {
    requireEntry(controls, 3, "GameController", "controls").setActive(false);
  } else if (kind == Failure::TimeOver) {
    if (i == 1 || i == 3) collapseControls(3);
  } else if (kind == Failure::GameOver) {
    if (i == 1) collapseControls(3);
    if (i == 3) collapseControls(4);
  } else {  // level over
    if (i == 1) collapseControls(4);
    if (i == 3) collapseControls(3);
  }

  setDrawn(requireObject(w, "TimerText"), false);
  setDrawn(requireObject(w, "TimerBg"), false);
  if (PauseButton->activeInHierarchy()) {
    setDrawn(requireObject(w, "PauseBtn"), false);
    setButtonEnabled(requireObject(w, "PauseBtn"), false);
  }
  if (kind != Failure::TimeOver) {
    setDrawn(requireObject(w, "refresh"), false);
    setButtonEnabled(requireObject(w, "refresh"), false);
  }

  slideIn(kind == Failure::TimeOver   ? "TimeOverDialog"
          : kind == Failure::GameOver ? "GameOverDialog"
                                      : "LevelOverDialog",
          &GameController::ads);
  position->setActive(false);
  // Everything above may be repeated on a later call; the reports and the advert below may not.
  if (!first) return;
  AnalyticsTessel::EventReport(analyticsScenes::GamePlay, analyticsGameEvents::LevelFailed,
                               "=" + std::to_string(gm.i_CurrentLevel));
  startSequence(AdsDelay());
  AnalyticsTessel::EventReportAds(analyticsScenes::GamePlay, analyticsAdsEvents::Interstitial,
                                  "Level_Failed");
}

void GameController::ShowTimeOver() {
  showFailure(Failure::TimeOver);
}
void GameController::ShowGameOverDialog() {
  showFailure(Failure::GameOver);
}
void GameController::ShowLevelOverDialog() {
  showFailure(Failure::LevelOver);
}

// Holds the interstitial back for one second after the result is triggered. Without an ad manager
// the wait simply ends with no effect.
Sequence GameController::AdsDelay() {
  co_await seconds(1);
  if (MobAdsNetwork* a = adManager()) a->ShowInterstitial();
}

// GameManager outlives the scene, so these values would otherwise carry over into the next one.
// The control set returns to 1 and the clock is disabled. The chosen level is left alone, which is
// what lets a replay load the same level.
void GameController::leaveLevelReset() {
  GameManager& gm = GameManager::Instance();
  gm.i = 1;
  gm.gameover = false;
  gm.gamewin = false;
  gm.pause = false;
  gm.time = false;
  gm.b_IsTimeEnable = false;
}

// The level does not change here: the tween's completion, NextBtnActive, does that after half a
// second. The time scale goes back to 1 because the dialog's arrival had set it to 0.
void GameController::NextLevelBtnUp() {
  Tweens::of(app())
      .moveTo(requireObject(world(), "LevelCompleteDialog"), Axes::X, 0)
      .time(0.5)
      .easing(ease::kInCubic)
      .local()
      .onComplete(&GameController::NextBtnActive, object())
      .start();
  app().time().setTimeScale(1);
}

void GameController::NextBtnActive() {
  leaveLevelReset();
  app().time().setTimeScale(1);
  // Raised before the scene load, so that the loaded scene finds the new number in the shared
  // state.
  GameManager::Instance().i_CurrentLevel += 1;
  app().scenes().load(1);
}

// Scene 2 is loaded with i_CurrentLevel unchanged, so the same level is played again. Unlike the
// other exits, this one also clears check1.
void GameController::ReplayBtnUp() {
  cue(SoundsLocation::Resume);
  cue(SoundsLocation::GamePlayMusic);
  leaveLevelReset();
  GameManager& gm = GameManager::Instance();
  gm.check1 = 0;
  app().time().setTimeScale(1);
  app().scenes().load(2);
  AnalyticsTessel::EventReport(analyticsScenes::GamePlay, analyticsGameEvents::LevelRestarted,
                               " = " + std::to_string(gm.i_CurrentLevel));
}

void GameController::MenuBtnUp() {
  cue(SoundsLocation::Resume);
  cue(SoundsLocation::MainMenu);
  leaveLevelReset();
  GameManager::Instance().b_IsDialogOpened = false;
  app().time().setTimeScale(1);
  loading->setActive(true);
  // Exactly one of the two loading texts is shown: the one announcing an advert when a network is
  // reachable, the plain one otherwise.
  const bool net = online(app());
  LoadingAdText->setActive(net);
  LoadingText->setActive(!net);
  startSequence(LoadingDelay());
}

// Waits two seconds, asks for the interstitial, then waits two more before loading scene 0. The
// menu therefore loads after both waits whether or not there is an ad manager.
Sequence GameController::LoadingDelay() {
  co_await seconds(2);
  if (MobAdsNetwork* a = adManager()) {
    a->ShowInterstitial();
    AnalyticsTessel::EventReportAds(analyticsScenes::LevelsSelection, analyticsAdsEvents::Interstitial,
                                    "Loading");
  }
  co_await seconds(2);
  app().scenes().load(0);
}

void GameController::FreeLevelUp() {
  // The mode is kept in the shared GameManager, so it survives the scene load that follows.
  GameManager::Instance().i_GameMode = 2;
  app().scenes().load(2);
}

// Picks a camera and a clip for the win scene, then leaves the ending to DialogTimer. Several
// levels borrow another level's camera, so the choices here have to agree with the cameras
// DialogTimer switches off.
void GameController::ShowAnimation() {
  GameManager& gm = GameManager::Instance();
  const int n = gm.i_CurrentLevel;
  if (n < 1 || n > 10) return;
  World& w = world();
  int camera = 0;
  const char* clip = "Ice cream Cycle With Baby";
  bool toNormalSpeed = true;
  switch (n) {
    case 1:
    case 2:
    case 3:
      camera = n;
      break;
    case 4:
    case 5:
      camera = n;
      toNormalSpeed = false;
      break;
    case 6:
      camera = 6;
      break;
    case 7:
      camera = 2;
      break;
    case 8:
      // Level 8 has three stages, told apart by gm.i, and they use cameras 6, 4 and 3 in turn. Any
      // other value gives 0, which skips the clip and the camera change but still starts the
      // timer.
      camera = gm.i == 1 ? 6 : gm.i == 2 ? 4 : gm.i == 3 ? 3 : 0;
      break;
    case 9:
      camera = 6;
      clip = "Milk Animation";
      break;
    case 10:
      camera = 5;
      clip = "Milk Animation";
      break;
  }
  if (camera != 0) {
    (*gm.levelCamera(camera))->setActive(true);
    playClip(requireObject(w, clip));
    if (toNormalSpeed) app().time().setTimeScale(1);
    gm.go_MainCamera->setActive(false);
  }
  startSequence(DialogTimer());
}

void GameController::playClip(GameObject& o) {
  requireComponent<Animation>(o, "animation").play();
}

// Finishes the cut-scene after 4 seconds for levels 1 to 8 and 6.5 for levels 9 and 10. Levels 1
// to 7 go straight to the result, level 8 moves to its next stage or finishes, and levels 9 and 10
// only hand the view back to the main camera.
Sequence GameController::DialogTimer() {
  GameManager& gm = GameManager::Instance();
  // The level is read before the wait, but the stage in gm.i is read after it, so nothing may
  // change gm.i while the clip plays.
  const int n = gm.i_CurrentLevel;
  if (n < 1 || n > 10) co_return;
  co_await seconds(n <= 8 ? 4.0 : 6.5);
  World& w = world();
  if (n >= 2) app().time().setTimeScale(1);
  if (n <= 7) {
    gm.go_Ui2DCamera->setActive(true);
    ShowLevelCompleteDialog();
  } else if (n == 8) {
    if (gm.i == 1) {
      gm.go_Level6Camera->setActive(false);
      gm.go_MainCamera->setActive(true);
      gm.go_Level8->setActive(false);
      // Advanced before play resumes, so the next ShowAnimation picks the camera of the second
      // stage.
      gm.i = 2;
      continueStagedLevel();
    } else if (gm.i == 2) {
      gm.go_Level4Camera->setActive(false);
      gm.go_MainCamera->setActive(true);
      gm.i = 3;
      continueStagedLevel();
    } else if (gm.i == 3) {
      gm.go_Ui2DCamera->setActive(true);
      ShowLevelCompleteDialog();
    }
  } else if (n == 9) {
    gm.go_Level6Camera->setActive(false);
    gm.go_MainCamera->setActive(true);
    requireComponent<RigidBody>(requireObject(w, "Model_Trucks_Flatbed"), "rigid body").setKinematic(false);
    gm.go_Ui2DCamera->setActive(true);
  } else {
    gm.go_Level5Camera->setActive(false);
    gm.go_MainCamera->setActive(true);
  }
}

// Puts the player back in control between the stages of level 8: canvas, clock, route arrow, truck
// physics and HUD camera. A truck without the arrow is logged and play goes on, while the canvas
// and the truck themselves are required.
void GameController::continueStagedLevel() {
  GameManager& gm = GameManager::Instance();
  World& w = world();
  GameObject& canvas = requireObject(w, "DRVCanvas");
  if (auto* c = canvas.getComponent<Canvas>()) c->setEnabled(true);
  gm.b_IsTimeEnable = true;
  GameObject& truck = requireObject(w, "Model_Truck");
  // The route arrow lives with the mission scripts, above this layer: reached by type name.
  if (Component* arrow = truck.getComponent("ArrowHandler"))
    arrow->setEnabled(true);
  else
    app().log().error("GameController: \"Model_Truck\" carries no ArrowHandler");
  requireComponent<RigidBody>(truck, "rigid body").setKinematic(false);
  gm.go_Ui2DCamera->setActive(true);
}

// The delayed call finds its method by the text "waitg", so renaming that method means changing
// this string too.
void GameController::camer() {
  callLater("waitg", 1.5);
}
void GameController::camer11() {
  callLater("waitg", 1.5);
}
void GameController::waitg() {
  ShowLevelCompleteDialog();
}

// Registers the outcome callbacks and the panels with the ad manager, then asks for permission
// with the game stopped. The video itself is requested only from WatchVideo_yes.
void GameController::WatchVideo() {
  cue(SoundsLocation::Pause);
  PauseButton->setActive(false);
  position->setActive(false);
  if (MobAdsNetwork* a = adManager()) {
    // The callbacks may run after this controller is gone, so they hold a Ref and test it before
    // use.
    Ref<GameController> self(this);
    a->ShowRewardedAd(
        [self] {
          if (self) self->RewardSuccessfull();
        },
        [self] {
          if (self) self->RewardFailed();
        },
        CheckInternet, PermissionForAd);
  }
  PermissionForAd->setActive(true);
  app().time().setTimeScale(0);
}

void GameController::WatchVideo_yes() {
  // Offline, the permission panel gives way to the connection panel and the controls go away. Time
  // stays stopped until Ok_CheckInternet calls backToPlay.
  if (!online(app())) {
    for (ObjectRef& c : controls) c->setActive(false);
    CheckInternet->setActive(true);
    PermissionForAd->setActive(false);
    return;
  }
  if (MobAdsNetwork* a = adManager()) a->ShowRewardedVideo();
}

void GameController::backToPlay() {
  cue(SoundsLocation::Resume);
  PauseButton->setActive(true);
  PermissionForAd->setActive(false);
  CheckInternet->setActive(false);
  app().time().setTimeScale(1);
  position->setActive(true);
  for (ObjectRef& c : controls) c->setActive(true);
  // Has to follow the loop, which switches on every control regardless of what the player is
  // using.
  hideCarControlsOffTheCar();
}

void GameController::WatchVideo_No() {
  backToPlay();
}
void GameController::Ok_CheckInternet() {
  backToPlay();
}

// Closes the permission panel, shows the reward panel and lets time run again. The extra time
// itself is added by RewardDelay half a second later.
void GameController::RewardSuccessfull() {
  PermissionForAd->setActive(false);
  youAreRewarded->setActive(true);
  startSequence(RewardDelay());
  app().time().setTimeScale(1);
}

Sequence GameController::RewardDelay() {
  co_await seconds(0.5);
  CurrentPlayer->setActive(true);
  // Adds whole minutes to the shared clock and leaves the seconds alone: 0 minutes become 2. The
  // offer button then goes, so the reward cannot be asked for again from it.
  GameManager::Instance().f_Munites += 2;
  WatchVideoBtn->setActive(false);
}

void GameController::RewardFailed() {
  CheckInternet->setActive(true);
  app().time().setTimeScale(0);
}

// Restores the same controls as backToPlay but does not touch the time scale, which
// RewardSuccessfull has already set to 1.
void GameController::ok_RewardedPannel() {
  cue(SoundsLocation::Resume);
  PauseButton->setActive(true);
  youAreRewarded->setActive(false);
  position->setActive(true);
  for (ObjectRef& c : controls) c->setActive(true);
  hideCarControlsOffTheCar();
}

void GameController::rateus() {
  // The package id is appended as it is, so storeLinkBase has to end exactly where the id belongs.
  app().device().openUrl(storeLinkBase + app().device().packageId());
}

}  // namespace mr
