#pragma once
// How a vehicle's wheels look while it drives: a wheel object turns about its axle with the
// vehicle's speed, and a steered wheel's pivot (its parent) turns with the steering.
//
// Scene fields: "vehicle" (the object carrying the CarController or the Motorbike), "radius" (m),
// "steers" (the parent pivot turns with the steering) and "maxSteer" (degrees at full lock).
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace mr {

class TypeRegistry;
template <class T>
class TypeBuilder;

class WheelSpin : public Component {
 public:
  ObjectRef vehicle;
  float radius = 0.36f;
  bool steers = false;
  float maxSteer = 30;

  void update() override;
  static void describe(TypeBuilder<WheelSpin>& t);

 private:
  bool reported_ = false;
};

void registerVehicleLookTypes(TypeRegistry& registry);

}  // namespace mr
