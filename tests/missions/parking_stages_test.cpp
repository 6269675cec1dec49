// The stage table and the hand-over table of the parking spots, every row, on a small scene built
// here: a spot with six cameras, nine stage animations, six spots and the HUD objects it touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/registration.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "missions/route.h"
#include "platform/anim/animation.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

constexpr double kDt = 1.0 / 100;

struct StageScene {
  // Declared first, so the app exists before the constructor body fills its world and outlives the
  // raw pointers below, which point at objects in that world.
  test::TestApp t{[](TypeRegistry& r) { registerAllTypes(r); }};
  checkDistance* spot = nullptr;
  std::vector<GameObject*> camers, anim, points, controls;
  GameObject* car = nullptr;
  GameObject* map = nullptr;

  GameObject& add(const std::string& name, bool active = true) {
    return t.world().create(name, nullptr, active);
  }
  // Adding 0.5 before the cast rounds to the nearest frame; a quotient just under 195 for 1.95 s
  // would otherwise be cut to 194 frames.
  void run(double seconds) { t.frames(static_cast<int>(seconds / kDt + 0.5), kDt); }

  explicit StageScene(int level, int count) {
    // The manager is shared between scenes, so each scene sets the level, the stage and a clock of
    // 30 s again. The bonus checks count from that 30.
    GameManager& gm = GameManager::Instance();
    gm.i_CurrentLevel = level;
    gm.count = count;
    gm.f_Seconds = 30;
    // The controller is only asked for results and lends its two buttons; it is never started.
    GameObject& gamePlay = add("GamePlay");
    auto& controller = gamePlay.addComponent<GameController>();
    controller.setEnabled(false);
    controller.WatchVideoBtn = add("WatchVideoBtn").ref();
    controller.DRV_Main = add("DRV_Main").ref();
    GameController::instance() = Ref<GameController>(&controller);
    add("TimerText").addComponent<TextLabel>();
    add("TimerBg").addComponent<Sprite>();
    for (const char* button : {"PauseBtn", "refresh"}) {
      GameObject& b = add(button);
      b.addComponent<Sprite>();
      b.addComponent<SpriteButton>();
    }
    map = &add("map");
    car = &add("Car");
    car->addComponent<RigidBody>().setUseGravity(false);
    car->setPosition({0, 100, 0});  // far from the spot: the parking test itself stays out of it
    GameObject& bar = add("Bar", false);
    GameObject& fill = add("Fill");
    fill.addComponent<ClippedSprite>();
    for (int k = 0; k < 6; ++k) camers.push_back(&add("Cam" + std::to_string(k), false));
    for (int k = 0; k < 9; ++k) {
      GameObject& a = add("Anim" + std::to_string(k), false);
      auto& clip = a.addComponent<Animation>();
      // With automatic playing off, switching the object on starts nothing, so isPlaying() after
      // hide() shows that hide() started the clip.
      clip.playAutomatically = false;
      clip.clips.push_back(
          {"Stage", WrapMode::Once, {{"", TrackProperty::Scale, {{0, {1, 1, 1}}, {2, {2, 2, 2}}}}}, {}});
      clip.clip = "Stage";
      anim.push_back(&a);
    }
    for (int k = 0; k < 6; ++k) points.push_back(&add("Point" + std::to_string(k)));
    for (int k = 0; k < 3; ++k) controls.push_back(&add("Control" + std::to_string(k)));
    GameObject& holder = add("Spot");
    spot = &holder.addComponent<checkDistance>();
    // The lists are filled in creation order before the first frame runs, so an index in the
    // tables below is the number in the object's name: anim 7 is Anim7.
    spot->bar = bar.ref();
    spot->filling = fill.ref();
    spot->player = car->ref();
    spot->map = map->ref();
    for (GameObject* o : camers) spot->camers.push_back(o->ref());
    for (GameObject* o : anim) spot->anim.push_back(o->ref());
    for (GameObject* o : points) spot->points.push_back(o->ref());
    for (GameObject* o : controls) spot->controls.push_back(o->ref());
    t.frames(1, kDt);
  }
};

