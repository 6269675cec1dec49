// The runner's contact, drive and input steps, run through the headless runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/runner/runner.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "tests/support/empty_scenes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/trace_query.h"

namespace mr::runner {
namespace {

namespace fs = std::filesystem;

// Tells the trace every contact its object hears: {"type": "heard", "object", "event", "other"}.
class Ear : public Component {
 public:
  void onTriggerEnter(GameObject& o) override { tell("trigger_enter", o); }
  // Left out of the trace, so a body that stays in a trigger does not add a line every step.
  void onTriggerStay(GameObject&) override {}
  void onTriggerExit(GameObject& o) override { tell("trigger_exit", o); }
  void onCollisionEnter(const Collision& c) override { tell("collision_enter", *c.other); }
  // Stays are told here because the tests check the collision step's "stay" through them.
  void onCollisionStay(const Collision& c) override { tell("collision_stay", *c.other); }

 private:
  void tell(const char* event, GameObject& other) {
    app().notices().emit("heard", {{"object", object().name()}, {"event", event}, {"other", other.name()}});
  }
};

// Runs a script through a real Runner in its own scratch directory and keeps the runner
// afterwards, so tests can read its trace and its world. Call run() first: runner is null until
// then.
struct Harness {
  // dir is ready here: members are initialised in declaration order before the constructor body
  // runs, and dir itself needs scratch before it.
  Harness() { scenes = std::make_unique<test::EmptyScenes>(dir / "assets"); }
  // Drops the scenes while the runner still lives; by member order alone the runner, declared
  // last, would be destroyed first.
  ~Harness() { scenes.reset(); }

  // Runs the steps after a "build" step that lays out a ground, a trigger "Zone" at z = 10, a
  // box "Post" and a car "Van" at the origin.
  int run(const json& steps) {
    const fs::path file = dir / "script.json";
    json script = {{"steps", json::array({{{"build", true}}})}};
    for (const json& s : steps) script["steps"].push_back(s);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // runner is given its path.
    std::ofstream(file) << script.dump();
    Options o;
    o.script = file;
    o.fresh = true;
    o.trace = dir / "trace.jsonl";
    runner = std::make_unique<Runner>(o, err);
    // The script names "build" as its first step, so the step is registered before load() and
    // run().
    runner->addStep("build", "true  a ground and a trigger zone", [](Runner& r, const json&) {
      World& w = r.app().world();
      GameObject& ground = w.create("Ground");
      ground.setLocalPosition({0, -0.5f, 0});
      ground.addComponent<BoxCollider>().setSize({200, 1, 200});
      GameObject& zone = w.create("Zone");
      zone.setLocalPosition({0, 1, 10});
      auto& box = zone.addComponent<BoxCollider>();
      // Spans x -2 to 2, y 0 to 2 and z 9 to 11, right across the van's way along +z.
      box.setSize({4, 2, 2});
      box.setTrigger(true);
      zone.addComponent<Ear>();
      GameObject& post = w.create("Post");
      post.setLocalPosition({30, 0, 0});
      GameObject& van = w.create("Van");
      van.setLocalPosition({0, 1, 0});
      auto& chassis = van.addComponent<BoxCollider>();
      chassis.setSize({1.8f, 0.6f, 4});
      chassis.setCenter({0, 0.9f, 0});
      van.addComponent<RigidBody>().setMass(1000);
      van.addComponent<CarController>();
      van.addComponent<Ear>();
    });
    // 2 marks a script that did not load, apart from the 1 that the tests expect when a step
    // fails.
    if (!runner->load()) return 2;
    return runner->run();
  }

  std::size_t count(const std::string& type, const json& with = json::object()) const {
    return test::countLines(runner->traceLines(), type, with);
  }
  std::string failure() const { return test::firstFailure(runner->traceLines()); }
  GameObject& object(const std::string& name) { return *runner->app().world().find(name); }

