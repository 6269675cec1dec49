// The ice-cream tricycle's hold buttons and the farmer's wave; a bicycle's crank, pedal plates and
// wheels.
#include <gtest/gtest.h>

#include <cmath>

#include "app/registration.h"
#include "platform/anim/animation.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "scenery/tween_loops.h"
#include "tests/support/test_app.h"
#include "vehicles/rider_controls.h"

namespace mr {
namespace {

// The scale is one at both keys, so playing the clip changes nothing on the object; looping keeps
// it playing beyond its single second.
AnimationClip clip(const char* name) {
  AnimationClip c;
  c.name = name;
  c.wrap = WrapMode::Loop;
  c.tracks.push_back({"", TrackProperty::Scale, {{0, Vec3::one()}, {1, Vec3::one()}}});
  return c;
}

// The wheels are created before the first frame and the starting pose is read after it, so the
// controls have started by the time a test measures against that pose. The pointers own nothing:
// the objects belong to the world inside `t`.
struct Tricycle {
  Tricycle() {
    cycle = &t.world().create("ice cram cycle");
    // Turned by 30 degrees so that moving along its own forward axis differs from moving along the
    // world's z.
    cycle->setLocalEulerAngles({0, 30, 0});
    auto& anim = cycle->addComponent<Animation>();
    // With automatic play off, a clip found playing was started by the controls.
    anim.playAutomatically = false;
    anim.clips.push_back(clip("Ice cream Cycle"));
    animation = &anim;
    controls = &cycle->addComponent<CapsuleManController1>();
    wheelA = &t.world().create("Plane033", cycle);
    wheelB = &t.world().create("Plane034", cycle);
    t.frames(1);
    start = cycle->position();
    startYaw = cycle->eulerAngles().y;
    wheelStart = wheelA->localRotation();
  }
  float turned() const { return deltaAngle(startYaw, cycle->eulerAngles().y); }
  // An unsigned angle that cannot exceed 180, so the tests keep the wheels' turn below that;
  // `turned` is signed and tells left from right.
  float wheelTurned() const { return angleBetween(wheelStart, wheelA->localRotation()); }

