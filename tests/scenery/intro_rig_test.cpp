// The intro camera rig (raise, release, lower) and the garbage-truck lids.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "platform/anim/camera.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "scenery/intro_rig.h"
#include "scenery/scenery_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// A power of two, so half and whole seconds are exact numbers of frames: 2.5 s is 160.
constexpr double kDt = 1.0 / 64;

// scene() builds the world and fills the pointers below, so it has to be called before any of the
// helpers that read them.
struct IntroRigTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { registerSceneryTypes(r); }};
  GameObject* camera = nullptr;
  GameObject* rig = nullptr;
  GameObject* arrow = nullptr;
  GameObject* pause = nullptr;
  // Plain pointers into the world. They dangle once the objects are destroyed, until the next
  // scene() sets them again.
  std::vector<GameObject*> cars;

  void run(double seconds) { t.frames(static_cast<int>(std::lround(seconds / kDt)), kDt); }
  // The rig with `carCount` held vehicles, the pause button hidden as a level starts.
  moveup& scene(int level, std::size_t carCount = 25) {
    // The level lives in a singleton that outlasts the test's world, so every scene sets it and
    // never relies on a value left by an earlier test.
    GameManager::Instance().i_CurrentLevel = level;
    GameObject& hud = t.world().create("HUD");
    pause = &t.world().create("PauseBtn", &hud);
    pause->addComponent<Sprite>();
    pause->addComponent<SpriteButton>();
    setDrawn(*pause, false);
    setButtonEnabled(*pause, false);
    camera = &t.world().create("IntroCamera");
    camera->addComponent<Camera>().depth = 3;
    rig = &t.world().create("Rig");
    rig->setPosition({0, 2, 0});
    // Created inactive, so a test can tell whether Down() switched it on.
    arrow = &t.world().create("Arrow", nullptr, false);
    // A test may build several scenes in a row, and the cars of the one before are already
    // destroyed.
    cars.clear();
    for (std::size_t i = 0; i < carCount; ++i) {
      GameObject& car = t.world().create("Car" + std::to_string(i));
      car.setPosition({static_cast<float>(i) * 5, 0, 0});
      car.addComponent<BoxCollider>();
      // Kinematic is what "held" means here: physics does not move the car until the rig clears
      // the flag.
      car.addComponent<RigidBody>().setKinematic(true);
      cars.push_back(&car);
    }
    GameObject& holder = t.world().create("IntroRig");
    auto& m = holder.addComponent<moveup>();
    m.camer = camera->ref();
    m.win = rig->ref();
    m.arrow = arrow->ref();
    for (GameObject* c : cars) m.car.push_back(c->ref());
    return m;
  }
  // Indices into cars of those no longer kinematic. A set lets a test compare exactly which cars
  // were let go, so one too many fails as well as one too few.
  std::set<std::size_t> released() const {
    std::set<std::size_t> out;
    for (std::size_t i = 0; i < cars.size(); ++i)
      if (!cars[i]->getComponent<RigidBody>()->isKinematic()) out.insert(i);
    return out;
  }
  bool pauseShown() const {
    return pause->getComponent<Sprite>()->drawn() && pause->getComponent<SpriteButton>()->enabled();
  }
  // Not the negation of pauseShown(). If only the sprite or only the button were switched, both
  // would be false, so a half-made change fails whichever one a test expects.
  bool pauseHidden() const {
    return !pause->getComponent<Sprite>()->drawn() && !pause->getComponent<SpriteButton>()->enabled();
  }
};

TEST_F(IntroRigTest, RigRisesInFiveSecondsThenReleasesCarsAndShowsPause) {
  scene(6);
  run(2.5);
  EXPECT_GT(rig->position().y, 2);
  EXPECT_LT(rig->position().y, 15.68f);  // still rising
  EXPECT_TRUE(released().empty());
  EXPECT_TRUE(camera->activeSelf());
  EXPECT_TRUE(pauseHidden());
  // The second half of the five seconds, with two frames to spare for the end of the movement and
  // what follows it.
  run(2.5 + 2 * kDt);
  EXPECT_NEAR(rig->position().y, 15.68f, 1e-3);
  EXPECT_FALSE(camera->activeSelf());
  EXPECT_TRUE(pauseShown());
  // Level 6 has no cars of its own: only the first is released.
  EXPECT_EQ(released(), (std::set<std::size_t>{0}));
}

TEST_F(IntroRigTest, EachLevelReleasesItsOwnCars) {
  // Car 0 goes free in every level, and the rest are a run of indices belonging to that level.
  // Levels 3 and 15 have none of their own.
  const std::pair<int, std::set<std::size_t>> cases[] = {
      {1, {0, 1}},
      {2, {0, 2, 3}},
      {3, {0}},
      {4, {0, 4, 5}},
      {5, {0, 6, 7, 8}},
      {7, {0, 9, 10, 11}},
      {8, {0, 12, 13, 14, 15}},
      {10, {0, 16, 17, 18, 19}},
      {12, {0, 20, 21, 22, 23, 24}},
      {15, {0}},
  };
  for (const auto& [level, expected] : cases) {
    SCOPED_TRACE(level);
    // Calls the release step directly instead of waiting out the five-second rise.
    scene(level).stop2();
    EXPECT_EQ(released(), expected);
    // Clears the whole world so that the next level does not start among this one's rigs and cars.
    for (GameObject* o : t.world().roots()) t.world().destroyNow(*o);
  }
}