// Each row gets a new scene and calls hide() directly. For level 1 the clock must read 34 at once
// and again after a repeated hide(), and "wait" must still be pending after 1.95 s and gone after
// 2.05 s.
TEST(ParkingStagesTest, EveryStageRowPlaysItsAnimationAddsItsSecondsAndSchedulesItsNextStep) {
  struct Row {
    int level, count;
    int hiddenSpot;  // -1: none
    int anim;
    // True when hide() must switch the animation object on itself; false when the object is
    // already on and hide() has just to play it.
    bool shown;
    float bonus;
    // Name of the call hide() leaves pending: "unhide" brings the next stage, "wait" claims the
    // win.
    const char* then;
    double delay;
  };
  // The last stage listed for a level ends in "wait" and hides no spot; the stages before it end
  // in "unhide" and hide one. A new "unhide" row needs a matching row in the hand-over table.
  const Row rows[] = {
      {1, 1, -1, 0, false, 4, "wait", 2},    {2, 3, -1, 1, true, 4, "wait", 2},
      {3, 1, -1, 2, false, 4, "wait", 3},    {4, 1, 0, 3, false, 5, "unhide", 3.5},
      {4, 2, -1, 4, true, 5, "wait", 1.5},   {5, 1, 2, 5, false, 3, "unhide", 1.5},
      {5, 2, -1, 6, false, 3, "wait", 0.75}, {6, 1, 4, 7, true, 3, "unhide", 2},
      {6, 2, -1, 8, true, 3, "wait", 1},     {7, 1, 2, 5, false, 3, "unhide", 1.5},
      {7, 2, 3, 6, false, 3, "unhide", 1},   {7, 3, -1, 7, false, 3, "wait", 1},
      {8, 1, 2, 5, true, 3, "unhide", 2},    {8, 2, 3, 6, true, 3, "unhide", 2},
      {8, 3, -1, 7, true, 3, "wait", 1.5},   {9, 1, 2, 5, false, 5, "unhide", 3},
      {9, 2, 3, 6, false, 5, "unhide", 3},   {9, 3, -1, 7, false, 3, "wait", 1.5},
      {10, 1, 0, 1, true, 4, "unhide", 2},   {10, 2, -1, 2, true, 5, "wait", 0.75},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("level " + std::to_string(r.level) + " stage " + std::to_string(r.count));
    StageScene s(r.level, r.count);
    if (!r.shown) s.anim[static_cast<std::size_t>(r.anim)]->setActive(true);  // placed on in the scene
    s.spot->hide();
    GameObject& actor = *s.anim[static_cast<std::size_t>(r.anim)];
    EXPECT_TRUE(actor.activeSelf());
    EXPECT_TRUE(actor.getComponent<Animation>()->isPlaying());
    EXPECT_FLOAT_EQ(GameManager::Instance().f_Seconds, 30 + r.bonus);
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(s.points[static_cast<std::size_t>(k)]->activeSelf(), k != r.hiddenSpot) << k;
    EXPECT_FALSE(s.map->activeSelf());
    EXPECT_TRUE(isCollapsed(*s.controls[2]));
    EXPECT_TRUE(isCollapsed(*s.t.world().find("WatchVideoBtn")));
    EXPECT_FALSE(isDrawn(*s.t.world().find("refresh")));
    // A second completion of the same stage adds nothing.
    s.spot->hide();
    EXPECT_FLOAT_EQ(GameManager::Instance().f_Seconds, 30 + r.bonus);
    EXPECT_TRUE(s.spot->isCallPending(r.then));
    // The two waits bracket the delay by 0.05 s on each side: for 0.75 s that is 70 frames, then
    // 10 more.
    s.run(r.delay - 0.05);
    EXPECT_TRUE(s.spot->isCallPending(r.then));
    s.run(0.1);
    EXPECT_FALSE(s.spot->isCallPending(r.then));
  }
}

