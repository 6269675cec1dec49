/*
 * Moves a rig up and later down with five-second tweens, and opens two lids in sequence. The steps
 * are chained by completion callbacks: start() leads to stop2(), Down() to stop3(), and the first
 * lid's tween to drop2(), so a step whose object is missing starts no tween and its follow-up is
 * not called from there. The current level decides which vehicles are freed and whether Down()
 * also parks one. Missing objects are reported and mostly skipped singly, so the remaining steps
 * still run.
 */
#include "scenery/intro_rig.h"

#include <span>
#include <string>

#include "core/game_manager.h"
#include "platform/anim/camera.h"
#include "platform/engine/scene_objects.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {

constexpr float kRigUp = 15.68f;
constexpr float kRigDown = 14;
constexpr double kRigSeconds = 5;

// The entries of `car` released with entry 0 when the rig is up, by level.
std::span<const std::size_t> releasedWith(int level) {
  // The tables are static because the function returns a span, which only points at the elements;
  // a plain local array would be gone by the time stop2() loops over it. The highest index is 24,
  // so level 12 needs at least 25 entries in `car`.
  static constexpr std::size_t kLevel1[] = {1};
  static constexpr std::size_t kLevel2[] = {2, 3};
  static constexpr std::size_t kLevel4[] = {4, 5};
  static constexpr std::size_t kLevel5[] = {6, 7, 8};
  static constexpr std::size_t kLevel7[] = {9, 10, 11};
  static constexpr std::size_t kLevel8[] = {12, 13, 14, 15};
  static constexpr std::size_t kLevel10[] = {16, 17, 18, 19};
  static constexpr std::size_t kLevel12[] = {20, 21, 22, 23, 24};
  switch (level) {
    case 1:
      return kLevel1;
    case 2:
      return kLevel2;
    case 4:
      return kLevel4;
    case 5:
      return kLevel5;
    case 7:
      return kLevel7;
    case 8:
      return kLevel8;
    case 10:
      return kLevel10;
    case 12:
      return kLevel12;
    default:
      // Levels without a table, such as 3 or 6, get an empty span, so stop2() releases entry 0
      // alone.
      return {};
  }
}

}  // namespace

void moveup::start() {
  GameObject* rig = fieldOrReport(*this, win, "win");
  if (!rig) return;
  // The rig's moves keep the facility's default easing.
  Tweens::of(app())
      .moveTo(*rig, Axes::Y, kRigUp)
      .time(kRigSeconds)
      .onComplete(&moveup::stop2, object())
      .start();
}

// Entry 0 is released on every level, followed by the level's own entries: level 2 frees 0, 2 and
// 3. A missing camera does not hold back the button or the vehicles.
void moveup::stop2() {
  if (GameObject* cam = fieldOrReport(*this, camer, "camer")) cam->setActive(false);
  showPauseButton(true);
  release(0);
  for (std::size_t i : releasedWith(GameManager::Instance().i_CurrentLevel)) release(i);
}

void moveup::Down() {
  if (GameManager::Instance().i_CurrentLevel == 1) {
    if (GameObject* a = fieldOrReport(*this, arrow, "arrow")) a->setActive(true);
    showPauseButton(false);
    // Car 1 is the one stop2() released on level 1, so it is made kinematic again here.
    if (GameObject* parked = carAt(1)) {
      parked->setActive(false);
      if (auto* body = parked->getComponent<RigidBody>())
        body->setKinematic(true);
      else
        report(*this, "car 1 \"" + parked->name() + "\" has no RigidBody to hold");
    }
  }
  showPauseButton(false);
  if (GameObject* cam = fieldOrReport(*this, camer, "camer")) cam->setActive(true);
  GameObject* rig = fieldOrReport(*this, win, "win");
  if (!rig) return;
  // From the raised height the rig sinks 1.68 units, from 15.68 to 14, in the same five seconds as
  // the rise.
  Tweens::of(app())
      .moveTo(*rig, Axes::Y, kRigDown)
      .time(kRigSeconds)
      .onComplete(&moveup::stop3, object())
      .start();
}