  test::ScratchDir scratch;
  fs::path dir = scratch.path();
  std::unique_ptr<test::EmptyScenes> scenes;
  std::ostringstream err;
  std::unique_ptr<Runner> runner;
};

TEST(PhysicsSteps, ContactStepsReachBothObjects) {
  Harness h;
  // The van's nose is at z = 2 and the zone starts at z = 9, so they do not touch; these contacts
  // come from the steps alone.
  ASSERT_EQ(h.run({{{"trigger", {{"event", "enter"}, {"object", "Zone"}, {"other", "Van"}}}},
                   {{"trigger", {{"event", "exit"}, {"object", "Van"}, {"other", "Zone"}}}},
                   {{"collision", {{"event", "stay"}, {"object", "Van"}, {"other", "Zone"}}}}}),
            0)
      << h.err.str() << h.failure();
  EXPECT_EQ(h.count("heard", {{"object", "Zone"}, {"event", "trigger_enter"}, {"other", "Van"}}), 1u);
  EXPECT_EQ(h.count("heard", {{"object", "Van"}, {"event", "trigger_enter"}, {"other", "Zone"}}), 1u);
  EXPECT_EQ(h.count("heard", {{"object", "Van"}, {"event", "trigger_exit"}, {"other", "Zone"}}), 1u);
  EXPECT_EQ(h.count("heard", {{"object", "Zone"}, {"event", "collision_stay"}, {"other", "Van"}}), 1u);
}

TEST(PhysicsSteps, MalformedStepsFailWithTheReason) {
  struct Case {
    json step;
    const char* reason;
  };
  const Case cases[] = {
      {{{"collision", {{"event", "exit"}, {"object", "Van"}, {"other", "Zone"}}}},
       "expected \"enter\" or \"stay\""},
      {{{"trigger", {{"event", "enter"}, {"object", "Van"}}}}, "expected {\"event\""},
      {{{"trigger", {{"event", "enter"}, {"object", "Nobody"}, {"other", "Zone"}}}},
       "no active object named \"Nobody\""},
      {{{"drive", {{"object", "Van"}, {"to", {1, 2}}, {"speed", 5}}}}, "expected an object or [x, y, z]"},
      {{{"drive", {{"object", "Van"}, {"to", "Post"}, {"speed", 0}}}},
       "\"speed\": expected a number above 0"},
      {{{"input", {{"throttle", 2}}}}, "\"throttle\": expected a number from 0 to 1"},
      {{{"input", {{"gear", 2}}}}, "unknown key \"gear\""},
      {{{"autopilot", {{"to", "Post"}}}}, "autopilot: expected {\"to\""},
      {{{"autopilot", {{"to", json::array()}, {"speed", 5}}}}, "expected at least one target"},
      {{{"autopilot", {{"to", {{1, 2}}}, {"speed", 5}}}}, "expected an object, [x, y, z] or a list of them"},
      {{{"autopilot", {{"to", "Nobody"}, {"speed", 5}}}}, "no active object named \"Nobody\""},
      {{{"autopilot", {{"to", "Post"}, {"speed", 5}, {"gear", 1}}}}, "unknown key \"gear\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step.dump());
    // A new harness per case, since failure() gives the first failure in the trace of its own run.
    Harness h;
    // json::array makes a list of one explicit; a single json value in braces may be copied
    // instead of wrapped. The result 1, not 2, shows that the script loaded and the step itself
    // failed.
    EXPECT_EQ(h.run(json::array({c.step})), 1);
    EXPECT_NE(h.failure().find(c.reason), std::string::npos) << h.failure();
  }
}

TEST(PhysicsSteps, DriveMovesTheBodyThroughRealContactsAndGivesItBack) {
  Harness h;
  // The van starts at y = 1, so 30 frames let it settle. Its box reaches 2 ahead of and behind its
  // centre, so it meets the zone at z = 7 and is clear of it at z = 13, well before 20: one enter
  // and one exit.
  ASSERT_EQ(h.run({{{"frames", 30}},
                   {{"drive", {{"object", "Van"}, {"to", {0, 0.3, 20}}, {"speed", 8}}}},
                   {{"frames", 30}}}),
            0)
      << h.err.str() << h.failure();
  GameObject& van = h.object("Van");
  EXPECT_NEAR(van.position().z, 20, 0.6f);
  EXPECT_FALSE(van.getComponent<RigidBody>()->isKinematic()) << "dynamic again after the drive";
  EXPECT_EQ(h.count("heard", {{"object", "Zone"}, {"event", "trigger_enter"}, {"other", "Van"}}), 1u);
  EXPECT_EQ(h.count("heard", {{"object", "Van"}, {"event", "trigger_enter"}, {"other", "Zone"}}), 1u);
  EXPECT_EQ(h.count("heard", {{"object", "Zone"}, {"event", "trigger_exit"}, {"other", "Van"}}), 1u);
}

TEST(PhysicsSteps, DriveFailsWhenTheTargetIsNotReachedInTime) {
  Harness h;
  // At speed 2 for 1 second the van covers about 2 of the 30 units to Post.
  EXPECT_EQ(
      h.run(json::array({{{"drive", {{"object", "Van"}, {"to", "Post"}, {"speed", 2}, {"timeout", 1}}}}})),
      1);
  EXPECT_NE(h.failure().find("\"Van\" did not come within"), std::string::npos) << h.failure();
  EXPECT_FALSE(h.object("Van").getComponent<RigidBody>()->isKinematic());
}

TEST(PhysicsSteps, InputDrivesThePlayersCarUntilChanged) {
  Harness h;
  ASSERT_EQ(h.run({{{"frames", 30}},
                   {{"input", {{"throttle", 1}, {"steer", -0.5}}}},
                   {{"seconds", 3}},
                   {{"input", {{"throttle", 0}, {"handbrake", true}}}},
                   {{"frames", 1}}}),
            0)
      << h.err.str() << h.failure();
  CarController& car = *h.object("Van").getComponent<CarController>();
  EXPECT_EQ(car.throttle, 0.0f);
  EXPECT_EQ(car.steer, -0.5f) << "what the last input left out stays";
  EXPECT_TRUE(car.handbrake);
  // One frame of handbrake takes little off the speed gained in 3 seconds of full throttle.
  EXPECT_GT(car.speed(), 10.0f);
  EXPECT_LT(h.object("Van").position().x, -1.0f) << "steered left";
}

// The autopilot plays with the player's inputs only: the car's body stays dynamic and is never
// placed, and it reaches each target in turn, also one behind it.
TEST(PhysicsSteps, AutopilotDrivesThePlayersCarThroughItsTargetsOnItsInputs) {
  Harness h;
  // Straight lines between the targets add up to about 25 + 39 + 43 = 107 units, some 11 seconds
  // at speed 10, so 40 leaves time for the turns back to Post and to the last target.
  ASSERT_EQ(
      h.run({{{"frames", 30}},
             {{"autopilot", {{"to", {{0, 0, 25}, "Post", {-10, 0, -15}}}, {"speed", 10}, {"timeout", 40}}}}}),
      0)
      << h.err.str() << h.failure();
  GameObject& van = h.object("Van");
  Vec3 gap = van.position() - Vec3{-10, 0, -15};
  // Height is left out: the target is at y = 0, and the van's origin need not be.
  gap.y = 0;
  EXPECT_LE(length(gap), 3.0f);
  EXPECT_FALSE(van.getComponent<RigidBody>()->isKinematic());
  EXPECT_EQ(h.count("heard", {{"object", "Zone"}, {"event", "trigger_enter"}, {"other", "Van"}}), 1u)
      << "it drove through the zone on the way to the first target";
  CarController& car = *van.getComponent<CarController>();
  EXPECT_EQ(car.throttle, 0.0f) << "at the end it lets go of the pedals";
  EXPECT_EQ(car.steer, 0.0f);
}

TEST(PhysicsSteps, AutopilotFailsWithWhereTheCarIsWhenTimeRunsOut) {
  struct Case {
    json setup;  // what keeps the car from arriving
    const char* why;
  };
  // In the first case 1.5 seconds at speed 10 cover about 15 of the 30 units at best; in the
  // second a kinematic body does not answer to the car's forces.
  const Case cases[] = {
      {{{"frames", 1}}, "too far for the time"},
      {{{"set", {{"object", "Van"}, {"component", "RigidBody"}, {"field", "isKinematic"}, {"value", true}}}},
       "a car that cannot move"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Harness h;
    EXPECT_EQ(h.run({c.setup, {{"autopilot", {{"to", "Post"}, {"speed", 10}, {"timeout", 1.5}}}}}), 1);
    const std::string f = h.failure();
    EXPECT_NE(f.find("autopilot: the player's car \"Van\" did not reach \"Post\" (target 1 of 1) in 1.5"),
              std::string::npos)
        << f;
    EXPECT_NE(f.find(" m away at "), std::string::npos) << f;
  }
}

TEST(PhysicsSteps, TheSameScriptGivesTheSameTrace) {
  // The first drive ends inside the zone and the next one leaves it behind, so the trace holds
  // contacts to compare.
  const json steps = {{{"frames", 10}},
                      {{"input", {{"throttle", 1}}}},
                      {{"seconds", 1.5}},
                      {{"drive", {{"object", "Van"}, {"to", "Zone"}, {"speed", 6}, {"radius", 0.1}}}},
                      {{"drive", {{"object", "Van"}, {"to", {0, 0.3, -5}}, {"speed", 6}}}},
                      {{"seconds", 1}}};
  Harness a, b;
  ASSERT_EQ(a.run(steps), 0) << a.failure();
  ASSERT_EQ(b.run(steps), 0) << b.failure();
  // Without this, two traces empty of contacts would pass as equal.
  EXPECT_GE(a.count("heard"), 2u);
  // Whole lines are compared, so a clock time or scratch path in the trace would break this.
  EXPECT_EQ(a.runner->traceLines(), b.runner->traceLines());
  EXPECT_EQ(a.object("Van").position(), b.object("Van").position());
}

}  // namespace
}  // namespace mr::runner
