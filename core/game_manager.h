#pragma once
// The state shared between scenes and mission scripts for the whole run of the app: the chosen
// level, the clock, the result flags, the control set, mission counters and the gameplay scene's
// mission objects and cameras. Never stored; a new app starts again from these initial values.
#include "platform/engine/ref.h"

namespace mr {

template <class T>
class TypeBuilder;

class GameManager {
 public:
  // The running app's one GameManager, created on first use.
  static GameManager& Instance();

  int enemy = 0;
  float barfilling = 1;
  bool firsttimetag = true;
  bool showtag = true;
  bool playername = false;
  int rings_collected = 0;
  bool falling = false;
  bool FadeProcess = false;
  int popcheck = 0;
  bool b_IsDialogOpened = false;
  bool b_IsTimeEnable = false;
  bool b_IsGameOver = false;
  int count = 0;
  int check1 = 0;
  bool time = false;
  bool pause = false;
  int i_CurrentLevel = 1;
  int i_GameMode = 1;
  float f_Munites = 0;
  float f_Seconds = 0;
  float f_Miliseconds = 0;
  int i = 1;
  ObjectRef go_Level1, go_Level2, go_Level3, go_Level4, go_Level5, go_Level6, go_Level7, go_Level8, go_Level9,
      go_Level10, go_Level11, go_Level12, go_Level13, go_Level14, go_Level15;
  ObjectRef go_MainCamera;
  ObjectRef go_Timer;
  ObjectRef go_Level1Camera, go_Level2Camera, go_Level3Camera, go_Level4Camera, go_Level5Camera,
      go_Level6Camera, go_Level7Camera;
  ObjectRef go_Ui2DCamera;
  bool gamewin = false;
  bool gameover = false;
  int bus_Number = 0;
  int current_Color = 1;

  // The field holding the mission object of level n (1..15); null outside that range.
  ObjectRef* level(int n);
  // The field holding cut-scene camera n (1..7); null outside that range.
  ObjectRef* levelCamera(int n);

  static void describe(TypeBuilder<GameManager>& t);
};

}  // namespace mr
