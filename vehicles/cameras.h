#pragma once
// The game's two small camera components, and a marker: a camera circling a target, a button that
// switches between two cameras, and CamsHandler, which only marks an object.
#include "platform/engine/registry.h"

namespace mr {

// Slides sideways every frame while it keeps looking at `target`, so that it circles it. The step
// is fixed from the frame time of the frame it starts on.
class camermovementt : public Component {
 public:
  ObjectRef target;
  float speed = 0;  // sideways step per frame, in units

  void start() override;
  void update() override;
  static void describe(TypeBuilder<camermovementt>& t);

 private:
  bool reported_ = false;
};

// Each press of its button shows one of `cam` and `cam1` and hides the other, `cam` first.
class cameractive : public Component {
 public:
  ObjectRef cam;
  ObjectRef cam1;
  bool check = false;  // `cam` was switched on last

  void start() override { check = false; }
  void camer();
  static void describe(TypeBuilder<cameractive>& t);
};

// Marks an object; it does nothing.
class CamsHandler : public Component {};

void registerCameraTypes(TypeRegistry& registry);

}  // namespace mr
