/*
 * Ends levels and clears the HUD for the mission scripts through free functions that keep no state
 * of their own. Both claims read and write the flags of the shared GameManager, then go through
 * requestResult, which finds "GamePlay" by name and calls its controller. The collapse and hide
 * helpers instead reach the controller through GameController::instance(), so a scene needs a
 * started controller as well as an active "GamePlay".
 */
#include "missions/mission_steps.h"

#include <string>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/hiding.h"

namespace mr {

const char* missionResultMethod(MissionResult result) {
  switch (result) {
    case MissionResult::LevelComplete:
      return "ShowLevelCompleteDialog";
    case MissionResult::TimeOver:
      return "ShowTimeOver";
    case MissionResult::GameOver:
      return "ShowGameOverDialog";
    case MissionResult::Animation:
      return "ShowAnimation";
  }
  // Reached only by a value outside the four enumerators, such as a cast integer. Without a
  // default case, the compiler can warn when a new enumerator is not handled.
  return "?";
}

void requestResult(const Component& from, MissionResult result) {
  World& world = from.world();
  GameObject* gamePlay = world.find("GamePlay");
  // Thrown before anything is logged, so a trace line means a controller was found.
  if (!gamePlay) throw MissingObject("no active object \"GamePlay\" to hand the result to");
  auto* controller = &requireComponent<GameController>(*gamePlay, "GameController", {.verb = "carries no"});
  const char* method = missionResultMethod(result);
  // Log and notice go out before the controller runs, so the request is on record even if showing
  // the dialog throws.
  from.app().log().info(from.typeName() + " on \"" + from.object().name() + "\" asks GamePlay for " + method);
  from.app().notices().emit(
      "result", {{"component", from.typeName()}, {"object", from.object().name()}, {"method", method}});
  switch (result) {
    case MissionResult::LevelComplete:
      controller->ShowLevelCompleteDialog();
      break;
    case MissionResult::TimeOver:
      controller->ShowTimeOver();
      break;
    case MissionResult::GameOver:
      controller->ShowGameOverDialog();
      break;
    case MissionResult::Animation:
      controller->ShowAnimation();
      break;
  }
}

GameController& startedController() {
  GameController* controller = GameController::instance().get();
  if (!controller)
    throw MissingObject("no gameplay controller has started (GameController.instance is empty)");
  return *controller;
}

void collapseResultButtons() {
  GameController& controller = startedController();
  collapse(requireField(controller.WatchVideoBtn, controller.typeName(), "WatchVideoBtn"));
  collapse(requireField(controller.DRV_Main, controller.typeName(), "DRV_Main"));
}

void collapseControls(const std::vector<ObjectRef>& controls, const Component& owner) {
  // Entries from index 4 on are left as they are.
  for (int k = 0; k < 4; ++k) collapse(requireEntry(controls, k, owner.typeName(), "controls"));
}

void hidePauseButton(World& world) {
  // The object itself stays active, so showPauseButton can find it again by the same name.
  GameObject& pause = requireObject(world, "PauseBtn");
  setDrawn(pause, false);
  setButtonEnabled(pause, false);
}

void showPauseButton(World& world) {
  GameObject& pause = requireObject(world, "PauseBtn");
  setDrawn(pause, true);
  setButtonEnabled(pause, true);
}

void hidePlayButtons() {
  startedController().hidePlayButtons();
}

void hideHud(GameObject& bar, const std::vector<ObjectRef>& controls, const Component& owner) {
  World& world = owner.world();
  // Runs first because it throws when no controller has started, and the HUD is then still
  // untouched.
  collapseResultButtons();
  bar.setActive(false);
  collapseControls(controls, owner);
  setDrawn(requireObject(world, "TimerText"), false);
  setDrawn(requireObject(world, "TimerBg"), false);
  hidePauseButton(world);
  hidePlayButtons();
}

void claimWin(const Component& from, RigidBody* freeze) {
  collapseResultButtons();
  // Comes before the flags are read, so the body stops even when the claim ends in a time-over.
  if (freeze) freeze->setKinematic(true);
  GameManager& gm = GameManager::Instance();
  // With pause set and check1 at 0, check1 becomes 2 and level complete is still requested; with
  // check1 at 1, it stays 1 and time over is requested. With no flag set, check1 is not touched.
  if (gm.gameover || gm.time || gm.pause) {
    if (gm.check1 == 1) {
      requestResult(from, MissionResult::TimeOver);
      return;
    }
    gm.check1 = 2;
  }
  requestResult(from, MissionResult::LevelComplete);
}

bool claimFailure(const Component& from, const FailureClaim& how) {
  GameManager& gm = GameManager::Instance();
  if (gm.gamewin || gm.pause || gm.time) return false;
  if (how.setPopcheck) gm.popcheck = 1;
  if (how.markFalling) gm.falling = true;
  // Set before the scene lookups, so the failure stands even if "PauseBtn" is missing. While it
  // stays set, a later claimWin takes its check1 branch.
  gm.gameover = true;
  World& world = from.world();
  if (how.collapseResultButtons) collapseResultButtons();
  setButtonEnabled(requireObject(world, "PauseBtn"), false);
  if (how.hideRefresh) {
    GameObject& refresh = requireObject(world, "refresh");
    setDrawn(refresh, false);
    setButtonEnabled(refresh, false);
  }
  requestResult(from, MissionResult::GameOver);
  return true;
}

}  // namespace mr
