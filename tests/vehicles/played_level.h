#pragma once
// A level of the gameplay scene played in this process as a player plays it: the on-screen
// controls held and let go through the pointer, the game's frames at 30 a second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "core/game_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/world.h"
#include "platform/math/math.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/ui_input.h"
#include "tests/support/game_app.h"

namespace mr::test {

class PlayedLevel {
 public:
  static constexpr double kFrame = 1.0 / 30.0;

  // The level armed and started (setting up: its instruction panel confirmed), a second played.
  explicit PlayedLevel(int level) {
    game_.app().store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
    game_.launch("Gameplay", level);
    frames(1);
    GameController::instance()->okbtn();
    seconds(1);
  }

  App& app() { return game_.app(); }
  World& world() { return game_.app().world(); }
  GameObject& object(const std::string& name) {
    GameObject* o = world().find(name);
    if (!o) throw std::runtime_error("no active object \"" + name + "\"");
    return *o;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) game_.app().frame(kFrame);
  }
  void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

  // The pointer on a visible control: a full click, or held down and let go.
  void press(const std::string& name) {
    EXPECT_EQ(UiInput::of(app()).press(object(name)).refused, "") << name;
  }
  void hold(const std::string& name) {
    EXPECT_EQ(UiInput::of(app()).pointerDown(object(name)).refused, "") << name;
  }
  void letGo(const std::string& name) {
    EXPECT_EQ(UiInput::of(app()).pointerUp(object(name)).refused, "") << name;
  }

 private:
  GameApp game_;
};

// The player's hands on a vehicle's on-screen controls: the gas held below the wanted speed, the
// steering button of the side the target lies on held while it is more than a few degrees off.
class Hands {
 public:
  struct Controls {
    std::string vehicle, gas, left, right, brake;
  };
  static Controls carControls() { return {"PlayerCar", "Gas", "SteerLeft", "SteerRight", "Brake"}; }
  static Controls bikeControls() { return {"PlayerBike", "Forward", "Left", "Right", "Backward"}; }

  Hands(PlayedLevel& p, Controls controls) : p_(p), c_(std::move(controls)), vehicle_(p.object(c_.vehicle)) {}
  ~Hands() {
    for (int i = 0; i < 4; ++i) set(i, false);
  }
  // One frame's worth of the player's hands (the brake held when it runs 10 km/h too fast, downhill);
  // the frame is the caller's.
  void towards(const Vec3& target, float kmh) {
    const Vec3 local = vehicle_.inverseTransformDirection(target - vehicle_.position());
    const float angle = std::atan2(local.x, local.z) * kRadToDeg;
    set(1, angle < -4);
    set(2, angle > 4);
    set(0, speed() < kmh);
    set(3, speed() > kmh + 10);
  }
  float speed() const {
    if (const auto* car = vehicle_.getComponent<CarController>()) return car->forwardSpeed();
    if (const auto* bike = vehicle_.getComponent<Motorbike>()) return bike->forwardSpeed();
    return 0;
  }

 private:
  void set(int i, bool down) {
    if (held_[i] == down) return;
    held_[i] = down;
    const std::string& name = i == 0 ? c_.gas : i == 1 ? c_.left : i == 2 ? c_.right : c_.brake;
    if (!down && !p_.world().find(name)) return;  // put away by the game (a crash): let go with it
    if (down)
      p_.hold(name);
    else
      p_.letGo(name);
  }
  PlayedLevel& p_;
  Controls c_;
  GameObject& vehicle_;
  bool held_[4] = {false, false, false, false};
};

// Heading in degrees (0 along +z, 90 along +x) and tilt away from upright.
inline float headingOf(const GameObject& o) {
  return std::atan2(o.forward().x, o.forward().z) * kRadToDeg;
}
inline float tiltOf(const GameObject& o) {
  return std::acos(std::clamp(o.up().y, -1.0f, 1.0f)) * kRadToDeg;
}
// Sideways lean (roll) and nose up or down (pitch), in degrees.
inline float rollOf(const GameObject& o) {
  return std::asin(std::clamp(o.right().y, -1.0f, 1.0f)) * kRadToDeg;
}
inline float pitchOf(const GameObject& o) {
  return std::asin(std::clamp(o.forward().y, -1.0f, 1.0f)) * kRadToDeg;
}

}  // namespace mr::test
