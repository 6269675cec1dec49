/*
 * Turns presses on the on-screen buttons into throttle, reverse, boost and steering of one
 * Motorbike. Each frame a button ramps its own input up or down, then writes the part of the bike
 * that its object's name selects. Every instance also shows or hides the Shift button and takes
 * part in centring the steering, for which it reads the input of the Left and Right instances.
 */
#include "vehicles/bike_controls.h"

#include <algorithm>
#include <string>

#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {
constexpr float kShiftSpeed = 35;       // the Shift button shows above this speed
constexpr float kBoostInput = 0.3f;     // Shift boosts above this input
constexpr float kSteerInput = 0.2f;     // a steering button writes the steering above this input
constexpr float kReleasedInput = 0.1f;  // below this a steering button counts as released
}  // namespace

Motorbike* Controller_bike_orn::bike() {
  GameObject* player = PLAYER.get();
  if (!player) {
    reportOnce(*this, reportedBike_, "field \"PLAYER\" refers to no object; the button does nothing");
    return nullptr;
  }
  Motorbike* m = player->getComponent<Motorbike>();
  if (!m) {
    reportOnce(*this, reportedBike_,
               "\"" + player->name() + "\" (PLAYER) carries no Motorbike; the button does nothing");
    return nullptr;
  }
  // Clearing the flag lets a bike that is lost again later be reported again.
  reportedBike_ = false;
  return m;
}

const Controller_bike_orn* Controller_bike_orn::button(const char* name, bool (&reported)[2]) {
  GameObject* o = findOrReport(*this, name, reported[0], "to release the steering");
  if (!o) return nullptr;
  const auto* b = o->getComponent<Controller_bike_orn>();
  if (!b)
    reportOnce(*this, reported[1], std::string("\"") + name + "\" carries no Controller_bike_orn");
  else
    reported[1] = false;
  return b;
}

void Controller_bike_orn::update() {
  const float dt = static_cast<float>(app().time().frameTime());
  // At sensitivity 5 and a 0.02 s frame the step is 0.1, so a full press or release takes 0.2 s;
  // the clamp stops it at 0 and 1.
  input = std::clamp(input + (pressing ? sensitivity : -sensitivity) * dt, 0.0f, 1.0f);

  Motorbike* m = bike();
  if (!m) return;
  const std::string& name = object().name();

  if (name == "Forward") m->forwardThrottle = input;

  if (GameObject* s = shift.get()) {
    const GameManager& gm = GameManager::Instance();
    if (m->speed() > kShiftSpeed && !gm.gamewin && !gm.gameover && !gm.pause)
      restore(*s);
    else
      collapse(*s);
    reportedShift_ = false;
  } else {
    reportOnce(*this, reportedShift_, "field \"shift\" refers to no object; the Shift button stays as it is");
  }

  if (name == "Shift") m->boost = input > kBoostInput;

  if (name == "Backward") {
    // Reverse throttle is negative, and it lasts through the fade after release, until input is
    // back at 0.
    if (input > 0) {
      m->forwardThrottle = 0;
      m->reverseThrottle = -input;
    } else {
      m->reverseThrottle = 0;
    }
  }

  if (name == "Left" || name == "Right") {
    steer_bool = input > kSteerInput;
    // Below the threshold the last value stays: as Left fades through 0.25, 0.15 and 0.05, steer
    // is -0.25, still -0.25, then 0 from the block below if Right is under 0.1 too.
    if (steer_bool) m->steer = name == "Left" ? -input : input;
  }

  // Steering goes back to the middle only once both steering buttons have faded out.
  const Controller_bike_orn* left = button("Left", reportedLeft_);
  const Controller_bike_orn* right = button("Right", reportedRight_);
  // With either button missing, its release cannot be judged, so the steering is left as it is.
  if (!left || !right) return;
  valL = left->input < kReleasedInput;
  valR = right->input < kReleasedInput;
  if (valL && valR) {
    m->steer = 0;
    valL = valR = false;
  }
}

void Controller_bike_orn::describe(TypeBuilder<Controller_bike_orn>& t) {
  t.field("PLAYER", &Controller_bike_orn::PLAYER)
      .field("shift", &Controller_bike_orn::shift)
      .field("input", &Controller_bike_orn::input)
      .field("sensitivity", &Controller_bike_orn::sensitivity)
      .field("pressing", &Controller_bike_orn::pressing)
      .field("steer_bool", &Controller_bike_orn::steer_bool)
      .field("valL", &Controller_bike_orn::valL)
      .field("valR", &Controller_bike_orn::valR);
}

void registerBikeControlTypes(TypeRegistry& registry) {
  registry.add<Controller_bike_orn>("Controller_bike_orn");
}

}  // namespace mr
