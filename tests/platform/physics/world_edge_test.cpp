// The edge of the world: walls round the ground, and a vehicle that falls below the world anyway
// put back at its start pose once per fall with a log line.
#include <gtest/gtest.h>

#include "platform/physics/vehicle.h"
#include "tests/platform/physics/physics_fixture.h"

namespace mr::test {
namespace {

GameObject& car(PhysicsWorld& w, Vec3 at, float heading = 0) {
  GameObject& o = w.world().create("Car");
  o.setLocalPosition(at);
  o.setLocalEulerAngles({0, heading, 0});
  o.addComponent<BoxCollider>().setSize({2, 1.4f, 4.4f});
  o.addComponent<RigidBody>().setMass(1200);
  o.addComponent<CarController>();
  return o;
}

std::size_t logged(PhysicsWorld& w, std::string_view fragment) {
  std::size_t n = 0;
  for (const LogLine& l : w.app().log().lines()) n += l.text.find(fragment) != std::string::npos;
  return n;
}

TEST(WorldEdge, ACarDrivenAtTheEdgeStaysInside) {
  PhysicsWorld w;
  GameObject& ground = w.ground(60);
  ground.addComponent<WorldEdge>();
  GameObject& o = car(w, {0, 1.5f, 0}, 90);
  w.frames(20);
  o.getComponent<CarController>()->throttle = 1;
  w.frames(400);
  EXPECT_LT(o.position().x, 30.0f) << "the east wall holds it";
  EXPECT_GT(o.position().y, 0.5f);
  EXPECT_EQ(logged(w, "fell below the world"), 0u);
}

TEST(WorldEdge, ACarThatFallsOffIsPutBackAtItsStartOnce) {
  PhysicsWorld w;
  // A ground island inside a wider walled area: the car can drive off its edge and fall.
  GameObject& floor = w.world().create("Floor");
  floor.addComponent<WorldEdge>().size = {200, 0, 200};
  w.ground(40);
  GameObject& o = car(w, {0, 3, 0});
  ASSERT_TRUE(placeOnGround(o));
  const Vec3 start = o.position();
  EXPECT_NEAR(start.y, 1.1f, 0.05f) << "dropped onto the island, resting on its wheels";
  w.frames(20);
  CarController& c = *o.getComponent<CarController>();
  c.throttle = 1;
  float lowest = start.y;
  int resets = 0;
  for (int i = 0; i < 600 && resets == 0; ++i) {
    w.frames(1);
    lowest = std::min(lowest, o.position().y);
    resets = static_cast<int>(logged(w, "\"Car\" fell below the world; put back at its start"));
  }
  ASSERT_EQ(resets, 1);
  EXPECT_LT(lowest, -30.0f) << "it really fell";
  EXPECT_LT(length(o.position() - start), 0.01f);
  c.throttle = 0;
  w.frames(60);
  EXPECT_EQ(logged(w, "fell below the world"), 1u) << "put back once, not on every step";
  EXPECT_LT(length(o.position() - start), 0.1f) << "standing at its start";
  EXPECT_EQ(c.wheelsOnGround(), 4);
}

}  // namespace
}  // namespace mr::test
