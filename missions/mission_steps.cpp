#include "missions/mission_steps.h"

#include <string>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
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
  return "?";
}

void requestResult(const Component& from, MissionResult result) {
  World& world = from.world();
  GameObject* gamePlay = world.find("GamePlay");
  if (!gamePlay) throw MissingObject("no active object \"GamePlay\" to hand the result to");
  auto* controller = gamePlay->getComponent<GameController>();
  if (!controller) throw MissingObject("\"GamePlay\" carries no GameController");
  const char* method = missionResultMethod(result);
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

GameObject& sceneObject(World& world, std::string_view name) {
  GameObject* o = world.find(name);
  if (!o) throw MissingObject("no active object \"" + std::string(name) + "\"");
  return *o;
}

RigidBody& bodyOf(GameObject& object) {
  auto* body = object.getComponent<RigidBody>();
  if (!body) throw MissingObject("\"" + object.name() + "\" has no rigid body");
  return *body;
}

GameObject& elementOf(const std::vector<ObjectRef>& list, int index, const Component& owner,
                      const char* field) {
  const std::string where = owner.typeName() + "." + field;
  if (index < 0 || index >= static_cast<int>(list.size()))
    throw MissingObject(where + " has no element " + std::to_string(index) + " (it has " +
                        std::to_string(list.size()) + ")");
  GameObject* o = list[static_cast<std::size_t>(index)].get();
  if (!o) throw MissingObject(where + "[" + std::to_string(index) + "] refers to no object");
  return *o;
}

GameObject& fieldObject(const ObjectRef& ref, const Component& owner, const char* field) {
  GameObject* o = ref.get();
  if (!o) throw MissingObject(owner.typeName() + "." + field + " refers to no object");
  return *o;
}

void collapseResultButtons() {
  GameController* controller = GameController::instance().get();
  if (!controller)
    throw MissingObject("no gameplay controller has started (GameController.instance is empty)");
  collapse(fieldObject(controller->WatchVideoBtn, *controller, "WatchVideoBtn"));
  collapse(fieldObject(controller->DRV_Main, *controller, "DRV_Main"));
}

void collapseControls(const std::vector<ObjectRef>& controls, const Component& owner) {
  for (int k = 0; k < 4; ++k) collapse(elementOf(controls, k, owner, "controls"));
}

void hidePauseButton(World& world) {
  GameObject& pause = sceneObject(world, "PauseBtn");
  setDrawn(pause, false);
  setButtonEnabled(pause, false);
}

void hideHud(GameObject& bar, const std::vector<ObjectRef>& controls, const Component& owner) {
  World& world = owner.world();
  collapseResultButtons();
  bar.setActive(false);
  collapseControls(controls, owner);
  setDrawn(sceneObject(world, "TimerText"), false);
  setDrawn(sceneObject(world, "TimerBg"), false);
  hidePauseButton(world);
}

void claimWin(const Component& from, RigidBody* freeze) {
  collapseResultButtons();
  if (freeze) freeze->setKinematic(true);
  GameManager& gm = GameManager::Instance();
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
  gm.gameover = true;
  World& world = from.world();
  if (how.collapseResultButtons) collapseResultButtons();
  setButtonEnabled(sceneObject(world, "PauseBtn"), false);
  if (how.hideRefresh) {
    GameObject& refresh = sceneObject(world, "refresh");
    setDrawn(refresh, false);
    setButtonEnabled(refresh, false);
  }
  requestResult(from, MissionResult::GameOver);
  return true;
}

}  // namespace mr
