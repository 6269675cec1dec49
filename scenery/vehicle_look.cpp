/*
 * Rolls a wheel each frame by the distance its vehicle covers and, if `steers` is set, turns the
 * wheel's parent. Car and motorbike only differ in where speed and steer are read.
 */
#include "scenery/vehicle_look.h"

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/physics/vehicle.h"

namespace mr {

void WheelSpin::update() {
  GameObject* v = vehicle.get();
  float speed = 0, steer = 0;  // m/s along the heading, -1 .. 1
  if (v) {
    if (const auto* car = v->getComponent<CarController>()) {
      // From km/h to m/s: 36 becomes 10.
      speed = car->forwardSpeed() / 3.6f;
      steer = car->steer;
    } else if (const auto* bike = v->getComponent<Motorbike>()) {
      speed = bike->forwardSpeed() / 3.6f;
      steer = bike->steer;
    } else {
      // Handled below like an empty reference.
      v = nullptr;
    }
  }
  if (!v) {
    if (!reported_)
      app().log().error("WheelSpin on \"" + object().name() +
                        "\": \"vehicle\" carries no CarController or Motorbike");
    // Not cleared again, so one error is logged per component.
    reported_ = true;
    return;
  }
  const float dt = static_cast<float>(app().time().frameTime());
  // The wheel is a cylinder lying on its side: its own y axis is the axle.
  if (radius > 0) object().rotate({0, speed / radius * dt * kRadToDeg, 0}, Space::Local);
  // Steering is an absolute angle on the parent, which keeps it apart from the roll accumulating
  // on the wheel.
  if (steers)
    if (GameObject* pivot = object().parent()) pivot->setLocalEulerAngles({0, steer * maxSteer, 0});
}

void WheelSpin::describe(TypeBuilder<WheelSpin>& t) {
  t.field("vehicle", &WheelSpin::vehicle)
      .field("radius", &WheelSpin::radius)
      .field("steers", &WheelSpin::steers)
      .field("maxSteer", &WheelSpin::maxSteer);
}

void registerVehicleLookTypes(TypeRegistry& registry) {
  registry.add<WheelSpin>("WheelSpin");
}

}  // namespace mr
