#pragma once
// The ship's throttle lever: a slider whose value chooses, band by band, one of the car
// controls' on-screen pedals ("Gas", "Handbrake", "Brake") and the ship's speed limit.
//
// From its low end the lever reads: fast forward (limit 50), medium (35), slow (20), the handbrake
// around the middle, where it starts, and reverse through the brake pedal (limit 10) towards the
// high end. Values on the band edges change nothing.
#include "platform/engine/registry.h"

namespace mr {

class Slider;
class CarController;

class shipconrols : public Component {
 public:
  ObjectRef slid;  // carries the lever's Slider
  ObjectRef car;   // the ship (carries the CarController)

  void start() override;
  void update() override;
  // Bound to the lever in the scene: presses the pedal of the lever's band and keeps the lever
  // off its very ends.
  void Forwad();
  static void describe(TypeBuilder<shipconrols>& t);

 private:
  Slider* slider();
  CarController* controller();
  bool reportedSlider_ = false;
  bool reportedCar_ = false;
  bool reportedPedal_[3][2] = {};  // per pedal: missing object, missing component
};

void registerShipControlTypes(TypeRegistry& registry);

}  // namespace mr
