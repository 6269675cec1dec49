#pragma once
// The intro camera rig of a level, which also lowers the level's win objects, and the lids of the
// garbage truck.
#include <vector>

#include "platform/engine/registry.h"

namespace mr {

// Raises the rig `win` that the intro camera `camer` rides on while the level's vehicles are held
// still, then switches the camera off, shows the pause button and releases the vehicles. Down()
// lowers the rig again with the camera on.
class moveup : public Component {
 public:
  ObjectRef camer;
  ObjectRef win;
  ObjectRef arrow;
  std::vector<ObjectRef> car;  // held still (kinematic bodies) during the intro

  void start() override;
  // The rig is up: camera off, pause button back, vehicles released.
  void stop2();
  // Lowers the rig with the camera on; level 1 also shows its guide arrow and parks car 1.
  void Down();
  // The rig is down: camera off and drawn under the others.
  void stop3();
  static void describe(TypeBuilder<moveup>& t);

 private:
  void release(std::size_t index);
  GameObject* carAt(std::size_t index);
  void showPauseButton(bool shown);
};

// Opens the two lids "dhakan1" and "dhakan2" of the garbage truck, one after the other.
class animation_drop_garbage : public Component {
 public:
  void start() override;
  void drop2();
  static void describe(TypeBuilder<animation_drop_garbage>& t);

 private:
  bool reported_ = false;
};

void registerIntroRigTypes(TypeRegistry& registry);

}  // namespace mr
