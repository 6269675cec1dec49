// The gameplay controller's result presentations. Until the result dialogs exist, the levels'
// hand-offs arrive here and are logged, so a walkthrough shows where a result would appear.
#include "core/game_controller.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

void GameController::ShowLevelCompleteDialog() {
  world().log().warning("GameController.ShowLevelCompleteDialog: the result dialogs are not built yet");
}

void GameController::ShowTimeOver() {
  world().log().warning("GameController.ShowTimeOver: the result dialogs are not built yet");
}

void GameController::ShowGameOverDialog() {
  world().log().warning("GameController.ShowGameOverDialog: the result dialogs are not built yet");
}

void GameController::ShowAnimation() {
  world().log().warning("GameController.ShowAnimation: the result dialogs are not built yet");
}

}  // namespace mr