// unhide() is called straight after hide(), without waiting for the delay. Level 4 stage 1 must
// move the count to 2, put spot 1 on and camera 0 off, and leave all nine animations on.
TEST(ParkingStagesTest, EveryHandOverSwitchesCamerasAndSpots) {
  struct HandOver {
    int level, count, newCount;
    int cameraOn, spotOn, cameraOff;
    // Animations that hide() switches on for the stage and unhide() must switch off again; empty
    // where the animation is already placed on in the scene, as in level 7.
    std::vector<int> animsOff;
  };
  const HandOver rows[] = {
      {4, 1, 2, 1, 1, 0, {}},  {5, 1, 2, 3, 3, 2, {}},   {6, 1, 2, 5, 5, 4, {7}}, {7, 1, 2, 3, 3, 2, {}},
      {7, 2, 3, 4, 4, 3, {}},  {9, 1, 2, 3, 3, 2, {}},   {9, 2, 3, 4, 4, 3, {}},  {8, 1, 2, 3, 3, 2, {5}},
      {8, 2, 3, 4, 4, 3, {6}}, {10, 1, 2, 1, 1, 0, {1}},
  };
  for (const HandOver& h : rows) {
    SCOPED_TRACE("level " + std::to_string(h.level) + " stage " + std::to_string(h.count));
    StageScene s(h.level, h.count);
    // Each group starts in the state opposite to the change looked for, so a switch that does not
    // happen shows up in the loops below.
    for (GameObject* o : s.camers) o->setActive(true);
    for (GameObject* o : s.points) o->setActive(false);
    for (GameObject* o : s.anim) o->setActive(true);
    s.car->getComponent<RigidBody>()->setKinematic(true);
    s.spot->hide();
    s.spot->unhide();
    EXPECT_EQ(GameManager::Instance().count, h.newCount);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(s.camers[static_cast<std::size_t>(k)]->activeSelf(), k != h.cameraOff) << "camera " << k;
      EXPECT_EQ(s.points[static_cast<std::size_t>(k)]->activeSelf(), k == h.spotOn) << "spot " << k;
    }
    for (int k = 0; k < 9; ++k) {
      bool off = false;
      for (int a : h.animsOff) off = off || a == k;
      EXPECT_EQ(s.anim[static_cast<std::size_t>(k)]->activeSelf(), !off) << "animation " << k;
    }
    EXPECT_TRUE(s.map->activeSelf());
    EXPECT_FALSE(isCollapsed(*s.controls[0]));
    EXPECT_TRUE(isDrawn(*s.t.world().find("PauseBtn")));
    EXPECT_EQ(s.t.world().find("WatchVideoBtn")->localScale(), (Vec3{1.5f, 1.7f, 1}));
    EXPECT_FALSE(s.car->getComponent<RigidBody>()->isKinematic());
  }
}

TEST(ParkingStagesTest, LevelsWithoutStagesChangeNothingAndTheLastStageClaimsTheWin) {
  StageScene s(12, 1);
  s.spot->hide();
  EXPECT_FLOAT_EQ(GameManager::Instance().f_Seconds, 30);
  EXPECT_FALSE(s.spot->isCallPending());
  s.spot->unhide();
  EXPECT_EQ(GameManager::Instance().count, 1);

  // Building a second scene overwrites the level, count and clock of the shared manager, so the
  // first scene must not be used after this line.
  StageScene last(3, 1);
  last.spot->hide();
  // Just past the 3 s delay of level 3. The claim is read from the log, since the controller here
  // is disabled.
  last.run(3.05);
  EXPECT_TRUE(
      last.t.logged(LogLevel::Info, "checkDistance on \"Spot\" asks GamePlay for ShowLevelCompleteDialog"));
}

}  // namespace
}  // namespace mr
