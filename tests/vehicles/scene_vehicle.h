#pragma once
// A vehicle exactly as the gameplay scene defines it, on a flat ground of its own: the object is
// read from assets/scenes/gameplay.json with the components of the vehicle facility (body,
// colliders, car controller, motorbike), so a test drives the player's car the scene ships and
// not a hand-made one. Game components (missions, HUD hooks) are left out, and so are the
// object's children that carry a body of their own (bumpers), which belong to the missions.
#include <string>

#include "platform/engine/world.h"
#include "platform/math/math.h"
#include "tests/support/test_app.h"

namespace mr::test {

struct SceneVehicle {
  // `path` is the object's path in the gameplay scene ("PlayerCar", "Level12/ShipCourse/Ship").
  // It is placed at `at` with heading `heading`, on a ground of `groundSize` metres whose top is y 0.
  explicit SceneVehicle(const std::string& path, Vec3 at = {0, 1.5f, 0}, float heading = 0,
                        float groundSize = 2000);

  GameObject& vehicle() { return *vehicle_.get(); }
  World& world() { return t.world(); }
  // Runs the game's frames: 1/30 s each, physics steps of the gameplay scene's 0.03 s.
  void frames(int n) { t.frames(n, kFrame); }
  void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
  static constexpr double kFrame = 1.0 / 30.0;
  static constexpr double kPhysicsStep = 0.03;

  TestApp t;

 private:
  ObjectRef vehicle_;
};

}  // namespace mr::test
