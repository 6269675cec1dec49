// Rigid bodies and colliders: forces, velocities, moves by code, shapes, rays and the walker.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/navigation.h"
#include "tests/platform/physics/physics_fixture.h"

namespace mr::test {
namespace {

GameObject& floatingBody(PhysicsWorld& w, float mass) {
  GameObject& o = w.body("Body", {-10, 10, 0}, false, mass);
  o.getComponent<RigidBody>()->setUseGravity(false);
  return o;
}

TEST(PhysicsBodies, ForceModesChangeTheVelocityAsTheyShould) {
  struct Case {
    ForceMode mode;
    float expected;  // x velocity after one 0.02 s step of a push of 10 on a body of mass 2
  };
  for (Case c : {Case{ForceMode::Force, 0.1f}, Case{ForceMode::Impulse, 5},
                 Case{ForceMode::Acceleration, 0.2f}, Case{ForceMode::VelocityChange, 10}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    PhysicsWorld w;
    GameObject& o = floatingBody(w, 2);
    RigidBody& rb = *o.getComponent<RigidBody>();
    rb.addForce({10, 0, 0}, c.mode);
    w.frames(1);
    EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f);
    // A force lasts one step only; the speed it gave stays.
    w.frames(3);
    EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f);
    EXPECT_NEAR(o.position().x + 10, c.expected * 0.08f, 1e-3f);
  }
}

TEST(PhysicsBodies, RelativeForcesFollowTheBodysOwnAxes) {
  PhysicsWorld w;
  GameObject& o = floatingBody(w, 1);
  o.setLocalEulerAngles({0, 90, 0});  // its forward is world +x
  RigidBody& rb = *o.getComponent<RigidBody>();
  rb.addRelativeForce({0, 0, 4}, ForceMode::VelocityChange);
  rb.addRelativeForce({0, 3, 0}, ForceMode::VelocityChange);
  w.frames(1);
  EXPECT_NEAR(rb.velocity().x, 4, 1e-4f);
  EXPECT_NEAR(rb.velocity().y, 3, 1e-4f);
  EXPECT_NEAR(rb.velocity().z, 0, 1e-4f);
}

TEST(PhysicsBodies, AngularVelocityIsInRadiansPerSecond) {
  PhysicsWorld w;
  GameObject& o = floatingBody(w, 1);
  RigidBody& rb = *o.getComponent<RigidBody>();
  rb.setAngularDrag(0);
  rb.setAngularVelocity({0, kPi / 2, 0});  // a quarter turn a second
  w.frames(50);                            // one second
  EXPECT_NEAR(o.eulerAngles().y, 90.0f, 0.5f);
  EXPECT_NEAR(rb.angularVelocity().y, kPi / 2, 1e-3f);
}

TEST(PhysicsBodies, GravityPullsDynamicBodiesOnly) {
  PhysicsWorld w;
  GameObject& falling = w.body("Falling", {0, 10, 0});
  GameObject& held = w.body("Held", {5, 10, 0}, true);
  GameObject& floating = floatingBody(w, 1);
  w.frames(50);
  // One second of free fall from rest: 4.9 units.
  EXPECT_NEAR(falling.position().y, 10 - 4.9f, 0.15f);
  EXPECT_FLOAT_EQ(held.position().y, 10.0f);
  EXPECT_FLOAT_EQ(floating.position().y, 10.0f);
  w.physics().setGravity({0, 0, 0});
  const float vy = falling.getComponent<RigidBody>()->velocity().y;
  w.frames(10);
  EXPECT_NEAR(falling.getComponent<RigidBody>()->velocity().y, vy, 1e-3f);
}

TEST(PhysicsBodies, MovingObjectsByCodeMovesTheirBodies) {
  PhysicsWorld w;
  GameObject& wall = w.box("Wall", {0, 0, 0}, {1, 4, 4});
  GameObject& rig = w.world().create("Rig");
  GameObject& sensor = w.box("Sensor", {0, 0, 0}, {1, 1, 1}, true, &rig);
  GameObject& crate = w.body("Crate", {0, 0, 20}, true);
  w.listen(sensor);
  w.frames(1);
  auto hit = w.physics().raycast({-10, 0, 0}, {1, 0, 0}, 50);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, wall.ref());
  EXPECT_NEAR(hit->point.x, -0.5f, 1e-3f);
  // A static collider moved by code.
  wall.setPosition({5, 0, 0});
  hit = w.physics().raycast({-10, 0, 0}, {1, 0, 0}, 50);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->distance, 14.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
  // A trigger moved with its parent meets a kinematic body.
  rig.setPosition({0, 0, 20});
  w.frames(1);
  EXPECT_EQ(w.count("Sensor trigger_enter Crate"), 1u);
  // Rays pass through triggers unless asked, and can leave an object out.
  EXPECT_FALSE(w.physics().raycast({0, 5, 20}, {0, -1, 0}, 4.9f, false, &crate));
  hit = w.physics().raycast({0, 5, 20}, {0, -1, 0}, 10, true, &crate);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, sensor.ref());
}

