/*
 * Requests tweens for scene objects and leaves the motion itself to the tween facility. Spins and
 * the configured rotation ask once from start(), while traffic and arrows repeat their request
 * from update() and rely on duplicates being dropped. Swinging pairs alternate two tweens through
 * completion callbacks. The crank alone keeps adjusting a running tween, from update() and from a
 * timer.
 */
#include "scenery/tween_loops.h"

#include "core/game_manager.h"
#include "platform/engine/scene_objects.h"

namespace mr {

namespace {

// The speed is in degrees per second, so a run's duration follows from the angle it travels.
void spin(Component& c, Axes axis, float target, double speed, LoopType loop, Space space) {
  Tweens::of(c.app())
      .rotateTo(c.object(), axis, target)
      .speed(speed)
      .easing(ease::kLinear)
      .loop(loop)
      .space(space)
      .start();
}

// Asked for every frame: the facility drops the request while the same tween runs.
void drive(Component& c, const char* name, float z, double seconds, LoopType loop, bool& reported) {
  // The search by name is repeated every frame, so an object that becomes active later is still
  // picked up. The flag lives in the component, which keeps a missing one from being logged each
  // frame.
  GameObject* o = findOrReport(c, name, reported, "to move");
  if (!o) return;
  Tweens::of(c.app()).moveTo(*o, Axes::Z, z).time(seconds).loop(loop).easing(ease::kLinear).local().start();
}

}  // namespace

// ---------------------------------------------------------------- spins

// The spins are seamless when the object starts at angle 0 on its axis: each run then travels a
// whole number of turns.
void LoopRotate::start() {
  spin(*this, Axes::Z, -1080, 250, LoopType::Loop, Space::Local);
}
void LoopRotateOrn::start() {
  spin(*this, Axes::X, 1080, 100, LoopType::Loop, Space::Local);
}
void MOVETRYE::start() {
  spin(*this, Axes::X, -1080, 35, LoopType::Loop, Space::World);
}
void cartrye::start() {
  spin(*this, Axes::X, -1080, 300, LoopType::Loop, Space::World);
}
void loadingrota::start() {
  spin(*this, Axes::Z, -1080, 100, LoopType::Loop, Space::World);
}

void Rotation::start() {
  // This turn has to come before the spin is requested, since the tween starts from the angle it
  // finds.
  object().rotate({0, 0, 5}, Space::Local);
  // From about 5 degrees the turn travels -14645 degrees: some twelve minutes at 20 per second.
  spin(*this, Axes::Z, -15000, 20, LoopType::None, Space::World);
}

// ---------------------------------------------------------------- the crank

namespace {
constexpr float kCrankStill = 0.3f;  // below this bicycle speed the crank stands
}

void LoopRotate_X::start() {
  // From 0 the spin travels 107640 degrees: 538.2 s at 200 degrees per second.
  spin(*this, Axes::X, 108000, 200, LoopType::Loop, Space::Local);
  // Called after the spin exists, because it pauses, paces or resumes that tween. With `speed`
  // still 0 the crank is paused at once; the call also begins the half-second cycle.
  rotate_round();
}

// Checking every frame stops the crank without waiting for the timer. Resuming is left to
// rotate_round(), so the crank may start up to about half a second after the bicycle.
void LoopRotate_X::update() {
  if (speed < kCrankStill) Tweens::of(app()).pause(object());
}

// The pace depends on what came before: at speed 5 a crank that has not yet reached 10 keeps its
// initial 200 degrees per second, but after a stretch at 15 it keeps about 300.
void LoopRotate_X::rotate_round() {
  Tweens& tweens = Tweens::of(app());
  if (speed < kCrankStill) {
    tweens.pause(object());
  } else {
    // 360 s is about 300 degrees per second, 225 s about 480; below 10 the last pace stays.
    if (speed >= 10)
      tweens.running(object(), TweenKind::Rotate).setDuration(speed > 10 && speed < 20 ? 360 : 225);
    tweens.resume(object());
  }
  // Rescheduled in the paused case too, as this method is what resumes the spin.
  callLater("rotate_round", 0.5);
}

void LoopRotate_X::describe(TypeBuilder<LoopRotate_X>& t) {
  t.field("speed", &LoopRotate_X::speed).method("rotate_round", &LoopRotate_X::rotate_round);
}

// ---------------------------------------------------------------- a configured rotation

void moveTOO::start() {
  std::optional<Axes> axes = parseAxes(axis);
  // A successful parse is not enough: the result must also be one single axis. Both settings are
  // checked before a tween is built, so a bad one leaves the object untouched.
  if (!axes || (*axes != Axes::X && *axes != Axes::Y && *axes != Axes::Z)) {
    report(*this, "axis \"" + axis + "\" is not \"x\", \"y\" or \"z\"; nothing rotates");
    return;
  }
  if (timeOrSpeed != "time" && timeOrSpeed != "speed") {
    report(*this, "timeOrSpeed \"" + timeOrSpeed + "\" is not \"time\" or \"speed\"; nothing rotates");
    return;
  }
  // The rotation runs once (no loop) with linear easing.
  TweenBuilder b =
      Tweens::of(app()).rotateTo(object(), *axes, value).delay(delay).easing(ease::kLinear).local();
  // With a value of 90 from angle 0 and ThatValueTime 2, "time" takes 2 seconds and "speed" takes
  // 45.
  if (timeOrSpeed == "time")
    std::move(b).time(ThatValueTime).start();
  else
    std::move(b).speed(ThatValueTime).start();
}

void moveTOO::describe(TypeBuilder<moveTOO>& t) {
  t.field("axis", &moveTOO::axis)
      .field("value", &moveTOO::value)
      .field("timeOrSpeed", &moveTOO::timeOrSpeed)
      .field("ThatValueTime", &moveTOO::ThatValueTime)
      .field("delay", &moveTOO::delay);
}

// ---------------------------------------------------------------- traffic and arrows

void CYCLEMOVE::update() {
  drive(*this, "Model_Truck", 208, 90, LoopType::Loop, reported_);
}
void carsmove1::update() {
  drive(*this, "Car_6", 460.5f, 15, LoopType::Loop, reported_);
}
void carmove2::update() {
  drive(*this, "Car_7", 210, 25, LoopType::Loop, reported_);
}

void move::update() {
  // The level is read every frame, so the arrow follows a change of level. Other levels skip the
  // lookup and therefore log nothing.
  switch (GameManager::Instance().i_CurrentLevel) {
    case 1:
      drive(*this, "arrow1", -180, 1, LoopType::PingPong, reported_);
      break;
    case 2:
      drive(*this, "arrow2", 99, 1, LoopType::PingPong, reported_);
      break;
    case 3:
      drive(*this, "arrow3", -415, 1, LoopType::PingPong, reported_);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- swinging pairs

void SwingPair::start() {
  startMoving();
}
// The first leg starts from wherever the object was placed; later ones start from the down target.
void SwingPair::startMoving() {
  go(upLeg(), &SwingPair::moveDown);
}
void SwingPair::moveDown() {
  go(downLeg(), &SwingPair::startMoving);
}

// The legs are virtual and fetched anew for each call, so a level change takes effect at the next
// leg. The target fills all three components, and `axis_` picks the one that is moved.
void SwingPair::go(const SwingLeg& leg, void (SwingPair::*next)()) {
  Tweens::of(app())
      .tween(object(), kind_, TweenMode::To, axis_, Vec3{leg.target, leg.target, leg.target})
      .speed(leg.speed)
      .delay(leg.delay)
      .easing(ease::kLinear)
      .local()
      .onComplete(next, object())
      .start();
}

SwingLeg jack::upLeg() const {
  return {-0.5f, 3, 0.5};
}
SwingLeg jack::downLeg() const {
  // Level 3 travels 0.95 units from the up target instead of 0.9.
  return {GameManager::Instance().i_CurrentLevel == 3 ? -1.45f : -1.4f, 3, 0};
}

SwingLeg jack1::upLeg() const {
  switch (GameManager::Instance().i_CurrentLevel) {
    case 7:
      return {0.7f, 3, 0.2};
    case 6:
      return {-0.2f, 3, 0.2};
    default:
      return {-0.5f, 3, 0.3};
  }
}

// These cases must match those in upLeg(), since the two targets together set the stroke. On level
// 6 it runs from -0.2 to -1.3, 1.1 units at speed 3, or about 0.37 seconds.
SwingLeg jack1::downLeg() const {
  switch (GameManager::Instance().i_CurrentLevel) {
    case 7:
      return {-0.2f, 3, 0};
    case 6:
      return {-1.3f, 3, 0};
    default:
      return {-1.25f, 3, 0};
  }
}

void registerTweenLoopTypes(TypeRegistry& registry) {
  registry.add<LoopRotate>("LoopRotate");
  registry.add<LoopRotateOrn>("LoopRotateOrn");
  registry.add<LoopRotate_X>("LoopRotate_X");
  registry.add<MOVETRYE>("MOVETRYE");
  registry.add<cartrye>("cartrye");
  registry.add<loadingrota>("loadingrota");
  registry.add<Rotation>("Rotation");
  registry.add<moveTOO>("moveTOO");
  registry.add<CYCLEMOVE>("CYCLEMOVE");
  registry.add<carsmove1>("carsmove1");
  registry.add<carmove2>("carmove2");
  registry.add<move>("move");
  registry.add<loopro>("loopro");
  registry.add<looproat>("looproat");
  registry.add<looproat1>("looproat1");
  registry.add<jack>("jack");
  registry.add<jack1>("jack1");
}

}  // namespace mr
