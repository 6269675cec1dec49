#pragma once
// The scrolling level strip: eight cards side by side on the strip "Item" (8 units apart, card 1
// centred at x = 0, card 8 at x = -56). The arrows scroll the whole strip by one card while the
// cards' sprite animations play; the play button loads the gameplay scene with the centred level.
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

class SelectionScene : public Component {
 public:
  std::vector<ObjectRef> locked;  // entry k: the lock overlay of level k + 2
  ObjectRef loading;
  ObjectRef back, next;
  ObjectRef play;
  ObjectRef backlev;  // back to the main menu

  void start() override;

  void nextB();
  void backb();
  void LoadNextlevel();
  void backlevel();
  // Completion calls of the strip's scrolls.
  void finals();
  void final();
  // Two more ends of a scroll, reached only by name from the scene.
  void finalss();
  void finalsss();

  int centredLevel() const { return pNum; }
  static void describe(TypeBuilder<SelectionScene>& t);

 private:
  void scroll(void (SelectionScene::*completion)());
  void animate(int from, int to, bool playing);
  void show(const ObjectRef& o, const char* field, bool shown);
  int pNum = 1;               // the centred level, 1 to 8
  bool check1 = false;        // a forward scroll is running
  bool check2 = false;        // a backward scroll is running
  bool loadStarted_ = false;  // play was pressed: the gameplay scene is loading
};

void registerSelectionSceneTypes(TypeRegistry& registry);

}  // namespace mr
