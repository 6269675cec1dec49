#pragma once
// A level of the gameplay scene played in this process as a player plays it: the on-screen
// controls held and let go through the pointer, the game's frames at 30 a second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
