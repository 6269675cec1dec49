#pragma once
// The steps the mission scripts share: finding the gameplay controller and the scene objects they
// touch, the HUD hide, the win claim and the failure claim.
//
// A mission never shows a result itself: it hands the level to the GameController of the object
// "GamePlay", found by name at the moment of the call. Each hand-off is written to the log first
// ("GameWin on \"PlayerCar\" asks GamePlay for ShowLevelCompleteDialog") and traced as a "result"
// line (component, object, method), so a trace shows which script ended the level and when.
#include <string_view>
#include <vector>

#include "platform/engine/component.h"

namespace mr {

class GameController;
class GameObject;
class RigidBody;
class World;

// The four presentations of the gameplay controller.
enum class MissionResult { LevelComplete, TimeOver, GameOver, Animation };
const char* missionResultMethod(MissionResult result);

// Hands the level to the controller of "GamePlay". A scene without an active "GamePlay" carrying a
// GameController is an authoring fault: MissingObject, naming what is missing.
void requestResult(const Component& from, MissionResult result);

// The gameplay controller that has started (GameController::instance()); none is a
// scene-authoring fault: MissingObject.
GameController& startedController();

// Collapses the gameplay controller's extra-time button and vehicle controls (WatchVideoBtn and
// DRV_Main, through GameController::instance()).
void collapseResultButtons();
// Collapses controls[0] to controls[3].
void collapseControls(const std::vector<ObjectRef>& controls, const Component& owner);
// Stops drawing "PauseBtn" and makes its button deaf.
void hidePauseButton(World& world);
// Draws "PauseBtn" and lets it take presses again.
void showPauseButton(World& world);

// The HUD hide: result buttons collapsed, `bar` deactivated, controls[0..3] collapsed, the clock
// and the pause button no longer drawn, the pause button deaf.
// The HUD's camera, steering-mode and reset buttons go once a goal or a failure decides the level.
void hidePlayButtons();
void hideHud(GameObject& bar, const std::vector<ObjectRef>& controls, const Component& owner);

// The win claim: the result buttons collapsed, `freeze` (when given) made kinematic, then level
// complete, unless the game is over, out of time or paused: then a time-over result that was shown
// first (check1 = 1) is shown again instead, and otherwise check1 = 2 tells the controller that a
// mission finished the level.
void claimWin(const Component& from, RigidBody* freeze);

// How a failure claim differs between the hazards.
struct FailureClaim {
  bool collapseResultButtons = false;  // the result buttons too, before the pause button
  bool hideRefresh = false;            // "refresh" no longer drawn and deaf too
  bool markFalling = false;            // GameManager.falling is set as well
  bool setPopcheck = true;             // GameManager.popcheck = 1
};
// The failure claim: nothing while a win, a pause or a time-out is registered (false); otherwise
// popcheck and gameover are set, the pause button is made deaf and the game-over dialog requested.
bool claimFailure(const Component& from, const FailureClaim& how = {});

}  // namespace mr
