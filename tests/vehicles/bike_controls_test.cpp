// The motorbike's five on-screen buttons: the smoothed press, throttle and reverse, the steering
// with its dead zone and release, and the Shift button's boost and visibility.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/registration.h"
#include "core/game_manager.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/hiding.h"
#include "platform/ui/ui_input.h"
#include "tests/support/test_app.h"
#include "vehicles/bike_controls.h"

namespace mr {
namespace {

// Frames of 1/40 s: with the default sensitivity of 5 a held button gains 0.125 a frame.
constexpr double kDt = 1.0 / 40;

// Builds a small world with one motorbike and one Controller_bike_orn object per requested name,
// all sharing that bike and one Shift object. A test presses and releases by name through UiInput,
// steps fixed frames so the smoothed inputs can move, then reads the buttons' fields and what they
// wrote to the bike. Because the buttons share the bike, a test also sees how one button's writes
// affect another's. The physical variant adds ground, a collider and a body, for the test that
// needs a real speed.
struct BikeButtons {
  explicit BikeButtons(std::vector<std::string> names = {"Forward", "Backward", "Left", "Right", "Shift"},
                       bool physical = false) {
    if (physical) {
      GameObject& ground = t.world().create("Ground");
      // The ground box is 1 high and centred at -0.5, so its top lies at height 0.
      ground.setLocalPosition({0, -0.5f, 0});
      ground.addComponent<BoxCollider>().setSize({2000, 1, 2000});
    }
    GameObject& b = t.world().create("Bike");
    if (physical) {
      // The box is 1 high around a centre at 0.5, so its underside is at the bike's own origin and
      // starts 0.05 above the ground.
      b.setLocalPosition({0, 0.05f, 0});
      auto& box = b.addComponent<BoxCollider>();
      box.setSize({0.5f, 1, 1.8f});
      box.setCenter({0, 0.5f, 0});
      b.addComponent<RigidBody>().setMass(150);
    }
    bike = &b.addComponent<Motorbike>();
    bike->boostFactor = 1;  // the boost changes no speed here
    bike->enginePower = 200;
    // The Shift button object comes first so that every instance finds it made.
    std::vector<std::string> order = names;
    for (const std::string& n : order) {
      GameObject& o = t.world().create(n);
      auto& c = o.addComponent<Controller_bike_orn>();
      c.PLAYER = b.ref();
      buttons[n] = &c;
      objects[n] = &o;
    }
    // Without a Shift button a plain object takes its place, so the shift reference set below
    // never stays empty and logs no error of its own.
    shiftObject = objects.count("Shift") ? objects["Shift"] : &t.world().create("ShiftLook");
    // A second pass, because the shared Shift object is only settled once the buttons have been
    // created.
    for (auto& [n, c] : buttons) c->shift = shiftObject->ref();
  }

  void frames(int n) { t.frames(n, kDt); }
  void down(const std::string& name) {
    // A failed ASSERT leaves only this helper, not the calling test, and at() throws for a name
    // that was not created.
    ASSERT_TRUE(UiInput::of(*t.app).pointerDown(*objects.at(name)).done());
  }
  void up(const std::string& name) { ASSERT_TRUE(UiInput::of(*t.app).pointerUp(*objects.at(name)).done()); }