void moveup::stop3() {
  GameObject* cam = fieldOrReport(*this, camer, "camer");
  if (!cam) return;
  cam->setActive(false);
  // The depth stays with the camera while it is off, so a later Down() switches it on at -2.
  if (auto* c = cam->getComponent<Camera>())
    c->depth = -2;
  else
    report(*this, "camer \"" + cam->name() + "\" has no Camera");
}

// Both release() and Down() go through this check, which tells a list that is too short from an
// entry that refers to nothing. With 20 entries on level 12, indexes 20 to 24 each log an error
// and return null.
GameObject* moveup::carAt(std::size_t index) {
  if (index >= car.size()) {
    report(*this, "car has " + std::to_string(car.size()) + " entries, so there is no car " +
                      std::to_string(index) + " to release or hold");
    return nullptr;
  }
  GameObject* o = car[index].get();
  if (!o) report(*this, "car " + std::to_string(index) + " refers to no object");
  return o;
}

// Clearing the kinematic flag hands the body back to the physics simulation. A failure returns
// normally, so the loop in stop2() goes on to the next vehicle.
void moveup::release(std::size_t index) {
  GameObject* o = carAt(index);
  if (!o) return;
  if (auto* body = o->getComponent<RigidBody>())
    body->setKinematic(false);
  else
    report(*this, "car " + std::to_string(index) + " \"" + o->name() + "\" has no RigidBody to release");
}

void moveup::showPauseButton(bool shown) {
  GameObject* button = world().find("PauseBtn");
  if (!button) {
    report(*this, std::string("no active object named \"PauseBtn\" to ") + (shown ? "show" : "hide"));
    return;
  }
  // Hiding stops the drawing and the button but does not deactivate the object: find() sees active
  // objects only, so a deactivated button could not be found again to be shown.
  setDrawn(*button, shown);
  setButtonEnabled(*button, shown);
}

void moveup::describe(TypeBuilder<moveup>& t) {
  t.field("camer", &moveup::camer)
      .field("win", &moveup::win)
      .field("arrow", &moveup::arrow)
      .field("car", &moveup::car)
      .method("stop2", &moveup::stop2)
      .method("stop3", &moveup::stop3)
      .method("Down", &moveup::Down);
}

// ---------------------------------------------------------------- garbage-truck lids

void animation_drop_garbage::start() {
  GameObject* first = findOrReport(*this, "dhakan1", reported_, "to open");
  // The second lid has its own flag, so that a missing first lid does not silence the error for
  // the second.
  bool secondReported = false;
  GameObject* second = findOrReport(*this, "dhakan2", secondReported, "to open");
  // The second lid is posed before the check on the first, because drop2() counts on it starting
  // from 90 degrees.
  if (second) second->setLocalEulerAngles({90, 0, 0});
  if (!first) return;
  first->setLocalEulerAngles({-90, 0, 0});
  // Reported as 270 degrees, so the lid turns -13 degrees to 257.
  Tweens::of(app())
      .rotateTo(*first, Axes::X, -103)
      .time(5)
      .delay(0.1)
      .easing(ease::kLinear)
      .local()
      .onComplete(&animation_drop_garbage::drop2, object())
      .start();
}

void animation_drop_garbage::drop2() {
  // The lid is looked up again because over five seconds have passed since start(). This tween has
  // no follow-up; with both delays the sequence takes about 11.2 seconds.
  GameObject* second = findOrReport(*this, "dhakan2", reported_, "to open");
  if (!second) return;
  // From 90 degrees the second lid turns +109 to 199.
  Tweens::of(app()).rotateTo(*second, Axes::X, -161).time(6).delay(0.1).easing(ease::kLinear).local().start();
}

void animation_drop_garbage::describe(TypeBuilder<animation_drop_garbage>& t) {
  t.method("drop2", &animation_drop_garbage::drop2);
}

void registerIntroRigTypes(TypeRegistry& registry) {
  registry.add<moveup>("moveup");
  registry.add<animation_drop_garbage>("animation_drop_garbage");
}

}  // namespace mr