TEST(PhysicsBodies, ScaleAndCentreShapeTheCollider) {
  PhysicsWorld w;
  GameObject& o = w.box("Scaled", {0, 0, 0}, {1, 1, 1});
  o.getComponent<BoxCollider>()->setCenter({0, 1, 0});
  o.setLocalScale({2, 2, 2});
  auto hit = w.physics().raycast({0, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 3.0f, 1e-3f);  // centre 2 up, half size 1
  GameObject& ball = w.world().create("Ball");
  ball.setLocalPosition({10, 0, 0});
  ball.addComponent<SphereCollider>().setRadius(1.5f);
  hit = w.physics().raycast({10, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f);
  GameObject& pill = w.world().create("Pill");
  pill.setLocalPosition({20, 0, 0});
  auto& capsule = pill.addComponent<CapsuleCollider>();
  capsule.setHeight(4);
  capsule.setRadius(0.5f);
  capsule.setDirection(0);  // lying along x
  hit = w.physics().raycast({30, 0, 0}, {-1, 0, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.x, 22.0f, 1e-3f);
}

TEST(PhysicsBodies, MeshCollidersUseTheObjectsMeshShape) {
  PhysicsWorld w;
  GameObject& floor = w.world().create("Floor");
  auto& mesh = floor.addComponent<MeshShape>();
  mesh.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  mesh.triangles = {0, 2, 1, 0, 3, 2};
  floor.addComponent<MeshCollider>();
  GameObject& crate = w.body("Crate", {0, 2, 0});
  w.listen(crate);
  w.frames(80);
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
  EXPECT_EQ(w.count("Crate collision_enter Floor"), 1u);
  // Without a MeshShape it is an error that names the object, and collides with nothing.
  GameObject& bare = w.world().create("Bare");
  bare.addComponent<MeshCollider>();
  w.frames(1);
  EXPECT_TRUE(w.t.logged(LogLevel::Error, "MeshCollider on \"Bare\""));
}

TEST(PhysicsBodies, ChildCollidersShapeTheirBody) {
  PhysicsWorld w;
  w.ground();
  GameObject& cart = w.world().create("Cart");
  cart.setLocalPosition({0, 3, 0});
  cart.addComponent<RigidBody>();
  w.box("Left", {-2, 0, 0}, {1, 1, 1}, false, &cart);
  w.box("Right", {2, 0, 0}, {1, 1, 1}, false, &cart);
  w.listen(cart);
  w.frames(100);
  // It rests on both feet, level; and the contact is the cart's.
  EXPECT_NEAR(cart.position().y, 0.5f, 0.05f);
  EXPECT_NEAR(cart.up().y, 1.0f, 1e-3f);
  EXPECT_EQ(w.count("Cart collision_enter Ground"), 1u);
  EXPECT_EQ(w.physics().bodyCount(), 2u);
}

TEST(NavAgent, WalksStraightToItsDestinationOverTheGround) {
  PhysicsWorld w;
  w.ground();
  GameObject& step = w.box("Step", {10, 0.25f, 0}, {4, 0.5f, 4});
  GameObject& walker = w.world().create("Walker");
  walker.setLocalPosition({0, 3, 0});
  auto& agent = walker.addComponent<NavAgent>();
  agent.speed = 2;
  agent.setDestination({10, 0, 0});
  w.frames(50);  // one second
  EXPECT_NEAR(walker.position().x, 2.0f, 0.05f);
  EXPECT_NEAR(walker.position().y, 0.0f, 1e-3f) << "on the ground";
  EXPECT_NEAR(walker.eulerAngles().y, 90.0f, 0.5f) << "facing where it goes";
  w.frames(250);
  EXPECT_TRUE(agent.arrived());
  EXPECT_NEAR(walker.position().x, 10 - agent.stoppingDistance, 0.05f);
  EXPECT_NEAR(walker.position().y, 0.5f, 1e-3f) << "up on the step";
  (void)step;
  // A new destination behind it: it turns at its angular speed.
  agent.angularSpeed = 90;
  agent.setDestination({10, 0, -10});
  w.frames(25);  // half a second: 45 of the 90 degrees
  EXPECT_NEAR(walker.eulerAngles().y, 135.0f, 1.0f);
}

}  // namespace
}  // namespace mr::test
