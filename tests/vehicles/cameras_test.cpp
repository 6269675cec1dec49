// The circling camera and the two-camera switch.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/camera.h"
#include "tests/support/test_app.h"
#include "vehicles/cameras.h"
#include "vehicles/vehicles_types.h"

namespace mr {
namespace {

// Each test gets a fresh app that knows only the vehicle types, puts a camera component on an
// object, runs frames and checks the outcome. The circling camera is judged by how its position
// and direction change from frame to frame, the switch by which camera objects are active. Faults
// are read from the app's log, which also shows whether a message repeats.
struct CamerasTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { registerVehiclesTypes(r); }};
};

TEST_F(CamerasTest, CirclingCameraSlidesTheStepOfItsFirstFrameAndLooksAtTheTarget) {
  GameObject& target = t.world().create("Target");
  target.setPosition({0, 0, 10});
  GameObject& cam = t.world().create("Cam");
  auto& c = cam.addComponent<camermovementt>();
  c.target = target.ref();
  // The first frame fixes the step at 2.5 * 0.05 = 0.125; the 0.1 s frame below would give 0.25 if
  // it were worked out again.
  t.app->frame(0.05);
  EXPECT_FLOAT_EQ(c.speed, 0.125f);
  Vec3 before = cam.position();
  for (double dt : {0.02, 0.02, 0.1, 0.02}) {
    // Read before the frame, because the camera turns back to the target during it and its right
    // axis changes.
    const Vec3 right = cam.right();
    const float r = distance(cam.position(), target.position());
    t.app->frame(dt);
    EXPECT_FLOAT_EQ(c.speed, 0.125f);
    const Vec3 step = cam.position() - before;
    EXPECT_NEAR(length(step), 0.125f, 1e-5f);
    EXPECT_NEAR(dot(normalized(step), right), 1, 1e-5f);  // along its own right axis
    // Tangent to the circle: the distance grows from r to sqrt(r^2 + step^2).
    EXPECT_NEAR(distance(cam.position(), target.position()), std::sqrt(r * r + 0.125f * 0.125f), 1e-4f);
    EXPECT_NEAR(dot(cam.forward(), normalized(target.position() - cam.position())), 1, 1e-5f);
    before = cam.position();
  }
}

TEST_F(CamerasTest, CirclingCameraWithoutTargetOnlySlidesAndSaysSoOnce) {
  GameObject& cam = t.world().create("Cam");
  cam.addComponent<camermovementt>();
  t.frames(3, 0.04);
  // The step is 2.5 * 0.04 = 0.1, and with nothing to look at the camera never turns, so three
  // slides add up along x.
  EXPECT_NEAR(cam.position().x, 3 * 0.1f, 1e-5f);
  std::size_t n = 0;
  for (const LogLine& l : t.app->log().lines())
    n += l.text.find("camermovementt on \"Cam\"") != std::string::npos;
  EXPECT_EQ(n, 1u);
}

TEST_F(CamerasTest, EachPressShowsTheOtherCameraStartingWithCam) {
  GameObject& a = t.world().create("CamA");
  a.addComponent<Camera>();
  GameObject& b = t.world().create("CamB");
  b.addComponent<Camera>();
  GameObject& button = t.world().create("Switch");
  auto& s = button.addComponent<cameractive>();
  s.cam = a.ref();
  s.cam1 = b.ref();
  s.check = true;  // cleared when it starts
  t.app->frame(1.0 / 30);
  EXPECT_FALSE(s.check);
  const bool expectedA[] = {true, false, true};
  for (bool aOn : expectedA) {
    // Called by name through the component, so the registration of the method is tested along with
    // its effect.
    ASSERT_TRUE(button.getComponent("cameractive")->call("camer"));
    EXPECT_EQ(a.activeSelf(), aOn);
    EXPECT_EQ(b.activeSelf(), !aOn);
    EXPECT_EQ(s.check, aOn);
  }
  t.app->frame(1.0 / 30);
  EXPECT_EQ(camerasOn(t.world()).size(), 1u);
}

TEST_F(CamerasTest, SwitchWithAMissingCameraChangesNothing) {
  GameObject& a = t.world().create("CamA");
  auto& s = t.world().create("Switch").addComponent<cameractive>();
  // cam1 stays unset; the press must then leave even the valid camera alone.
  s.cam = a.ref();
  t.app->frame(1.0 / 30);
  s.camer();
  EXPECT_TRUE(a.activeSelf());
  EXPECT_FALSE(s.check);
  EXPECT_TRUE(t.logged(LogLevel::Error, "cameractive on \"Switch\": cam1 refers to no object"));
}

TEST_F(CamerasTest, CamsHandlerIsRegisteredAndDoesNothing) {
  auto c = t.types.create("CamsHandler");
  ASSERT_NE(c, nullptr);
  GameObject& o = t.world().create("Marker");
  // The object takes over the component, so c must not be used after this.
  o.attach(std::move(c), nullptr);
  t.frames(2);
  EXPECT_EQ(o.position(), Vec3{});
  EXPECT_TRUE(t.app->log().lines().empty());
}

}  // namespace
}  // namespace mr
