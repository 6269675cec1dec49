// Cars on the raycast vehicle, their pedals and AI, the chase camera, and the motorbike body.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/vehicle.h"
#include "tests/platform/physics/physics_fixture.h"

namespace mr::test {
namespace {

// The box is 0.6 high around a centre 0.9 up, so its underside is 0.9 - 0.3 = 0.6 above the
// object's origin, which leaves room below it for the wheels.
GameObject& makeCar(PhysicsWorld& w, const std::string& name, Vec3 at) {
  GameObject& o = w.world().create(name);
  o.setLocalPosition(at);
  auto& box = o.addComponent<BoxCollider>();
  box.setSize({1.8f, 0.6f, 4});
  box.setCenter({0, 0.9f, 0});
  o.addComponent<RigidBody>().setMass(1000);
  o.addComponent<CarController>();
  return o;
}

// Degrees from +z, positive towards +x: atan2 takes x first, so a car facing +x gives atan2(1, 0)
// = 90. The result lies between -180 and 180 and flips sign when a car turns past straight back.
float heading(const GameObject& o) {
  const Vec3 f = o.forward();
  return std::atan2(f.x, f.z) * kRadToDeg;
}

TEST(Vehicles, ThrottleDrivesTheCarAndTheSpeedIsReadInKmh) {
  PhysicsWorld w;
  w.ground(400);
  GameObject& o = makeCar(w, "Car", {0, 1, 0});
  CarController& car = *o.getComponent<CarController>();
  w.frames(50);  // settle on the suspension
  EXPECT_EQ(car.wheelsOnGround(), 4);
  EXPECT_LT(car.speed(), 1.0f);
  car.throttle = 1;
  w.frames(250);
  EXPECT_GT(car.speed(), 20.0f);
  EXPECT_GT(o.position().z, 10.0f) << "it drives along its forward axis";
  EXPECT_NEAR(o.position().x, 0.0f, 0.2f);
  // speed() is the length of the whole velocity in km/h, so 10 m/s reads as 36; it has no sign.
  EXPECT_NEAR(car.speed(), length(o.getComponent<RigidBody>()->velocity()) * 3.6f, 1e-3f);
  EXPECT_NEAR(car.forwardSpeed(), car.speed(), 1.0f);
  car.throttle = 0;
  car.brake = 1;
  w.frames(100);
  EXPECT_LT(car.speed(), 5.0f) << "the brake stops it";
  w.frames(100);
  // The same pedal stays down past the stop. Only the signed forwardSpeed() can show the
  // reversing, since speed() cannot go below zero.
  EXPECT_LT(car.forwardSpeed(), -3.0f) << "held on, it reverses";
}

TEST(Vehicles, MaximumSpeedHoldsTheCarBack) {
  PhysicsWorld w;
  w.ground(400);
  GameObject& o = makeCar(w, "Car", {0, 1, 0});
  CarController& car = *o.getComponent<CarController>();
  car.maxSpeed = 25;
  car.throttle = 1;
  // A frame is 0.02 s, so this is 20 s. Even at the upper bound of 28 km/h, about 7.8 m/s, the car
  // covers some 156 m and stays on the ground, which reaches 200 m from the origin.
  w.frames(1000);
  EXPECT_GT(car.speed(), 20.0f);
  EXPECT_LT(car.speed(), 28.0f);
}

TEST(Vehicles, SteeringTurnsTheWayItSays) {
  struct Case {
    float steer;
    float side;  // sign of the x it ends up at
  };
  for (Case c : {Case{1, 1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.steer);
    PhysicsWorld w;
    w.ground(400);
    GameObject& o = makeCar(w, "Car", {0, 1, 0});
    CarController& car = *o.getComponent<CarController>();
    car.throttle = 0.6f;
    car.steer = c.steer;
    w.frames(100);
    // Multiplying by side folds both directions into one check: ending at x = -0.5 when steering
    // left gives -0.5 * -1 = 0.5, above 0.2.
    EXPECT_GT(o.position().x * c.side, 0.2f);
    EXPECT_GT(heading(o) * c.side, 5.0f);
  }
}

TEST(Vehicles, ThePlayersCarReadsThePedalsAndAnAiCarDoesNot) {
  PhysicsWorld w;
  w.ground(400);
  GameObject& gas = w.world().create("Gas");
  auto& pedal = gas.addComponent<PedalButton>();
  GameObject& mine = makeCar(w, "Mine", {0, 1, 0});
  GameObject& theirs = makeCar(w, "Theirs", {10, 1, 0});
  // Both cars name the same pedal, so theirs stays put because it is not the player's car and not
  // because it lacks an input.
  mine.getComponent<CarController>()->gasPedal = gas.ref();
  theirs.getComponent<CarController>()->gasPedal = gas.ref();
  theirs.addComponent<AiDriver>();  // no waypoints: it holds still
  EXPECT_EQ(CarController::player(w.world()), mine.getComponent<CarController>());
  pedal.pressed = true;
  // Ten frames of 0.02 s are 0.2 s, and 0.2 * 3 = 0.6.
  w.frames(10);
  EXPECT_NEAR(pedal.input, 0.6f, 0.01f) << "the pedal rises at 3 per second";
  w.frames(200);
  EXPECT_GT(mine.getComponent<CarController>()->speed(), 10.0f);
  EXPECT_NEAR(theirs.position().z, 0.0f, 0.2f);
  pedal.pressed = false;
  w.frames(20);
  EXPECT_EQ(pedal.input, 0.0f);
  // Marking the other as the player's hands the pedals over.
  theirs.getComponent<CarController>()->isPlayer = true;
  EXPECT_EQ(CarController::player(w.world()), theirs.getComponent<CarController>());
}

TEST(Vehicles, SteeringWheelModeChoosesTheWheelOrTheButtons) {
  for (bool wheelMode : {true, false}) {
    SCOPED_TRACE(wheelMode ? "wheel" : "buttons");
    PhysicsWorld w;
    w.ground(400);
    GameObject& wheel = w.world().create("Wheel");
    // Wheel and button pull opposite ways, so a wrong source shows at once: the button in wheel
    // mode would give -1, and both added would give 0.8 - 1 = -0.2.
    wheel.addComponent<SteeringWheel>().Steer(0.8f);
    GameObject& leftButton = w.world().create("Left");
    auto& left = leftButton.addComponent<PedalButton>();
    left.pressed = true;
    CarController& car = *makeCar(w, "Car", {0, 1, 0}).getComponent<CarController>();
    car.steeringWheelControl = wheel.ref();
    car.steerLeftButton = leftButton.ref();
    car.steeringWheel = wheelMode;
    // Thirty frames are 0.6 s, in which a pedal rising at 3 per second would gain 1.8. The button
    // has therefore reached its full 1, and the steer is exactly -1.
    w.frames(30);
    EXPECT_FLOAT_EQ(car.appliedSteer(), wheelMode ? 0.8f : -1.0f);
  }
}

TEST(Vehicles, TheAiDriverFollowsItsWaypointsAndCanBeSwitchedOff) {
  PhysicsWorld w;
  w.ground(400);
  GameObject& o = makeCar(w, "Bot", {0, 1, 0});
  auto& ai = o.addComponent<AiDriver>();
  ai.loop = false;
  ai.targetSpeed = 30;
  GameObject& a = w.world().create("A");
  a.setLocalPosition({0, 0, 30});
  GameObject& b = w.world().create("B");
  b.setLocalPosition({25, 0, 45});
  ai.waypoints = {a.ref(), b.ref()};
  CarController& car = *o.getComponent<CarController>();
  int reachedFirst = -1;
  for (int i = 0; i < 1500 && !ai.finished(); ++i) {
    w.frames(1);
    if (ai.index == 1 && reachedFirst < 0) reachedFirst = i;
  }
  EXPECT_GT(reachedFirst, 0);
  ASSERT_TRUE(ai.finished());
  Vec3 gap = o.position() - b.position();
  gap.y = 0;
  // The half metre allows for rolling on after the arrival is noticed: at 30 km/h, or 8.3 m/s, one
  // frame moves the car about 0.17 m.
  EXPECT_LT(length(gap), ai.reachRadius + 0.5f);
  w.frames(200);
  EXPECT_LT(car.speed(), 2.0f) << "at the end of the route it stops";
  // Switched off, it lets go of the car.
  ai.loop = true;
  ai.index = 0;
  w.frames(20);
  EXPECT_GT(car.throttle, 0.0f);
  // No frame runs between this call and the checks, so the driver must release the throttle and
  // the steering as it is switched off, not at a next update.
  ai.setEnabled(false);
  EXPECT_EQ(car.throttle, 0.0f);
  EXPECT_EQ(car.steer, 0.0f);
}

TEST(Vehicles, TheChaseCameraFollowsUntilItsVehicleIsCleared) {
  PhysicsWorld w;
  GameObject& car = w.world().create("Car");
  car.setLocalPosition({5, 0, 5});
  car.setLocalEulerAngles({0, 90, 0});  // facing +x
  GameObject& camObj = w.world().create("ChaseCam");
  auto& cam = camObj.addComponent<ChaseCamera>();
  cam.target = car.ref();
  cam.damping = 0;
  w.frames(1);
  EXPECT_NEAR(camObj.position().x, 5 - cam.distance, 1e-3f);
  EXPECT_NEAR(camObj.position().y, cam.height, 1e-3f);
  EXPECT_NEAR(camObj.position().z, 5, 1e-3f);
  EXPECT_NEAR(camObj.forward().x, 0.99f, 0.05f) << "looking at the car";
  // A configuration enabled later sets its values on the camera.
  GameObject& man = w.world().create("man");
  auto& config = man.addComponent<ChaseCameraConfig>();
  // Switched off while its height is set, because enabling is what hands the value to the camera.
  // It names no camera, yet it reaches the one in the scene.
  config.setEnabled(false);
  config.height = 7;
  config.setEnabled(true);
  EXPECT_EQ(cam.height, 7.0f);
  cam.target = {};
  const Vec3 at = camObj.position();
  car.setPosition({50, 0, 50});
  w.frames(5);
  EXPECT_EQ(camObj.position(), at);
}

// With damping it catches up with a vehicle that drives on, and frames at once a new one or one put
// back far away (a reset).
TEST(Vehicles, TheChaseCameraCatchesUpWithADrivingVehicleAndJumpsToAReset) {
  PhysicsWorld w;
  GameObject& car = w.world().create("Car");
  GameObject& other = w.world().create("Other");
  other.setLocalPosition({-40, 0, 0});
  GameObject& camObj = w.world().create("ChaseCam");
  camObj.setLocalPosition({100, 30, 100});
  auto& cam = camObj.addComponent<ChaseCamera>();
  cam.target = car.ref();
  // The offset runs along the world's axes and not the vehicle's own, so it holds only for
  // vehicles that face +z, as both do here.
  const auto behind = [&](const GameObject& o) { return o.position() + Vec3{0, cam.height, -cam.distance}; };
  w.frames(1);
  EXPECT_LT(length(camObj.position() - behind(car)), 1e-3f) << "the first frame frames the car";
  car.setPosition({0, 0, 2});  // driven on
  w.frames(1);
  EXPECT_GT(length(camObj.position() - behind(car)), 1.0f) << "catching up";
  w.frames(120);
  EXPECT_LT(length(camObj.position() - behind(car)), 0.05f) << "caught up";
  // A jump of 198 m in one frame is framed at once, while the 2 m step above was damped.
  car.setPosition({0, 0, 200});  // reset far back along the road
  w.frames(1);
  EXPECT_LT(length(camObj.position() - behind(car)), 1e-3f);
  cam.target = other.ref();
  w.frames(1);
  EXPECT_LT(length(camObj.position() - behind(other)), 1e-3f) << "a new vehicle is framed at once";
}

// Courses switched on at the scene's start and off again by the level that is played: each
// course's camera settings last while it is on, whatever order they go off in.
TEST(Vehicles, ACourseSwitchedOffGivesTheChaseCameraBackWhatItHad) {
  struct Case {
    const char* name;
    std::vector<int> offOrder;  // courses 0, 1, 2 switched off in this order
  };
  for (const Case& c :
       {Case{"last first", {2, 1, 0}}, Case{"first first", {0, 1, 2}}, Case{"middle first", {1, 0, 2}}}) {
    PhysicsWorld w;
    GameObject& player = w.world().create("Player");
    GameObject& camObj = w.world().create("ChaseCam");
    auto& cam = camObj.addComponent<ChaseCamera>();
    cam.target = player.ref();
    cam.height = 2;
    std::vector<GameObject*> courses, vehicles;
    for (int i = 0; i < 3; ++i) {
      vehicles.push_back(&w.world().create("Vehicle" + std::to_string(i)));
      courses.push_back(&w.world().create("Course" + std::to_string(i)));
      auto& config = courses.back()->addComponent<ChaseCameraConfig>();
      // Off until its values are set, so that enabling hands over target and height together. The
      // heights 10, 11 and 12 tell which course the camera is following.
      config.setEnabled(false);
      config.camera = camObj.ref();
      config.target = vehicles.back()->ref();
      config.height = 10.0f + static_cast<float>(i);
      config.setEnabled(true);
    }
    EXPECT_EQ(cam.target.get(), vehicles[2]) << c.name;
    EXPECT_EQ(cam.height, 12.0f) << c.name;
    for (std::size_t k = 0; k < c.offOrder.size(); ++k) {
      courses[static_cast<std::size_t>(c.offOrder[k])]->setActive(false);
      // The camera follows the latest course still on, or the player once none is.
      int latestOn = -1;
      // Counting upwards keeps the highest index still on. For the order 1, 0, 2 the expected
      // heights are 12, 12 and then the player's 2; for 2, 1, 0 they are 11, 10 and 2.
      for (int i = 0; i < 3; ++i)
        if (courses[static_cast<std::size_t>(i)]->activeSelf()) latestOn = i;
      GameObject* expected = latestOn < 0 ? &player : vehicles[static_cast<std::size_t>(latestOn)];
      EXPECT_EQ(cam.target.get(), expected) << c.name << " after " << k + 1;
      EXPECT_EQ(cam.height, latestOn < 0 ? 2.0f : 10.0f + static_cast<float>(latestOn)) << c.name;
    }
  }
}

// The box is 1 high around a centre 0.5 up, so its underside lies at the object's origin and a
// start height of 0.05 leaves almost no drop.
GameObject& makeBike(PhysicsWorld& w, Vec3 at) {
  GameObject& o = w.world().create("Bike");
  o.setLocalPosition(at);
  auto& box = o.addComponent<BoxCollider>();
  box.setSize({0.5f, 1, 1.8f});
  box.setCenter({0, 0.5f, 0});
  o.addComponent<RigidBody>().setMass(150);
  o.addComponent<Motorbike>();
  return o;
}

TEST(Motorbikes, ThrottleLimitReverseAndBoost) {
  struct Case {
    const char* name;
    float forward, reverse;
    bool boost;
    float lo, hi;  // forward speed after 10 s, km/h
  };
  // The ranges bracket top speeds of about 50 forward, 75 with boost and 15 in reverse, where both
  // throttle and speed are negative. The coast row shows that a bike without throttle stays put.
  for (Case c : {Case{"forward", 1, 0, false, 48, 50.5f}, Case{"boost", 1, 0, true, 70, 75.5f},
                 Case{"reverse", 0, -1, false, -15.5f, -13}, Case{"coast", 0, 0, false, -0.5f, 0.5f}}) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    w.ground(400);
    GameObject& o = makeBike(w, {0, 0.05f, 0});
    Motorbike& bike = *o.getComponent<Motorbike>();
    bike.forwardThrottle = c.forward;
    bike.reverseThrottle = c.reverse;
    bike.boost = c.boost;
    w.frames(500);
    EXPECT_GE(bike.forwardSpeed(), c.lo);
    EXPECT_LE(bike.forwardSpeed(), c.hi);
    EXPECT_NEAR(bike.speed(), std::abs(bike.forwardSpeed()), 0.5f);
  }
}

// Rides the bike round the corners of a square.
class SquareRider : public Component {
 public:
  std::vector<Vec3> corners;
  int next = 0;
  int reached = 0;
  void update() override {
    Motorbike& bike = *object().getComponent<Motorbike>();
    Vec3 to = corners[static_cast<std::size_t>(next)] - object().position();
    to.y = 0;
    // Within 4 m counts as reached, since a moving bike would seldom hit the exact point. Steer
    // and throttle keep their last values for this frame, and the next update aims at the new
    // corner.
    if (length(to) < 4) {
      next = (next + 1) % static_cast<int>(corners.size());
      ++reached;
      return;
    }
    const Vec3 local = object().inverseTransformDirection(to);
    const float angle = std::atan2(local.x, local.z) * kRadToDeg;
    // Full lock from 30 degrees on and in proportion below that: 15 degrees to the right gives
    // 0.5, and 90 just after a corner gives 1.
    bike.steer = std::clamp(angle / 30.0f, -1.0f, 1.0f);
    bike.forwardThrottle = std::abs(angle) > 45 ? 0.3f : 0.9f;
  }
};

TEST(Motorbikes, ABikeRidesRoundASquareForAMinuteWithoutFalling) {
  PhysicsWorld w;
  w.ground(400);
  GameObject& o = makeBike(w, {0, 0.05f, 0});
  auto& rider = o.addComponent<SquareRider>();
  rider.corners = {{0, 0, 30}, {30, 0, 30}, {30, 0, 0}, {0, 0, 0}};
  float lowestUp = 1, lowest = 1e9f, highest = -1e9f;
  // These 1800 steps of 1/30 s make up the minute; the step is coarser than the 0.02 s of
  // w.frames().
  const int frames = 60 * 30;
  for (int i = 0; i < frames; ++i) {
    w.t.frames(1, 1.0 / 30.0);
    lowestUp = std::min(lowestUp, o.up().y);
    lowest = std::min(lowest, o.position().y);
    highest = std::max(highest, o.position().y);
  }
  // up().y is the cosine of the lean, so 0.99 allows about 8 degrees.
  EXPECT_GT(lowestUp, 0.99f) << "it stays upright";
  EXPECT_GT(lowest, -0.1f);
  EXPECT_LT(highest, 0.5f);
  EXPECT_GE(rider.reached, 12) << "three laps at least";
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

// A car whose scene values cannot work is one clear error naming it, and it stays where it is.
TEST(Vehicles, ACarThatCannotDriveIsOneErrorNamingIt) {
  struct Case {
    const char* name;
    bool collider;
    float mass;
    float axleHeight;  // NaN: placed from the body
    const char* error;
  };
  const float fromBody = std::nanf("");
  // Each row breaks one thing and leaves the rest fit to drive, so the error can only come from
  // that. In the third the box is 1.4 high around the origin, so its top is at 0.7, well below an
  // axle height of 2.
  const Case cases[] = {
      {"NoCollider", false, 1000, fromBody, "CarController on \"NoCollider\": it has no solid collider"},
      {"NoMass", true, 0, fromBody, "CarController on \"NoMass\": its RigidBody has no mass"},
      {"HighWheels", true, 1000, 2.0f, "CarController on \"HighWheels\": its wheels are above the body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    w.ground(100);
    GameObject& o = w.world().create(c.name);
    o.setLocalPosition({0, 2, 0});
    if (c.collider) o.addComponent<BoxCollider>().setSize({2, 1.4f, 4.4f});
    o.addComponent<RigidBody>().setMass(c.mass);
    CarController& car = o.addComponent<CarController>();
    // Tested with isnan because NaN compares unequal even to itself; zero could not mark an unset
    // height, as it is a possible one.
    if (!std::isnan(c.axleHeight)) car.setAxleHeight(c.axleHeight);
    car.throttle = 1;
    w.frames(100);
    std::size_t errors = 0;
    for (const LogLine& l : w.app().log().lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 1u);
    EXPECT_TRUE(w.t.logged(LogLevel::Error, c.error));
    EXPECT_TRUE(w.t.logged(LogLevel::Error, "; it cannot drive"));
    EXPECT_NEAR(o.position().z, 0, 0.01f) << "it does not drive";
  }
}

TEST(Vehicles, WheelsComeFromTheChassisBoxUnlessTheSceneSetsThem) {
  PhysicsWorld w;
  w.ground(100);
  GameObject& o = w.world().create("Car");
  o.setLocalPosition({0, 2, 0});
  auto& box = o.addComponent<BoxCollider>();
  box.setSize({2, 1.4f, 4.4f});
  box.setCenter({0, 0.2f, 0});
  o.addComponent<RigidBody>().setMass(1200);
  CarController& car = o.addComponent<CarController>();
  car.setFrontAxle(1.5f);  // the scene set this one only
  w.frames(1);
  EXPECT_NEAR(car.halfTrack(), 1 - car.wheelRadius * 0.3f, 1e-4f) << "the box's side, less half a tyre";
  EXPECT_FLOAT_EQ(car.frontAxle(), 1.5f);
  EXPECT_NEAR(car.rearAxle(), -(2.2f - car.wheelRadius), 1e-4f) << "a wheel radius inside the box's end";
  // Each of the four springs carries a quarter of the weight. The mass does not appear, so the
  // stiffness is per unit of the car's mass; a value of 50 would give 9.81 / 200 = 0.049.
  const float sag = 9.81f / (4 * car.suspensionStiffness);
  // The box's underside is at 0.2 - 0.7 = -0.5. An axle mounted the loaded spring length above it
  // lets the wheel hang down by that same length, so the wheel's centre ends level with the
  // underside and the body settles at 0.5 + wheelRadius.
  EXPECT_NEAR(car.axleHeight(), -0.5f + car.suspensionRest - sag, 1e-3f);
  w.frames(100);
  EXPECT_EQ(car.wheelsOnGround(), 4);
  EXPECT_NEAR(o.position().y, 0.5f + car.wheelRadius, 0.02f) << "the box's bottom a wheel radius up";
}

}  // namespace
}  // namespace mr::test