TEST_F(IntroRigTest, TooFewCarsAreReportedAndTheOthersStillReleased) {
  // Cars 0 to 21 exist, while level 12 asks for 0 and 20 to 24. The missing 22 must not stop the
  // work: 20 and 21 are freed and each later gap is still reported.
  scene(12, 22);
  run(5 + 2 * kDt);
  EXPECT_EQ(released(), (std::set<std::size_t>{0, 20, 21}));
  EXPECT_TRUE(t.logged(LogLevel::Error, "no car 22"));
  EXPECT_TRUE(t.logged(LogLevel::Error, "no car 24"));
}

TEST_F(IntroRigTest, DownInLevelOneShowsTheArrowParksCarOneAndLowersTheRig) {
  moveup& m = scene(1);
  run(5 + 2 * kDt);
  ASSERT_EQ(released(), (std::set<std::size_t>{0, 1}));
  // Called only once the rise is over, so the camera, pause button and car 1 must all be turned
  // back from their released state.
  m.Down();
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_TRUE(pauseHidden());
  EXPECT_FALSE(cars[1]->activeSelf());
  EXPECT_TRUE(cars[1]->getComponent<RigidBody>()->isKinematic());
  EXPECT_FALSE(cars[0]->getComponent<RigidBody>()->isKinematic());
  EXPECT_TRUE(camera->activeSelf());
  run(2.5);
  // Halfway down from 15.68, the rig has to be still above its final height of 14, with the camera
  // on until it arrives.
  EXPECT_GT(rig->position().y, 14);
  EXPECT_TRUE(camera->activeSelf());
  run(2.5 + 2 * kDt);
  EXPECT_NEAR(rig->position().y, 14, 1e-3);
  EXPECT_FALSE(camera->activeSelf());
  // The camera was created with depth 3, so lowering the rig also changes its depth as well as
  // switching it off.
  EXPECT_EQ(camera->getComponent<Camera>()->depth, -2);
  EXPECT_TRUE(pauseHidden());
}

TEST_F(IntroRigTest, DownInOtherLevelsLeavesArrowAndCars) {
  moveup& m = scene(2);
  run(5 + 2 * kDt);
  m.Down();
  EXPECT_FALSE(arrow->activeSelf());
  EXPECT_TRUE(cars[1]->activeSelf());
  EXPECT_TRUE(cars[1]->getComponent<RigidBody>()->isKinematic());  // never released in level 2
  // Car 2 was released by level 2 and stays free: taking car 1 back is special to level 1.
  EXPECT_FALSE(cars[2]->getComponent<RigidBody>()->isKinematic());
  EXPECT_TRUE(pauseHidden());
  EXPECT_TRUE(camera->activeSelf());
  run(5 + 2 * kDt);
  EXPECT_NEAR(rig->position().y, 14, 1e-3);
  EXPECT_FALSE(camera->activeSelf());
}

TEST_F(IntroRigTest, DownIsCallableByName) {
  scene(3);
  run(5 + 2 * kDt);
  Component* m = t.world().findComponent("moveup");
  ASSERT_NE(m, nullptr);
  // Goes through the name lookup, so renaming the method without its registration fails here.
  EXPECT_TRUE(m->call("Down"));
  EXPECT_TRUE(camera->activeSelf());
}

TEST_F(IntroRigTest, GarbageLidsOpenOneAfterTheOther) {
  GameObject& truck = t.world().create("Truck");
  GameObject& lid1 = t.world().create("dhakan1", &truck);
  GameObject& lid2 = t.world().create("dhakan2", &truck);
  // A tilt that must be gone after the first frame, which shows that the starting pose is set
  // outright and not added to what the lid had.
  lid2.setLocalEulerAngles({0, 0, 30});
  truck.addComponent<animation_drop_garbage>();
  t.app->frame(kDt);
  EXPECT_LT(angleBetween(lid1.localRotation(), Quat::euler({-90, 0, 0})), 1e-3f);
  EXPECT_LT(angleBetween(lid2.localRotation(), Quat::euler({90, 0, 0})), 1e-3f);
  // A 0.1 s wait comes before the five-second turn. Halfway, the lid is at -90 - 6.5 = -96.5
  // degrees.
  run(0.1 + 2.5 - kDt);  // halfway through the first lid's -13 degrees
  EXPECT_LT(angleBetween(lid1.localRotation(), Quat::euler({-96.5f, 0, 0})), 0.2f);
  run(2.5 + 2 * kDt);
  // The end is -90 - 13 = -103 degrees, which is the same rotation as 257.
  EXPECT_LT(angleBetween(lid1.localRotation(), Quat::euler({257, 0, 0})), 0.05f);
  EXPECT_LT(angleBetween(lid2.localRotation(), Quat::euler({90, 0, 0})), 1e-3f);  // not yet
  // The second lid waits another 0.1 s after the first has finished and then turns for six
  // seconds. Halfway it is at 90 + 54.5 = 144.5 degrees.
  run(0.1 + 3);  // halfway through the second lid's +109 degrees
  EXPECT_LT(angleBetween(lid2.localRotation(), Quat::euler({144.5f, 0, 0})), 0.5f);
  run(3 + 2 * kDt);
  // 90 + 109 = 199 degrees, the same rotation as -161.
  EXPECT_LT(angleBetween(lid2.localRotation(), Quat::euler({-161, 0, 0})), 0.05f);
  EXPECT_FALSE(Tweens::of(*t.app).isTweening(lid1));
  EXPECT_FALSE(Tweens::of(*t.app).isTweening(lid2));
}

}  // namespace
}  // namespace mr
