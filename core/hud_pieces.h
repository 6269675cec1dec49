#pragma once
// Two small helpers that keep the play HUD honest:
// - DrawnWhile: an object drawn only while another is active in the hierarchy (a level's own bar
//   while that level is played, the clock's warning sign while its warning sound is on);
// - HudBehindDialogs: the play HUD's canvases switched off while a dialog is on the screen (the
//   pause dialog, a result, the rate-us or extra-time panels), and on again once none is. The
//   HUD's objects stay active, so their scripts and lookups by name go on as before. A dialog
//   switched on or off moves the HUD at once (a press straight after the instruction's OK
//   reaches the controls); a dialog that slides in is seen once it reaches the screen.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/world.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

class DrawnWhile : public Component {
 public:
  ObjectRef when;

  void update() override;
  static void describe(TypeBuilder<DrawnWhile>& t);

 private:
  int shown_ = -1;  // what was last set: -1 nothing yet
};

class HudBehindDialogs : public Component, public ObjectListener {
 public:
  std::vector<ObjectRef> dialogs;  // on the screen while active and inside it
  std::vector<ObjectRef> hud;      // objects carrying the HUD's canvases

  void awake() override;
  void onDestroy() override;
  void update() override;
  void onActiveChanged(GameObject& object, bool activeInHierarchy) override;
  // A dialog is on the screen now.
  bool dialogUp();
  static void describe(TypeBuilder<HudBehindDialogs>& t);

 private:
  void refresh();
  int away_ = -1;
  bool listening_ = false;
};

void registerHudPieceTypes(TypeRegistry& registry);

}  // namespace mr
