// The gameplay controller's per-frame loop (warning sound, extra-time button, handing a won or
// timed-out level to its result) and pause and resume.
#include <string>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "core/sounds_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/scene_objects.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {

void cue(SoundsLocation which) {
  if (SoundsManager* sounds = SoundsManager::instance().get()) sounds->Play_Sound(which);
}

// The controller that mission scripts reach: the one on the object "GamePlay", looked up each time.
GameController& gamePlay(World& world) {
  GameObject& o = requireObject(world, "GamePlay");
  return requireComponent<GameController>(o, "GameController", {.field = "the object", .verb = "carries no"});
}

}  // namespace

void GameController::update() {
  GameManager& gm = GameManager::Instance();
  const bool ticking =
      gm.f_Munites <= 0 && gm.f_Seconds < 10 && !gm.gamewin && !gm.gameover && gm.b_IsTimeEnable;
  TimerSound->setActive(ticking);
  // Shown below 30 s, also while the clock stands; hidden while the seconds read 1.
  WatchVideoBtn->setActive(gm.f_Munites < 1 && gm.f_Seconds < 30 && gm.f_Seconds != 1);

  if (!gm.pause && gm.gamewin && gm.check1 == 2) gamePlay(world()).ShowLevelCompleteDialog();

  if (!(gm.f_Munites == 0 && gm.f_Seconds == 0 && gm.b_IsTimeEnable)) return;
  // The last displayed second, 0:0.
  if (!gm.pause) gamePlay(world()).ShowTimeOver();
  if (gm.gamewin || gm.pause || gm.gameover) {
    if (gm.check1 == 2) {
      gamePlay(world()).ShowLevelCompleteDialog();
      return;
    }
    if (gm.pause) return;
    gm.check1 = 1;
    gamePlay(world()).ShowTimeOver();
    return;
  }
  // Mission scripts watching `time` stand down from here on.
  gm.time = true;
  if (PauseButton->activeInHierarchy()) setButtonEnabled(requireObject(world(), "PauseBtn"), false);
  ShowTimeOver();
}

void GameController::PauseBtnUp() {
  GameManager& gm = GameManager::Instance();
  if (gm.gameover) return;  // a lost level cannot be paused
  collapse(*DRV_Main);
  cue(SoundsLocation::Pause);
  requireComponent<RigidBody>(*position, "rigid body").setKinematic(true);
  gm.pause = true;
  collapse(*ta);
  // Nothing of the HUD stands beside the pause dialog: the warning sign and the steering-mode
  // buttons come back with the game.
  collapse(*indicate);
  collapse(*SteeringButton);
  collapse(*ControllerButton);
  map->setActive(false);
  if (gm.i == 1 || gm.i == 3) {
    for (int k = 0; k < 3; ++k) collapse(requireEntry(controls, k, "GameController", "controls"));
  } else if (gm.i == 2) {
    requireEntry(controls, 3, "GameController", "controls").setActive(false);
  }
  gm.b_IsDialogOpened = true;

  World& w = world();
  setDrawn(requireObject(w, "TimerText"), false);
  setDrawn(requireObject(w, "TimerBg"), false);
  if (PauseButton->activeInHierarchy()) setDrawn(requireObject(w, "PauseBtn"), false);
  setDrawn(requireObject(w, "refresh"), false);
  setButtonEnabled(requireObject(w, "refresh"), false);

  // The dialog is switched on before it is looked up by name (a find sees only active objects);
  // its tween takes no time, and its completion freezes the game once the dialog stands in place.
  PauseDialog->setActive(true);
  Tweens::of(app())
      .moveTo(w.find("PauseDialog"), Axes::X, 0)
      .time(0)
      .easing(ease::kInCubic)
      .loop(LoopType::None)
      .local()
      .onComplete(&GameController::EnableTimeScale, object())
      .start();
}

void GameController::ResumeBtnUp() {
  GameManager& gm = GameManager::Instance();
  cue(SoundsLocation::Resume);
  gm.pause = false;
  requireComponent<RigidBody>(*position, "rigid body").setKinematic(false);
  map->setActive(true);
  if (gm.i == 1) {
    for (int k = 0; k < 3; ++k)
      requireEntry(controls, k, "GameController", "controls").setLocalScale({1, 1, 1});
  } else if (gm.i == 2) {
    requireEntry(controls, 3, "GameController", "controls").setActive(true);
  } else if (gm.i == 3) {
    requireEntry(controls, 0, "GameController", "controls").setLocalScale({1.5f, 1.5f, 1.5f});
    requireEntry(controls, 1, "GameController", "controls").setLocalScale({1.5f, 1.5f, 1.5f});
    requireEntry(controls, 2, "GameController", "controls").setLocalScale({2, 2, 2});
  }

  World& w = world();
  setDrawn(requireObject(w, "TimerText"), true);
  setDrawn(requireObject(w, "TimerBg"), true);
  setDrawn(requireObject(w, "refresh"), true);
  setButtonEnabled(requireObject(w, "refresh"), true);
  if (PauseButton->activeInHierarchy()) setDrawn(requireObject(w, "PauseBtn"), true);
  gm.b_IsDialogOpened = false;

  // The slide out is held while the dialog is off, so it disappears at once; the next pause's
  // tween replaces this one.
  Tweens::of(app())
      .moveTo(w.find("PauseDialog"), Axes::X, 20)
      .time(0.5)
      .easing(ease::kInCubic)
      .local()
      .start();
  PauseDialog->setActive(false);

  app().time().setTimeScale(1);
  restore(*DRV_Main);
  // The guide icon went with the pause and comes back with the game: without it the player would
  // have lost the way for the rest of the level.
  restore(*ta);
  restore(*indicate);
  restore(*SteeringButton);
  restore(*ControllerButton);
  hideCarControlsOffTheCar();
}

// Leaving a paused level: the pause dialog goes first, holding its pending freeze (a tween of
// the dialog's), then the pause's own flag, and the result dialogs' button does the rest.
void GameController::PauseReplayBtnUp() {
  hidePauseDialog();
  GameManager::Instance().b_IsDialogOpened = false;
  ReplayBtnUp();
}

void GameController::PauseMenuBtnUp() {
  hidePauseDialog();
  // The game runs on under the loading screen for its few seconds, as behind a result: the vehicle
  // is put away so that nothing meets it there.
  position->setActive(false);
  MenuBtnUp();
}

void GameController::EnableTimeScale() {
  app().time().setTimeScale(0);
}
void GameController::DisableTimeScale() {
  app().time().setTimeScale(1);
}

}  // namespace mr
