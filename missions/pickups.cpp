/*
 * Reacts to triggers, frames and timers with small level effects, one component per effect. Rings,
 * time pickups and the level label read or write the shared GameManager, while slow motion and the
 * ramp both write the app's single time scale. Delayed steps are started with callLater under the
 * method names listed in describe, so a renamed step must change in both places. References that
 * may be empty are checked and reported where the effect can be skipped; the require helpers are
 * used where the step cannot go on without the object.
 */
#include "missions/pickups.h"

#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "missions/mission_steps.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/tween/tween.h"

namespace mr {

namespace {

// One more than the last arrow index, 25.
constexpr int kTrailLength = 26;
constexpr float kSlowMotion = 0.2f;
constexpr double kResumeAfter = 0.35;  // scaled seconds: 1.75 s of real time at a fifth
constexpr float kStuntHeight = 30;
constexpr double kPickupReturns = 20;
// Compared with <=, so a speed of exactly 4 still counts as standing.
constexpr float kStandingSpeed = 4;
constexpr double kShakeAfter = 2.3;

// Plays the audio source of `holder`; a missing one is said in the log and the rest goes on.
void playSound(const Component& owner, const ObjectRef& holder) {
  GameObject* o = holder.get();
  auto* source = o ? o->getComponent<AudioSource>() : nullptr;
  if (!source) {
    report(owner, "field \"sound\" is no object with an AudioSource; no sound played");
    return;
  }
  source->play();
}

void setTimeScale(const Component& c, float scale) {
  // The scale belongs to the whole app, so the last component to write it wins.
  c.app().time().setTimeScale(scale);
}

}  // namespace

// ---------------------------------------------------------------- rings

void rings_collect::start() {
  once = false;
}

void rings_collect::pass() {
  once = true;
}

void rings_collect::onTriggerEnter(GameObject&) {
  // The tag tested is the ring's own, so whatever enters first counts the ring.
  if (!object().compareTag("point") || once) return;
  // Set before the sound and the trail, so a scene fault thrown further on cannot make the same
  // ring count twice.
  once = true;
  GameManager& gm = GameManager::Instance();
  // The new total, not the old one: the first ring gives 1, which removes arrow 0 and shows arrow
  // 1.
  const int passed = ++gm.rings_collected;
  playSound(*this, sound);
  advanceTrail(passed);
}

void rings_collect::removeArrow(int index) {
  // The index is checked here and the entry read directly because an empty entry is allowed;
  // showArrow, in contrast, requires an object.
  requireIndex(arrows.size(), index, typeName(), "arrows");
  // An arrow already removed (rings counted again in a level played twice) is left as it is.
  if (GameObject* arrow = arrows[static_cast<std::size_t>(index)].get()) world().destroy(*arrow);
}

GameObject& rings_collect::showArrow(int index) {
  GameObject& arrow = requireEntry(arrows, index, typeName(), "arrows");
  arrow.setActive(true);
  return arrow;
}

void rings_collect::advanceTo(int index) {
  // Needs an index of at least 1, which advanceTrail ensures by returning early for counts below
  // 1.
  removeArrow(index - 1);
  showArrow(index);
}

// Moves the trail for a ring total. Normally total r removes arrow r - 1 and shows arrow r, so 5
// removes 4 and shows 5; the cases below depend on the level or also move the arrow.
void rings_collect::advanceTrail(int ringsPassed) {
  const int level = GameManager::Instance().i_CurrentLevel;
  auto place = [](GameObject& arrow, const Vec3& position, const Vec3& rotation) {
    // Position and rotation are relative to the arrow's parent, not to the world.
    arrow.setLocalPosition(position);
    arrow.setLocalEulerAngles(rotation);
  };
  const int r = ringsPassed;
  // The upper bound keeps the index inside the trail: 25 is the last total that shows an arrow. A
  // total of 16 changes nothing.
  if (r >= kTrailLength || r == 16 || r < 1) return;
  switch (r) {
    case 9:
      removeArrow(8);
      // Level 5 is left out: there arrow 8 goes and no arrow replaces it.
      if (level == 4 || level >= 6) showArrow(9);
      return;
    case 10:
      removeArrow(9);
      if (level >= 7) showArrow(10);
      return;
    case 12:
      advanceTo(12);
      if (level == 7)
        place(requireEntry(arrows, 12, typeName(), "arrows"), {125.4f, 20.4f, 182}, {-90, 0, -82});
      return;
    case 15:
      advanceTo(15);
      if (level == 8)
        place(requireEntry(arrows, 15, typeName(), "arrows"), {139.61f, 20.9f, 100.1f}, {-90, 80, -90});
      return;
    case 21:
      advanceTo(21);
      if (level == 7 || level == 8)
        place(requireEntry(arrows, 21, typeName(), "arrows"), {-130.75f, 9.1f, -14.5f}, {-90, 0, 0});
      return;
    default:
      advanceTo(r);
  }
}

void rings_collect::describe(TypeBuilder<rings_collect>& t) {
  t.field("arrows", &rings_collect::arrows)
      .field("sound", &rings_collect::sound)
      .field("once", &rings_collect::once)
      .method("pass", &rings_collect::pass);
}

// ---------------------------------------------------------------- bonus time

float timerincrease::bonusSeconds(int a) {
  switch (a) {
    case 0:
      return 10;
    case 1:
      return 12;
    case 2:
      return 15;
    default:
      return 0;
  }
}

void timerincrease::start() {
  // Drawn once per start, so pickups taken in the same run share one bonus: with 1 drawn, each
  // adds 12 s.
  a = app().random().range(0, 3);
  i = 0;
}

void timerincrease::onTriggerEnter(GameObject& other) {
  if (!other.compareTag("timer1")) return;
  playSound(*this, sound);
  i = other.name() == "t1" ? 1 : other.name() == "t2" ? 2 : 3;
  // Switched off rather than destroyed, so wait can switch it on again through timers.
  other.setActive(false);
  GameManager::Instance().f_Seconds += bonusSeconds(a);
  callLater("wait", kPickupReturns);
}

void timerincrease::wait() {
  // Turns the code in i into a list index: "t1" gives 1 and timers[0], "t2" gives 2 and timers[1],
  // any other name gives 3 and timers[2].
  requireEntry(timers, i == 1 ? 0 : i == 2 ? 1 : 2, typeName(), "timers").setActive(true);
}

void timerincrease::describe(TypeBuilder<timerincrease>& t) {
  t.field("a", &timerincrease::a)
      .field("i", &timerincrease::i)
      .field("timers", &timerincrease::timers)
      .field("sound", &timerincrease::sound)
      .method("wait", &timerincrease::wait);
}

// ---------------------------------------------------------------- slow motion

void slow_motion::onTriggerEnter(GameObject& other) {
  if (other.compareTag("JET")) setTimeScale(*this, kSlowMotion);
}

// Whatever leaves, the time scale comes back.
void slow_motion::onTriggerExit(GameObject&) {
  callLater("RESUME_TIME", kResumeAfter);
}

void slow_motion::RESUME_TIME() {
  // Sets normal speed outright instead of restoring the scale found on entry.
  setTimeScale(*this, 1);
}

void slow_motion::describe(TypeBuilder<slow_motion>& t) {
  t.method("RESUME_TIME", &slow_motion::RESUME_TIME);
}

// ---------------------------------------------------------------- jet-ski ramp

void jet_ski_stunt_1::start() {
  GameObject* ski = world().find("JETSKI");
  if (!ski) report(*this, "no active object named \"JETSKI\" for the stunt; the ramp does nothing");
  // An empty reference makes update return at once.
  jetski = ski ? ski->ref() : ObjectRef();
}

GameObject& jet_ski_stunt_1::stuntCamera() {
  // Reached through its parent because the camera is switched off between stunts, and world().find
  // returns active objects.
  GameObject* camera = requireObject(world(), "0A").findChild("CameraX");
  if (!camera) throw MissingObject("\"0A\" has no child \"CameraX\"");
  return *camera;
}

void jet_ski_stunt_1::setTilesPassable(bool passable) {
  for (int n = 1; n <= 4; ++n) {
    GameObject& tile = requireObject(world(), "Tile" + std::to_string(n));
    // A trigger collider reports contact without blocking, which lets the jet ski pass through the
    // tile.
    requireComponent<BoxCollider>(tile, "BoxCollider").setTrigger(passable);
  }
}

void jet_ski_stunt_1::onTriggerEnter(GameObject& other) {
  if (!other.compareTag("JET")) return;
  stuntCamera().setActive(true);
  // Arms the first phase of update, which waits for the jet ski to drop below the stunt height.
  b_coll_on = true;
  callLater("ROTX", 0.003);
}

void jet_ski_stunt_1::ROTX() {
  setTilesPassable(true);
  GameObject& ski = requireField(jetski, typeName(), "jetski");
  Tweens::of(app()).rotateTo(ski, Axes::X, 43).time(1.5).easing(ease::kLinear).local().start();
}

// Watches the height in two phases. At y = 29.5 with b_coll_on set, the dome moves and b_coll_on2
// is armed; at y = 30.2 in a later frame the tiles turn solid and the camera's switch-off is
// scheduled. Exactly 30 starts neither, and one frame cannot run both, since both tests use the
// same position.
void jet_ski_stunt_1::update() {
  GameObject* ski = jetski.get();
  if (!ski) return;  // said when the ramp started
  const Vec3 at = ski->position();
  // Each phase flag is cleared before the scene is touched, so a scene fault is said once.
  if (b_coll_on && at.y < kStuntHeight) {
    b_coll_on = false;
    GameObject& dome = requireObject(world(), "Dome");
    // The dome follows in x and z but keeps its own height.
    dome.setPosition({at.x, dome.position().y, at.z});
    b_coll_on2 = true;
  }
  if (b_coll_on2 && at.y > kStuntHeight) {
    b_coll_on2 = false;
    setTilesPassable(false);
    callLater("cam_fo0", 1);
  }
}

void jet_ski_stunt_1::cam_fo0() {
  stuntCamera().setActive(false);
}

void jet_ski_stunt_1::onTriggerExit(GameObject&) {
  // The ramp does not slow time itself; this undoes a scale lowered elsewhere, as slow_motion
  // does.
  callLater("RESUME_TIME", kResumeAfter);
}

void jet_ski_stunt_1::RESUME_TIME() {
  setTimeScale(*this, 1);
}

void jet_ski_stunt_1::describe(TypeBuilder<jet_ski_stunt_1>& t) {
  t.field("jetski", &jet_ski_stunt_1::jetski)
      .field("b_coll_on", &jet_ski_stunt_1::b_coll_on)
      .field("b_coll_on2", &jet_ski_stunt_1::b_coll_on2)
      .method("ROTX", &jet_ski_stunt_1::ROTX)
      .method("cam_fo0", &jet_ski_stunt_1::cam_fo0)
      .method("RESUME_TIME", &jet_ski_stunt_1::RESUME_TIME);
}

// ---------------------------------------------------------------- barrel load

void BarrelEffect::update() {
  GameObject* vehicle = truck.get();
  auto* controller = vehicle ? vehicle->getComponent<CarController>() : nullptr;
  GameObject* first = particels.get();
  GameObject* second = partic.get();
  if (!controller || !first || !second) {
    reportOnce(*this, reported_,
               !controller ? "field \"truck\" is no vehicle with a CarController; skipped"
                           : "fields \"particels\" and \"partic\" must both refer to objects; skipped");
    return;
  }
  // Cleared once the fields are good, so a fault that returns later is reported again.
  reported_ = false;
  const bool standing = controller->speed() <= kStandingSpeed;
  // Speed 4 switches both effects off, 4.1 switches them on. A shake already pending is not
  // cancelled when the truck drives off.
  first->setActive(!standing);
  second->setActive(!standing);
  // A shake 2.3 s after the truck was found standing, one waiting at a time: asked for every frame,
  // they would pile up while the game is paused and all fire at once on resume.
  if (standing && !isCallPending("wait")) callLater("wait", kShakeAfter);
}

void BarrelEffect::wait() {
  // The sine keeps the tilt within one degree either way: at 10 s it is sin(20), about 0.91
  // degrees on all three axes. The pose replaces the previous rotation and holds until the next
  // call.
  const float wobble = static_cast<float>(std::sin(2 * app().time().time()));
  object().setLocalEulerAngles({wobble, wobble, wobble});
}

void BarrelEffect::describe(TypeBuilder<BarrelEffect>& t) {
  t.field("truck", &BarrelEffect::truck)
      .field("particels", &BarrelEffect::particels)
      .field("partic", &BarrelEffect::partic)
      .method("wait", &BarrelEffect::wait);
}

// ---------------------------------------------------------------- level-1 label

void tagScrript::update() {
  GameManager& gm = GameManager::Instance();
  if (!gm.firsttimetag || !gm.showtag || gm.i_CurrentLevel != 1) return;
  // If the label is missing, firsttimetag stays set and the search is repeated next frame, with
  // reported_ carrying over between the attempts.
  GameObject* label = findOrReport(*this, "tag1", reported_, "to pop up");
  if (!label) return;
  Tweens::of(app())
      .scaleTo(*label, Vec3::one())
      .time(1)
      .easing(ease::kLinear)
      .onComplete(&tagScrript::hidetags, object())
      .start();
  // Cleared once the tween has started; otherwise every following frame would start another one.
  gm.firsttimetag = false;
}

void tagScrript::hidetags() {
  GameObject* label = findOrReport(*this, "tag1", reported_, "to put away");
  if (!label) return;
  // Runs when the one-second pop-up completes, so the label has shrunk away about 9 s after it
  // began to appear: 1 + 7 + 1. It is scaled to zero but not deactivated.
  Tweens::of(app()).scaleTo(*label, Vec3::zero()).time(1).delay(7).easing(ease::kLinear).start();
}

void tagScrript::describe(TypeBuilder<tagScrript>& t) {
  t.method("hidetags", &tagScrript::hidetags);
}

// ---------------------------------------------------------------- follower

void finding::start() {
  auto* own = object().getComponent<NavAgent>();
  if (!own) report(*this, "no NavAgent on this object; it stays where it is");
  agent = Ref<NavAgent>(own);
}

void finding::update() {
  NavAgent* walker = agent.get();
  GameObject* goal = target.get();
  // Set anew each frame because the target may move. Without an agent or a target, no new
  // destination is given.
  if (walker && goal) walker->setDestination(goal->position());
}

void finding::describe(TypeBuilder<finding>& t) {
  t.field("target", &finding::target).field("agent", &finding::agent);
}

// Called by registerMissionsTypes; a component added to this file needs its own line here.
void registerPickupTypes(TypeRegistry& registry) {
  registry.add<rings_collect>("rings_collect");
  registry.add<timerincrease>("timerincrease");
  registry.add<slow_motion>("slow_motion");
  registry.add<jet_ski_stunt_1>("jet_ski_stunt_1");
  registry.add<BarrelEffect>("BarrelEffect");
  registry.add<tagScrript>("tagScrript");
  registry.add<finding>("finding");
}

}  // namespace mr
