/*
 * Turns the position of a slider into driving commands for a car. Two paths read the same lever:
 * the per-frame update sets the car's speed limit, while the bound handler presses one pedal and
 * releases the other two. Both look the slider and the car controller up afresh on each call and
 * do nothing unless both are found.
 */
#include "vehicles/ship_controls.h"

#include <cmath>
#include <string_view>

#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/controls.h"

namespace mr {

namespace {

// The vehicle package's pedal objects, by the names the scene gives them.
constexpr const char* kGasPedal = "Gas";
constexpr const char* kBrakePedal = "Brake";
constexpr const char* kHandbrakePedal = "Handbrake";

// The lever is a float slider: its bands are compared as floats, so that a lever set to exactly
// 0.3 sits on the band edge and not a hair above it.
bool inside(float v, float lo, float hi) {
  return lo < v && v < hi;
}

// The pedal of the lever's band, or null on a band edge and at the ends.
const char* pedalFor(float v) {
  // The inner edges 0.15 and 0.3 match no band, while 0.45 and 0.65 count as handbrake.
  if (inside(v, 0.025f, 0.15f) || inside(v, 0.15f, 0.3f) || inside(v, 0.3f, 0.45f)) return kGasPedal;
  if (v >= 0.45f && v <= 0.65f) return kHandbrakePedal;
  if (inside(v, 0.65f, 0.85f)) return kBrakePedal;
  return nullptr;
}

}  // namespace

Slider* shipconrols::slider() {
  GameObject* o = slid.get();
  if (!o) {
    reportOnce(*this, reportedSlider_, "field \"slid\" refers to no object; the lever does nothing");
    return nullptr;
  }
  auto* s = o->getComponent<Slider>();
  if (!s) {
    reportOnce(*this, reportedSlider_,
               "\"" + o->name() + "\" (slid) carries no Slider; the lever does nothing");
    return nullptr;
  }
  // Cleared on success, so that a slider lost later can be reported again.
  reportedSlider_ = false;
  return s;
}

CarController* shipconrols::controller() {
  GameObject* o = car.get();
  if (!o) {
    reportOnce(*this, reportedCar_, "field \"car\" refers to no object; the lever does nothing");
    return nullptr;
  }
  auto* c = o->getComponent<CarController>();
  if (!c) {
    reportOnce(*this, reportedCar_,
               "\"" + o->name() + "\" (car) carries no CarController; the lever does nothing");
    return nullptr;
  }
  reportedCar_ = false;
  return c;
}

void shipconrols::start() {
  if (Slider* s = slider()) s->setValue(0.5f);
}

void shipconrols::update() {
  Slider* s = slider();
  // Both lookups run before the test, so one missing reference doesn't hide the report of the
  // other.
  CarController* c = controller();
  if (!s || !c) return;
  const float v = s->value();
  // No branch covers the handbrake band, so the last limit stays: moving from 0.4 to 0.5 keeps 20.
  if (inside(v, 0.025f, 0.15f))
    c->maxSpeed = 50;
  else if (inside(v, 0.15f, 0.3f))
    c->maxSpeed = 35;
  else if (inside(v, 0.3f, 0.45f))
    c->maxSpeed = 20;
  else if (inside(v, 0.65f, 0.85f))
    c->maxSpeed = 10;
}

void shipconrols::Forwad() {
  Slider* s = slider();
  CarController* c = controller();
  if (!s || !c) return;
  const float v = s->value();
  // With no band chosen, the pedals keep their earlier state; nothing is released.
  if (const char* chosen = pedalFor(v)) {
    const char* names[] = {kGasPedal, kBrakePedal, kHandbrakePedal};
    for (int p = 0; p < 3; ++p) {
      const char* name = names[p];
      GameObject* o = findOrReport(*this, name, reportedPedal_[p][0], "(a pedal of the lever)");
      if (!o) continue;
      PedalButton* pedal = o->getComponent<PedalButton>();
      if (!pedal) {
        reportOnce(*this, reportedPedal_[p][1], "\"" + o->name() + "\" carries no PedalButton");
        continue;
      }
      reportedPedal_[p][1] = false;
      const bool isChosen = std::string_view(name) == chosen;
      // Written for the unchosen pedals too, which releases the one pressed before; their input is
      // left as it was.
      pedal->pressed = isChosen;
      if (isChosen) pedal->input = std::floor(c->speed() / 100);
    }
  }
  // 0.025 is itself outside the first band, so a lever pushed back here chooses no pedal.
  if (s->value() <= 0.01f) s->setValue(0.025f);
  if (s->value() >= 0.95f) s->setValue(0.95f);
}

void shipconrols::describe(TypeBuilder<shipconrols>& t) {
  t.field("slid", &shipconrols::slid).field("car", &shipconrols::car).method("Forwad", &shipconrols::Forwad);
}

void registerShipControlTypes(TypeRegistry& registry) {
  registry.add<shipconrols>("shipconrols");
}

}  // namespace mr