  test::TestApp t{registerAllTypes};
  Motorbike* bike = nullptr;
  // Raw pointers into the world owned by t. Indexing with a name not given to the constructor
  // inserts a null pointer, so tests may only read buttons they asked for.
  std::map<std::string, Controller_bike_orn*> buttons;
  std::map<std::string, GameObject*> objects;
  GameObject* shiftObject = nullptr;
};

TEST(BikeButtonsTest, APressRisesAndFallsAtTheSensitivityAndIsClamped) {
  // Left and Right are created although they are never pressed, since a button looks for objects
  // with those names and logs an error if they are absent.
  BikeButtons b({"Forward", "Left", "Right"});
  b.down("Forward");
  b.frames(4);
  EXPECT_NEAR(b.buttons["Forward"]->input, 0.5f, 1e-5);
  EXPECT_NEAR(b.bike->forwardThrottle, 0.5f, 1e-5);
  // Ten more frames would reach 0.5 + 10 * 0.125 = 1.75, so exactly 1 shows the clamp.
  b.frames(10);
  EXPECT_EQ(b.buttons["Forward"]->input, 1.0f);
  EXPECT_EQ(b.bike->forwardThrottle, 1.0f);
  b.up("Forward");
  // Falling from 1 at the same rate, three frames leave 1 - 0.375 = 0.625.
  b.frames(3);
  EXPECT_NEAR(b.bike->forwardThrottle, 0.625f, 1e-5);
  b.frames(10);
  EXPECT_EQ(b.buttons["Forward"]->input, 0.0f);
  EXPECT_EQ(b.bike->forwardThrottle, 0.0f) << "a released Forward writes 0";
}

TEST(BikeButtonsTest, SteeringFollowsTheHeldButtonKeepsItsLastValueAndReturnsBelowTheDeadZone) {
  BikeButtons b;
  b.down("Left");
  b.frames(4);  // 0.1 s
  EXPECT_NEAR(b.buttons["Left"]->input, 0.5f, 1e-5);
  EXPECT_NEAR(b.bike->steer, -0.5f, 1e-5);
  EXPECT_TRUE(b.buttons["Left"]->steer_bool);
  b.up("Left");
  struct Step {
    float input, steer;
    bool steerBool;
  };
  // Above 0.2 the steering follows, between 0.1 and 0.2 it keeps its last value, below 0.1 it is 0.
  const Step steps[] = {
      {0.375f, -0.375f, true}, {0.25f, -0.25f, true}, {0.125f, -0.25f, false}, {0, 0, false}};
  // The release starts from 0.5 and each pass runs one frame, so the rows depend on their order:
  // 0.25 has to come before 0.125 for -0.25 to be the value kept.
  for (const Step& s : steps) {
    b.frames(1);
    EXPECT_NEAR(b.buttons["Left"]->input, s.input, 1e-5);
    EXPECT_NEAR(b.bike->steer, s.steer, 1e-5) << "at input " << s.input;
    EXPECT_EQ(b.buttons["Left"]->steer_bool, s.steerBool) << "at input " << s.input;
  }
}

TEST(BikeButtonsTest, RightInsideItsDeadZoneWritesNothingAndHoldsTheSteeringOffZero) {
  BikeButtons b;
  auto* right = b.buttons["Right"];
  right->sensitivity = 0;  // its input stays where it is put
  right->input = 0.15f;
  b.bike->steer = 0.7f;
  b.frames(3);
  EXPECT_FALSE(right->steer_bool);
  EXPECT_EQ(b.bike->steer, 0.7f) << "neither Right nor the release (Right is not below 0.1) touches it";
  // Now both steering inputs are below 0.1, which is what the return to zero waits for; Left was
  // at 0 all along.
  right->input = 0.05f;
  b.frames(1);
  EXPECT_EQ(b.bike->steer, 0.0f);
  EXPECT_FALSE(b.buttons["Left"]->valL) << "cleared again once the steering is reset";
}

TEST(BikeButtonsTest, BackwardHoldsTheForwardThrottleAtZeroWhileItsInputIsAboveZero) {
  BikeButtons b({"Backward", "Left", "Right"});
  // There is no Forward button in this world, so only Backward can change the value put here.
  b.bike->forwardThrottle = 0.6f;
  b.down("Backward");
  b.frames(2);
  EXPECT_EQ(b.bike->forwardThrottle, 0.0f);
  EXPECT_NEAR(b.bike->reverseThrottle, -0.25f, 1e-5);
  b.up("Backward");
  // Set again because the held button had zeroed it. One frame after the release the input is
  // 0.125, still above zero, so it is zeroed once more.
  b.bike->forwardThrottle = 0.6f;
  b.frames(1);
  EXPECT_EQ(b.bike->forwardThrottle, 0.0f);
  EXPECT_NEAR(b.bike->reverseThrottle, -0.125f, 1e-5) << "the reverse fades with the input";
  b.bike->forwardThrottle = 0.6f;
  b.frames(1);
  EXPECT_EQ(b.bike->reverseThrottle, 0.0f);
  EXPECT_EQ(b.bike->forwardThrottle, 0.6f) << "released to 0, it lets the forward throttle be";
}

TEST(BikeButtonsTest, ShiftBoostsWhileHeldAndShowsOnlyAboveThirtyFiveWhileTheLevelPlays) {
  BikeButtons b({"Forward", "Left", "Right", "Shift"}, true);
  b.frames(1);
  EXPECT_TRUE(isCollapsed(*b.shiftObject)) << "standing still";
  b.bike->speedLimit = 36;
  b.down("Forward");
  // 60 frames are 1.5 s, of which Forward needs the first 8 to reach full throttle.
  b.frames(60);
  ASSERT_GT(b.bike->speed(), 35.5f);
  EXPECT_FALSE(isCollapsed(*b.shiftObject)) << "at 36";
  b.down("Shift");
  // Four frames bring Shift to 0.5, past the 0.3 at which it boosts.
  b.frames(4);
  EXPECT_TRUE(b.bike->boost);
  // Slowed to 30 with Shift still held: the boost stays on but the button is hidden.
  b.bike->speedLimit = 30;
  b.frames(5);
  ASSERT_NEAR(b.bike->speed(), 30, 0.5f);
  EXPECT_TRUE(b.bike->boost);
  EXPECT_TRUE(isCollapsed(*b.shiftObject));
  b.bike->speedLimit = 36;
  b.frames(30);
  EXPECT_FALSE(isCollapsed(*b.shiftObject));

  // A won, lost or paused level hides it whatever the speed.
  for (bool GameManager::*flag : {&GameManager::gamewin, &GameManager::gameover, &GameManager::pause}) {
    // The flags live in the shared GameManager, so each is cleared again before the next is tried;
    // seeing the button return shows that this flag alone hid it.
    GameManager::Instance().*flag = true;
    b.frames(1);
    EXPECT_TRUE(isCollapsed(*b.shiftObject));
    GameManager::Instance().*flag = false;
    b.frames(1);
    EXPECT_FALSE(isCollapsed(*b.shiftObject));
  }
  b.up("Shift");
  // Shift was held long enough to reach 1, so two frames down leave 0.75.
  b.frames(2);
  EXPECT_NEAR(b.buttons["Shift"]->input, 0.75f, 1e-5);
  EXPECT_TRUE(b.bike->boost) << "still above 0.3";
  // Four more frames take it to 0.25, below 0.3, and the boost ends.
  b.frames(4);
  EXPECT_FALSE(b.bike->boost);
}

TEST(BikeButtonsTest, AButtonWithoutItsBikeOrSteeringPartnersSaysSoOnceAndKeepsRunning) {
  BikeButtons b({"Forward"});
  b.frames(5);
  EXPECT_TRUE(b.t.logged(LogLevel::Error, "no active object named \"Left\""));
  EXPECT_TRUE(b.t.logged(LogLevel::Error, "no active object named \"Right\""));
  // An empty reference, as if the bike had never been assigned; the two lookup errors are already
  // in the log by now.
  b.buttons["Forward"]->PLAYER = {};
  b.frames(5);
  EXPECT_TRUE(b.t.logged(LogLevel::Error, "field \"PLAYER\" refers to no object"));
  std::size_t errors = 0;
  // The comparison adds 1 for an error and 0 for other levels. The three expected are Left, Right
  // and PLAYER.
  for (const LogLine& l : b.t.app->log().lines()) errors += l.level == LogLevel::Error;
  EXPECT_EQ(errors, 3u) << "each fault once, not every frame";
  b.down("Forward");
  b.frames(2);
  EXPECT_NEAR(b.buttons["Forward"]->input, 0.25f, 1e-5) << "the press itself still counts";
}

}  // namespace
}  // namespace mr
