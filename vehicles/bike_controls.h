#pragma once
// The motorbike's on-screen buttons. Each of the five button objects "Forward", "Backward",
// "Left", "Right" and "Shift" carries one Controller_bike_orn; what an instance writes into the
// player's bike depends on the name of its object.
#include "platform/engine/registry.h"
#include "platform/ui/controls.h"

namespace mr {

class Motorbike;

class Controller_bike_orn : public Component, public PointerHandler {
 public:
  ObjectRef PLAYER;       // the player's bike (carries the Motorbike)
  ObjectRef shift;        // the "Shift" button, shown while the bike is fast enough to boost
  float input = 0;        // smoothed press, 0..1
  float sensitivity = 5;  // change of `input` per second
  bool pressing = false;
  bool steer_bool = false;  // this steering button is past its dead zone
  bool valL = false;        // "Left" is released (input below 0.1)
  bool valR = false;        // "Right" is released

  void onPointerDown() override { pressing = true; }
  void onPointerUp() override { pressing = false; }
  void update() override;
  static void describe(TypeBuilder<Controller_bike_orn>& t);

 private:
  Motorbike* bike();
  // The input of the button object named `name`, or nothing when it is missing.
  const Controller_bike_orn* button(const char* name, bool (&reported)[2]);

  bool reportedBike_ = false;
  bool reportedShift_ = false;
  bool reportedLeft_[2] = {false, false};  // missing object, missing component
  bool reportedRight_[2] = {false, false};
};

void registerBikeControlTypes(TypeRegistry& registry);

}  // namespace mr
