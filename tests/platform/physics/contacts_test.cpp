// Trigger and collision events: order, both sides, run-time changes, removal and determinism.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/physics/physics_fixture.h"

namespace mr::test {
namespace {

using Lines = std::vector<std::string>;

// A kinematic box driven through a trigger volume along x, one step per frame.
struct TriggerPass : PhysicsWorld {
  GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  GameObject& car = body("Car", {-4, 0, 0}, true);
  TriggerPass() {
    listen(zone);
    listen(car);
  }
  // Moves the car by dx per frame for n frames, returning what was heard in each frame.
  std::vector<Lines> drive(float dx, int n) {
    std::vector<Lines> perFrame;
    for (int i = 0; i < n; ++i) {
      car.setPosition(car.position() + Vec3{dx, 0, 0});
      frames(1);
      perFrame.push_back(take());
    }
    return perFrame;
  }
};

TEST(PhysicsContacts, TriggerEnterStayExitReachBothSidesInOrder) {
  TriggerPass w;
  // The car (1 wide) overlaps the zone (2 wide) while its centre is within 1.5 of 0.
  auto perFrame = w.drive(0.5f, 16);
  int enterFrame = -1, exitFrame = -1, stays = 0;
  for (int i = 0; i < static_cast<int>(perFrame.size()); ++i) {
    const Lines& f = perFrame[static_cast<std::size_t>(i)];
    const bool enter = std::count(f.begin(), f.end(), "Zone trigger_enter Car") == 1 &&
                       std::count(f.begin(), f.end(), "Car trigger_enter Zone") == 1;
    const bool stay = std::count(f.begin(), f.end(), "Zone trigger_stay Car") == 1 &&
                      std::count(f.begin(), f.end(), "Car trigger_stay Zone") == 1;
    const bool exit = std::count(f.begin(), f.end(), "Zone trigger_exit Car") == 1 &&
                      std::count(f.begin(), f.end(), "Car trigger_exit Zone") == 1;
    EXPECT_LE(enter + stay + exit, 1) << "frame " << i;
    EXPECT_EQ(f.size(), static_cast<std::size_t>((enter + stay + exit) * 2)) << "frame " << i;
    if (enter) {
      EXPECT_EQ(enterFrame, -1);
      enterFrame = i;
    }
    if (stay) {
      EXPECT_NE(enterFrame, -1) << "a stay before the enter";
      EXPECT_EQ(exitFrame, -1) << "a stay after the exit";
      ++stays;
    }
    if (exit) {
      EXPECT_EQ(exitFrame, -1);
      exitFrame = i;
    }
  }
  // Centre at -1.5 after the 5th move (frame 4) touches; at 2.0 (frame 11) it is out.
  EXPECT_EQ(enterFrame, 4);
  EXPECT_EQ(exitFrame, 11);
  EXPECT_EQ(stays, exitFrame - enterFrame - 1);
}

TEST(PhysicsContacts, SolidContactsBeginOnceThenContinueOnBothSides) {
  PhysicsWorld w;
  GameObject& ground = w.ground();
  GameObject& crate = w.body("Crate", {0, 1, 0});
  ContactLog& crateLog = w.listen(crate);
  w.listen(ground);
  w.frames(60);
  EXPECT_EQ(w.count("Crate collision_enter Ground"), 1u);
  EXPECT_EQ(w.count("Ground collision_enter Crate"), 1u);
  EXPECT_GT(w.count("Crate collision_stay Ground"), 20u);
  EXPECT_EQ(w.count("Crate collision_stay Ground"), w.count("Ground collision_stay Crate"));
  EXPECT_EQ(w.count("Crate collision_exit Ground"), 0u);
  // The crate rests on the ground; its contact normal points from the ground up at it.
  EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
  EXPECT_NEAR(crateLog.last.normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(crateLog.last.point.y, 0.0f, 0.05f);
  EXPECT_EQ(crateLog.last.other, ground.ref());
  // Lifted away, the contact ends.
  w.take();
  crate.getComponent<RigidBody>()->setKinematic(true);
  crate.setPosition({0, 5, 0});
  w.frames(2);
  EXPECT_EQ(w.count("Crate collision_exit Ground"), 1u);
  EXPECT_EQ(w.count("Ground collision_exit Crate"), 1u);
}

TEST(PhysicsContacts, ABodyAsleepOnAStaticColliderWakesWhenItIsMovedAway) {
  PhysicsWorld w;
  GameObject& shelf = w.box("Shelf", {0, 0, 0}, {2, 0.5f, 2});
  GameObject& crate = w.body("Crate", {0, 0.76f, 0});
  w.listen(crate);
  w.frames(300);  // long enough to fall asleep
  ASSERT_TRUE(crate.getComponent<RigidBody>()->isSleeping());
  w.take();
  w.frames(10);
  EXPECT_EQ(w.count("Crate collision_stay Shelf"), 10u) << "asleep, it still touches";
  shelf.setPosition({10, 0, 0});
  w.frames(30);
  EXPECT_LT(crate.position().y, 0.0f) << "nothing under it any more";
  EXPECT_EQ(w.count("Crate collision_exit Shelf"), 1u);
}

TEST(PhysicsContacts, OnlyEnabledComponentsOfActiveObjectsHear) {
  TriggerPass w;
  ContactLog& quiet = w.car.addComponent<ContactLog>();
  Lines quietLines;
  quiet.lines = &quietLines;
  quiet.setEnabled(false);
  const auto perFrame = w.drive(0.5f, 8);
  EXPECT_EQ(perFrame[4], (Lines{"Zone trigger_enter Car", "Car trigger_enter Zone"}));
  EXPECT_TRUE(quietLines.empty());
}

TEST(PhysicsContacts, ATriggerRidingOnABodyTellsTheBodysObjectToo) {
  PhysicsWorld w;
  GameObject& car = w.body("Car", {-4, 0, 0}, true);
  GameObject& sensor = w.box("Sensor", {0, 0, 2}, {1, 1, 1}, true, &car);
  GameObject& wall = w.box("Wall", {0, 0, 2}, {1, 1, 1});
  w.listen(car);
  w.listen(sensor);
  w.listen(wall);
  for (int i = 0; i < 8; ++i) {
    car.setPosition(car.position() + Vec3{1, 0, 0});
    w.frames(1);
  }
  EXPECT_EQ(w.count("Sensor trigger_enter Wall"), 1u);
  EXPECT_EQ(w.count("Car trigger_enter Wall"), 1u);
  EXPECT_EQ(w.count("Wall trigger_enter Sensor"), 1u);
  // The car's own solid box never touches its sensor, and a kinematic car does not collide with
  // a static wall.
  EXPECT_EQ(w.count("Car trigger_enter Sensor"), 0u);
  EXPECT_EQ(w.count("Car collision_enter Wall"), 0u);
}

TEST(PhysicsContacts, KinematicTogglingKeepsTheContactAndSwitchesWhoMovesTheBody) {
  TriggerPass w;
  w.car.setPosition({0, 0, 0});
  RigidBody& rb = *w.car.getComponent<RigidBody>();
  w.frames(3);
  EXPECT_EQ(w.count("Car trigger_enter Zone"), 1u);
  // Kinematic: gravity does not move it.
  EXPECT_FLOAT_EQ(w.car.position().y, 0.0f);
  w.take();
  rb.setKinematic(false);
  w.frames(5);
  EXPECT_LT(w.car.position().y, -0.05f) << "a dynamic body falls";
  EXPECT_LT(rb.velocity().y, 0.0f);
  const float y = w.car.position().y;
  rb.setKinematic(true);
  EXPECT_EQ(rb.velocity(), Vec3{});
  w.frames(5);
  EXPECT_FLOAT_EQ(w.car.position().y, y) << "kinematic again: it stays where it was";
  EXPECT_EQ(w.count("Car trigger_enter Zone"), 0u) << "toggling is no new entry";
  EXPECT_EQ(w.count("Car trigger_exit Zone"), 0u);
  EXPECT_EQ(w.count("Car trigger_stay Zone"), 10u);
}

TEST(PhysicsContacts, TriggerFlagSetAtRunTimeLetsBodiesThroughAndRaisesTriggerEvents) {
  PhysicsWorld w;
  GameObject& plank = w.box("Plank", {0, 0, 0}, {4, 0.5f, 4});
  GameObject& crate = w.body("Crate", {0, 1, 0});
  w.listen(plank);
  w.listen(crate);
  w.frames(40);
  EXPECT_NEAR(crate.position().y, 0.75f, 0.05f) << "resting on the plank";
  EXPECT_EQ(w.count("Crate collision_enter Plank"), 1u);
  w.take();
  plank.getComponent<BoxCollider>()->setTrigger(true);
  w.frames(3);
  EXPECT_EQ(w.count("Crate collision_exit Plank"), 1u);
  EXPECT_EQ(w.count("Crate trigger_enter Plank"), 1u);
  EXPECT_EQ(w.count("Plank trigger_enter Crate"), 1u);
  w.frames(60);
  EXPECT_LT(crate.position().y, -2.0f) << "it fell through";
  EXPECT_EQ(w.count("Plank trigger_exit Crate"), 1u);
  // And solid again: a second crate lands on it.
  plank.getComponent<BoxCollider>()->setTrigger(false);
  GameObject& second = w.body("Second", {0, 1, 0});
  w.frames(40);
  EXPECT_NEAR(second.position().y, 0.75f, 0.05f);
}

// Switches its own object off or destroys it when it first hears a trigger.
class SelfRemover : public Component {
 public:
  bool destroy = true;
  int* heardCount = nullptr;  // outlives the component, which may be destroyed
  void onTriggerEnter(GameObject&) override {
    ++*heardCount;
    if (destroy)
      world().destroy(object());
    else
      object().setActive(false);
  }
  void onTriggerStay(GameObject&) override { ++*heardCount; }
  void onTriggerExit(GameObject&) override { ++*heardCount; }
};

TEST(PhysicsContacts, ABodyRemovedInItsOwnCallbackEndsItsContactsWithoutMoreEvents) {
  for (bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    PhysicsWorld w;
    GameObject& zone = w.box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& other = w.box("Other", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& car = w.body("Car", {0, 0, 0}, true);
    w.listen(zone);
    w.listen(other);
    int heard = 0;
    auto& remover = car.addComponent<SelfRemover>();
    remover.destroy = destroy;
    remover.heardCount = &heard;
    const ObjectRef carRef = car.ref();
    w.frames(1);
    // The car heard its first enter and went; it hears nothing of the second pair of that step.
    // Destroyed, it stays until the end of the frame, and Other still hears it come and go;
    // switched off at once, it is gone before Other's turn, and Other hears nothing of it.
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(w.count("Zone trigger_enter Car"), 1u);
    EXPECT_EQ(w.count("Other trigger_enter Car"), destroy ? 1u : 0u);
    w.frames(3);
    EXPECT_EQ(w.count("Zone trigger_exit Car"), 1u);
    EXPECT_EQ(w.count("Other trigger_exit Car"), destroy ? 1u : 0u);
    EXPECT_EQ(w.count("Zone trigger_stay Car"), 0u);
    EXPECT_EQ(w.physics().bodyCount(), 2u);
    EXPECT_EQ(static_cast<bool>(carRef), !destroy);
    if (!destroy) {
      EXPECT_EQ(heard, 1);
      // Back on, it enters again.
      w.take();
      remover.destroy = true;
      carRef->setActive(true);
      w.frames(1);
      EXPECT_EQ(w.count("Zone trigger_enter Car"), 1u);
    }
  }
}

TEST(PhysicsContacts, DestroyedObjectsAreRemovedAndTheirPartnersHearTheExit) {
  TriggerPass w;
  w.car.setPosition({0, 0, 0});
  w.frames(2);
  EXPECT_EQ(w.physics().contactCount(), 1u);
  w.take();
  // Destroyed at the end of the frame: the step of this frame still sees it.
  w.world().destroy(w.car);
  w.frames(2);
  EXPECT_EQ(w.lines, (Lines{"Zone trigger_stay Car", "Zone trigger_exit Car"}));
  EXPECT_EQ(w.physics().bodyCount(), 1u);
  EXPECT_EQ(w.physics().contactCount(), 0u);
}

TEST(PhysicsContacts, TimeScaleZeroStopsBodiesAndEvents) {
  PhysicsWorld w;
  w.ground();
  GameObject& crate = w.body("Crate", {0, 3, 0});
  w.listen(crate);
  w.frames(5);
  const Vec3 at = crate.position();
  const auto steps = w.physics().stepCount();
  w.app().time().setTimeScale(0);
  w.take();
  w.frames(100);
  EXPECT_EQ(crate.position(), at);
  EXPECT_EQ(w.physics().stepCount(), steps);
  EXPECT_TRUE(w.lines.empty());
  w.app().time().setTimeScale(1);
  w.frames(100);
  EXPECT_EQ(w.count("Crate collision_enter Ground"), 1u);
}

TEST(PhysicsContacts, ScriptedContactsReachBothObjects) {
  PhysicsWorld w;
  GameObject& a = w.world().create("A");
  GameObject& b = w.world().create("B");
  w.listen(a);
  w.listen(b);
  w.physics().deliverTrigger(ContactPhase::Enter, a, b);
  w.physics().deliverTrigger(ContactPhase::Exit, a, b);
  w.physics().deliverCollision(ContactPhase::Stay, a, b);
  EXPECT_EQ(w.lines, (Lines{"A trigger_enter B", "B trigger_enter A", "A trigger_exit B", "B trigger_exit A",
                            "A collision_stay B", "B collision_stay A"}));
}

// A pile of bodies tumbling through triggers onto the ground.
Lines tumble(std::vector<Vec3>& finalPositions) {
  PhysicsWorld w;
  w.listen(w.ground());
  for (int i = 0; i < 3; ++i)
    w.listen(w.box("Zone" + std::to_string(i), {i * 1.5f - 1.5f, 1, 0}, {1, 2, 3}, true));
  std::vector<GameObject*> bodies;
  for (int i = 0; i < 12; ++i) {
    GameObject& b = w.body("B" + std::to_string(i), {(i % 4) * 0.7f - 1.0f, 2.0f + i * 0.8f, (i % 3) * 0.3f});
    b.setLocalEulerAngles({i * 10.0f, i * 25.0f, 0});
    w.listen(b);
    bodies.push_back(&b);
  }
  w.frames(150);
  for (GameObject* b : bodies) finalPositions.push_back(b->position());
  return w.lines;
}

TEST(PhysicsContacts, TheSameRunGivesTheSameContacts) {
  std::vector<Vec3> first, second;
  const Lines a = tumble(first);
  const Lines b = tumble(second);
  EXPECT_GT(a.size(), 100u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace mr::test
