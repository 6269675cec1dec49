#pragma once
// The gameplay scene's controller, on the object "GamePlay": it arms the chosen level when the scene
// starts (instruction object, start pose, everything of the other levels off, HUD hidden) and
// starts it when the player confirms the instruction panel (controls and clock on, the clock set
// to the level's limit, the mission object "Level" + n switched on).
#include <vector>

#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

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

  // The result presentations that mission scripts and the per-frame loop hand the level to.
  void ShowLevelCompleteDialog();
  void ShowTimeOver();
  void ShowGameOverDialog();
  void ShowAnimation();

  struct StartPose {
    Vec3 position;
    Vec3 rotation;
  };
  // The start pose of levels 2 to 10 that have one; null for the others.
  static const StartPose* startPose(int level);
  // The time limit of level n in minutes and seconds; false outside 1..15.
  static bool timeLimit(int level, float& minutes, float& seconds);

  static void describe(TypeBuilder<GameController>& t);

 private:
  GameObject& element(std::vector<ObjectRef>& list, int index, const char* field);
};

void registerGameControllerTypes(TypeRegistry& registry);

}  // namespace mr