  test::TestApp t{registerAllTypes};
  GameObject* cycle = nullptr;
  GameObject* wheelA = nullptr;
  GameObject* wheelB = nullptr;
  Animation* animation = nullptr;
  CapsuleManController1* controls = nullptr;
  Vec3 start;
  float startYaw = 0;
  Quat wheelStart;
};

TEST(TricycleTest, StartFetchesItsOwnParts) {
  Tricycle c;
  EXPECT_EQ(c.controls->myTransform, c.cycle->ref());
  EXPECT_EQ(c.controls->m_Animation.get(), c.animation);
  EXPECT_FALSE(c.controls->myRigidbody) << "it has no body";
}

TEST(TricycleTest, ForwardAloneMovesTwoUnitsASecondAlongItsOwnForwardWithoutTurningTheWheels) {
  Tricycle c;
  c.controls->movedown();
  // Thirty frames of 1/30 s make one second, so 2 units a second gives a length of 2, of which 2 *
  // sin(30), or 1, lies along x.
  c.t.frames(30, 1.0 / 30);
  const Vec3 moved = c.cycle->position() - c.start;
  EXPECT_NEAR(length(moved), 2.0f, 1e-3);
  EXPECT_NEAR(moved.x, 2 * std::sin(30 * kDegToRad), 1e-3) << "along its own forward axis";
  EXPECT_NEAR(c.turned(), 0, 1e-4);
  EXPECT_NEAR(c.wheelTurned(), 0, 1e-4);
  EXPECT_EQ(c.controls->speed, 10.0f);
  EXPECT_EQ(c.controls->speed1, 2.0f);
  EXPECT_FALSE(c.animation->isPlaying());
  c.controls->moveup();
  c.t.frames(10, 1.0 / 30);
  EXPECT_NEAR(length(c.cycle->position() - c.start), 2.0f, 1e-3) << "released, it stands";
}

// The step is 0.8 degrees a frame: 30 frames turn the cycle by 24 degrees and 60 frames by 48,
// both in one second. The wheels go by elapsed time instead and reach 150 at either rate.
TEST(TricycleTest, TurnsAFixedStepPerFrameSoTheFrameRateSetsTheTurnRate) {
  struct Case {
    int fps;
    float degreesPerSecond;
  };
  for (Case k : {Case{30, 24}, Case{60, 48}}) {
    SCOPED_TRACE(k.fps);
    Tricycle c;
    c.controls->rightdown();
    c.t.frames(k.fps, 1.0 / k.fps);
    EXPECT_NEAR(c.turned(), k.degreesPerSecond, 1e-2);
    EXPECT_NEAR(c.wheelTurned(), 150, 0.05) << "the wheels spin 150 degrees a second either way";
    EXPECT_TRUE(c.animation->isPlaying("Ice cream Cycle"));
    EXPECT_EQ(c.controls->speed, 150.0f);
    EXPECT_NEAR(c.controls->speed1, 0.8f, 1e-6);
  }
  Tricycle left;
  left.controls->leftdown();
  left.t.frames(30, 1.0 / 30);
  EXPECT_NEAR(left.turned(), -24, 1e-2);
  EXPECT_FALSE(left.animation->isPlaying()) << "a left turn plays no clip";
}

TEST(TricycleTest, BothTurnsTogetherCancelButSpinTheWheelsTwiceAsFast) {
  Tricycle c;
  c.controls->leftdown();
  c.controls->rightdown();
  // Kept short because a full second at 300 degrees would also read as 60, the shorter way round.
  c.t.frames(12, 1.0 / 60);  // 0.2 s
  EXPECT_NEAR(c.turned(), 0, 1e-3);
  EXPECT_NEAR(c.wheelTurned(), 60, 0.05) << "300 degrees a second";
  EXPECT_NEAR(angleBetween(c.wheelStart, c.wheelB->localRotation()), 60, 0.05);
  EXPECT_TRUE(c.animation->isPlaying("Ice cream Cycle"));
  c.controls->leftup();
  c.controls->rightup();
  // Taken after both buttons are released, to show that the wheels stop at once and do not spin
  // down.
  const Quat held = c.wheelA->localRotation();
  c.t.frames(5, 1.0 / 60);
  EXPECT_NEAR(angleBetween(held, c.wheelA->localRotation()), 0, 1e-4);
  c.controls->stop();
  EXPECT_TRUE(c.controls->stop1);
}

TEST(TricycleTest, TheFarmerWavesFiveSecondsAfterTheTimerStarts) {
  Tricycle c;
  GameObject& farmer = c.t.world().create("Farmer Animation");
  auto& anim = farmer.addComponent<Animation>();
  anim.playAutomatically = false;
  anim.clips.push_back(clip("Take 001"));
  ASSERT_TRUE(c.controls->call("DialogTimer"));
  // The checks fall at 4.9 s and 5.1 s, either side of the five seconds, so rounding in the summed
  // frame times cannot decide the result. The 81 frames further down pass the 8 s wait in the same
  // way.
  c.t.frames(49, 0.1);
  EXPECT_FALSE(anim.isPlaying());
  c.t.frames(2, 0.1);
  EXPECT_TRUE(anim.isPlaying("Take 001"));
  EXPECT_EQ(c.t.world().runningSequenceCount(), 1u) << "then it waits 8 s more";
  c.t.frames(81, 0.1);
  EXPECT_EQ(c.t.world().runningSequenceCount(), 0u);
}

// The rig has neither the cycle nor the wheels the controls look up by name. Ten frames with two
// buttons held must still log just three errors, one for each name, and not one a frame.
TEST(TricycleTest, MissingWheelsOrCycleAreReportedOnce) {
  test::TestApp t{registerAllTypes};
  GameObject& rig = t.world().create("Rig");
  auto& controls = rig.addComponent<CapsuleManController1>();
  controls.movedown();
  controls.rightdown();
  t.frames(10);
  std::size_t errors = 0;
  for (const LogLine& l : t.app->log().lines()) errors += l.level == LogLevel::Error;
  EXPECT_EQ(errors, 3u);
  EXPECT_TRUE(t.logged(LogLevel::Error, "no active object named \"ice cram cycle\""));
  EXPECT_TRUE(t.logged(LogLevel::Error, "no active object named \"Plane033\""));
  EXPECT_TRUE(t.logged(LogLevel::Error, "no active object named \"Plane034\""));
  // Ten frames at 0.8 degrees each; the frame length does not matter.
  EXPECT_NEAR(rig.eulerAngles().y, 8, 1e-3) << "its own turn still happens";
}

TEST(BicycleTest, TheCrankGetsALoopRotateXFedWithTheBikesSpeed) {
  test::TestApp t{registerAllTypes};
  GameObject& ground = t.world().create("Ground");
  ground.setLocalPosition({0, -0.5f, 0});
  ground.addComponent<BoxCollider>().setSize({500, 1, 500});
  GameObject& bicycle = t.world().create("Bicycle");
  bicycle.setLocalPosition({0, 0.05f, 0});
  auto& box = bicycle.addComponent<BoxCollider>();
  box.setSize({0.5f, 1, 1.8f});
  // Half the box's height, which puts its bottom at the bicycle's origin, 0.05 above the ground's
  // top at 0.
  box.setCenter({0, 0.5f, 0});
  bicycle.addComponent<RigidBody>().setMass(80);
  auto& bike = bicycle.addComponent<Motorbike>();
  GameObject& crank = t.world().create("Crank", &bicycle);
  bicycle.addComponent<bicycle_p_control>().pedal = crank.ref();
  // The crank is created without a LoopRotate_X; this frame is what gives it one.
  t.frames(1, 0.02);
  auto* loop = crank.getComponent<LoopRotate_X>();
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->speed, 0.0f);
  bike.forwardThrottle = 1;
  t.frames(50, 0.02);
  EXPECT_GT(bike.speed(), 20.0f);
  // Compared exactly: the loop takes the bike's speed unscaled, and a value left from an earlier
  // frame would differ while the bike gathers speed.
  EXPECT_EQ(loop->speed, bike.speed());
}

TEST(BicycleTest, PedalPlatesAreSetLevelEveryFifthFrame) {
  test::TestApp t{registerAllTypes};
  GameObject& frame = t.world().create("Frame");
  // The parent's yaw tells world from local: the rotation expected below has no trace of these 40
  // degrees, so the plate is set in world space.
  frame.setLocalEulerAngles({0, 40, 0});
  GameObject& plate = t.world().create("Plate", &frame);
  plate.addComponent<pedal_straight>();
  const Quat turned = Quat::euler({20, 10, 5});
  plate.setLocalRotation(turned);
  t.frames(4);
  EXPECT_EQ(plate.localRotation(), turned);
  t.frames(1);
  // A quaternion's x and y lie between -1 and 1, so taken as degrees they barely tilt the plate
  // and the fixed z angle does nearly all the turning.
  EXPECT_NEAR(angleBetween(plate.rotation(), Quat::euler({turned.x, turned.y, -178.826f})), 0, 1e-3)
      << "the world rotation from the quaternion's x and y taken as degrees";
  EXPECT_EQ(plate.getComponent<pedal_straight>()->i, 5);
}

TEST(BicycleTest, AWheelTurnsAboutItsOwnXAxisAt180DegreesASecond) {
  test::TestApp t{registerAllTypes};
  GameObject& bike = t.world().create("Bike");
  bike.setLocalEulerAngles({0, 90, 0});
  GameObject& wheel = t.world().create("Wheel", &bike);
  wheel.addComponent<TyreRotation>();
  t.frames(1);
  const Quat before = wheel.localRotation();
  // Sixteen frames of 1/32 s make half a second, so 90 degrees.
  t.frames(16, 1.0 / 32);
  // The inverse on the left expresses the turn in the wheel's own axes. For 90 degrees about x,
  // the quaternion's x is the sine of half the angle, about 0.707; its sign is dropped, so the
  // direction is left open.
  const Quat step = before.inverse() * wheel.localRotation();
  EXPECT_NEAR(angleBetween(before, wheel.localRotation()), 90, 1e-2);
  EXPECT_NEAR(std::abs(step.x), std::sin(45 * kDegToRad), 1e-4) << "about its own x axis";
}

}  // namespace
}  // namespace mr
