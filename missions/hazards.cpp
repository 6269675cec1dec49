/*
 * Holds the level hazards: components that answer collisions and triggers by tag and push or turn
 * a body, drain a health bar, drop a bridge or end the run. Failures go out through claimFailure
 * or requestResult, at once or after a named delayed call that leaves time for an animation or a
 * fire. The components do not call one another; they meet in GameManager, whose popcheck is tested
 * before some of the claims and whose current level picks damage and heights. Where an effect is
 * left to the next frame, a trigger handler sets a flag that update() uses up.
 */
#include "missions/hazards.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "missions/mission_steps.h"
#include "platform/anim/animation.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {

bool tagged(const Collision& contact, const char* tag) {
  const GameObject* o = contact.other.get();
  return o && o->compareTag(tag);
}

// The object's world heading in [0, 360). Read-backs of a heading just set come back a hair off
// (90 reads 89.99999), so headings are taken to a thousandth of a degree.
float headingOf(const GameObject& o) {
  float h = std::round(o.eulerAngles().y * 1000.0f) / 1000.0f;
  // Rounding can reach the upper end: 359.9996 becomes 360, which is brought back to 0 to keep the
  // range half open.
  return h >= 360.0f ? h - 360.0f : h;
}

// Sets pitch and roll to 0 as well, which is what rights a tilted vehicle. It writes local angles
// while headingOf() reads world ones, so the two agree where no parent is rotated.
void setHeading(GameObject& o, float heading) {
  o.setLocalEulerAngles({0, heading, 0});
}

// Shows `fraction` of a health bar from the left.
void showHealth(GameObject& bar, float fraction) {
  auto* sprite = &requireComponent<ClippedSprite>(bar, "ClippedSprite", {.field = "health bar"});
  sprite->clipRect = {0, 0, fraction, 1};
}

}  // namespace

// ---------------------------------------------------------------- gameover

void gameover::onCollisionEnter(const Collision& contact) {
  GameManager& gm = GameManager::Instance();
  // A non-zero popcheck, such as the 1 that damager::wait() sets, blocks the claim.
  if (!tagged(contact, "Hadler") || gm.popcheck != 0) return;
  gm.falling = true;
  FailureClaim how;
  how.collapseResultButtons = true;
  how.hideRefresh = true;
  claimFailure(*this, how);
}

void gameover::onTriggerEnter(GameObject& other) {
  GameManager& gm = GameManager::Instance();
  if (!other.compareTag("road") || gm.popcheck != 0) return;
  gm.falling = true;
  FailureClaim how;
  how.hideRefresh = true;
  claimFailure(*this, how);
}

void gameover::describe(TypeBuilder<gameover>&) {}

// ---------------------------------------------------------------- gameoverTrigger

void gameoverTrigger::onCollisionEnter(const Collision& contact) {
  if (tagged(contact, "TrafficCar")) requestResult(*this, MissionResult::GameOver);
}

void gameoverTrigger::describe(TypeBuilder<gameoverTrigger>&) {}

// ---------------------------------------------------------------- PlayerHealth

namespace {
CarController& aiCarOf(const PlayerHealth& health) {
  GameObject& car = requireField(health.aicar, health.typeName(), "aicar");
  return requireComponent<CarController>(car, "CarController",
                                         {.field = "PlayerHealth.aicar", .bracketed = true});
}
}  // namespace

// A negative amount, to be added to the bar; exactly 30 still counts as slow. From a full 1 at
// level 8, fast rams empty the bar in 8 and slow ones in 15 (15 x 0.0675 = 1.0125).
float PlayerHealth::ramDamage(int level, float aiSpeed) {
  if (level <= 7) return aiSpeed > 30 ? -0.2f : -0.1f;
  return aiSpeed > 30 ? -0.125f : -0.0675f;
}

void PlayerHealth::update() {
  CarController& car = aiCarOf(*this);
  carspeed = car.speed();
  requireComponent<AiDriver>(car.object(), "AiDriver", {.field = "PlayerHealth.aicar", .bracketed = true})
      .setEnabled(carspeed > 0);
}

void PlayerHealth::onTriggerEnter(GameObject& other) {
  GameManager& gm = GameManager::Instance();
  if (other.compareTag("myCar")) {
    carspeed = aiCarOf(*this).speed();
    // barfilling is a 32-bit float: eight rams of 0.125 empty it exactly, five of 0.2 leave a crumb.
    gm.barfilling += ramDamage(gm.i_CurrentLevel, carspeed);
    showHealth(requireField(bar, typeName(), "bar"), gm.barfilling);
  }
  // Tested on every trigger entry, not just on rams. The health is kept in GameManager, so several
  // components of this type would drain one value.
  if (gm.barfilling <= 0 && gm.popcheck == 0) claimFailure(*this);
}

void PlayerHealth::describe(TypeBuilder<PlayerHealth>& t) {
  t.field("bar", &PlayerHealth::bar)
      .field("aicar", &PlayerHealth::aicar)
      .field("carspeed", &PlayerHealth::carspeed);
}

// ---------------------------------------------------------------- attack

void attack::start() {
  speed = 3;
}

void attack::physicsStep() {
  if (check) return;
  const float step = static_cast<float>(app().time().physicsStepLength());
  // Moves along the heading set at the end of the last step and only then turns to the target, so
  // the chase lags by one step. With a 0.02 s step, speed 3 gives 0.06 units.
  object().translate(Vec3::forward() * (speed * step), Space::Local);
  if (GameObject* target = Target.get()) object().lookAt(target->position());
}

void attack::onCollisionEnter(const Collision& contact) {
  GameObject* other = contact.other.get();
  if (!other || !other->compareTag("myCar")) return;
  auto* body = other->getComponent<RigidBody>();
  // A tagged part without its own RigidBody does not stop the chase: `check` stays false and the
  // object keeps moving.
  if (!body) return;
  body->setKinematic(true);  // the player is stopped where it stands
  check = true;
  if (auto* animation = object().getComponent<Animation>())
    animation->play("Attack");
  else
    app().log().error("attack on \"" + object().name() + "\": no Animation to play \"Attack\" with");
  speed = 0;
  callLater("wait", 1);
}

void attack::wait() {
  FailureClaim how;
  how.markFalling = true;
  how.setPopcheck = false;
  claimFailure(*this, how);
}

void attack::describe(TypeBuilder<attack>& t) {
  t.field("Target", &attack::Target)
      .field("speed", &attack::speed)
      .field("check", &attack::check)
      .method("wait", &attack::wait);
}

// ---------------------------------------------------------------- damager

void damager::hit() {
  // A quarter is exact in binary, so a bar at 1 reaches exactly 0 on the fourth hit and the <= 0
  // tests need no tolerance.
  barprogress -= 0.25f;
  showHealth(requireField(bar, typeName(), "bar"), barprogress);
}

void damager::onCollisionEnter(const Collision& contact) {
  GameManager& gm = GameManager::Instance();
  if (tagged(contact, "force") || tagged(contact, "Head")) {
    hit();
  } else if (tagged(contact, "down")) {
    requireComponent<RigidBody>(object(), "rigid body").setAngularVelocity({2, 2, 0});
    hit();
  }
  if (barprogress <= 0) {
    hidecontrols();
    gm.gameover = true;
    gm.f_Seconds += 3;
    callLater("wait", 0.5);
  }
}

void damager::onTriggerEnter(GameObject& other) {
  GameManager& gm = GameManager::Instance();
  if (other.compareTag("jump")) {
    jump = true;
    RigidBody& body = requireComponent<RigidBody>(object(), "rigid body");
    body.addForce(object().up() * 100000.0f);
    body.setAngularVelocity({5, 5, 5});
  } else if (other.compareTag("up")) {
    requireComponent<RigidBody>(object(), "rigid body").setAngularVelocity({1, 1, 1});
    hit();
  }
  if (barprogress <= 0) {
    requireField(man, typeName(), "man").setActive(false);
    fir = true;
    hidecontrols();
    gm.gameover = true;
    gm.f_Seconds += 3;
    callLater("wait", 3);
  }
}

void damager::update() {
  if (fir) {
    requireField(fire, typeName(), "fire").setActive(true);
    fir = false;
  }
  if (!jump) return;
  const int level = GameManager::Instance().i_CurrentLevel;
  Tweens& tweens = Tweens::of(app());
  auto lower = [&](const ObjectRef& o, const char* field, float y) {
    tweens.moveTo(requireField(o, typeName(), field), Axes::Y, y)
        .delay(0.1)
        .local()
        .speed(5)
        .easing(ease::kLinear)
        .start();
  };
  if (level == 6) lower(line1, "line1", -7.5f);
  if (level == 10)
    lower(line2, "line2", 4.5f);
  else
    lower(line, "line", -7.56f);
  // Timed, not tied to the end of the moves above; a change to their delay, speed or distance may
  // need a different wait.
  callLater("wait1", 2);
  jump = false;
}

// Second half of the jump move: at half the speed, a line goes down from the height update() sent
// it to, for `line` from -7.56 to -9.33, 1.77 lower. The level tests must match those in update(),
// or a line would be left at its first height.
void damager::wait1() {
  const int level = GameManager::Instance().i_CurrentLevel;
  Tweens& tweens = Tweens::of(app());
  auto settle = [&](const ObjectRef& o, const char* field, float y) {
    tweens.moveTo(requireField(o, typeName(), field), Axes::Y, y)
        .local()
        .speed(2.5)
        .easing(ease::kLinear)
        .start();
  };
  if (level == 6) settle(line1, "line1", -9.26f);
  if (level == 10)
    settle(line2, "line2", 2.03f);
  else
    settle(line, "line", -9.33f);
}

void damager::hidecontrols() {
  World& w = world();
  requireField(bar1, typeName(), "bar1").setActive(false);
  hidePauseButton(w);
  setDrawn(requireObject(w, "TimerText"), false);
  setDrawn(requireObject(w, "TimerBg"), false);
  collapseControls(controls, *this);
  hidePlayButtons();
}

void damager::wait() {
  GameManager& gm = GameManager::Instance();
  // Runs 0.5 or 3 s after the bar emptied. If the game was won or paused in between, or `time` is
  // set, the request is dropped and popcheck stays as it was.
  if (gm.gamewin || gm.pause || gm.time) return;
  gm.popcheck = 1;
  requestResult(*this, MissionResult::GameOver);
}

void damager::describe(TypeBuilder<damager>& t) {
  t.field("bar", &damager::bar)
      .field("man", &damager::man)
      .field("fire", &damager::fire)
      .field("bar1", &damager::bar1)
      .field("line", &damager::line)
      .field("line1", &damager::line1)
      .field("line2", &damager::line2)
      .field("barprogress", &damager::barprogress)
      .field("fir", &damager::fir)
      .field("jump", &damager::jump)
      .field("controls", &damager::controls)
      .method("wait", &damager::wait)
      .method("wait1", &damager::wait1)
      .method("hidecontrols", &damager::hidecontrols);
}

// ---------------------------------------------------------------- force

bool force::alongAnAxis(float h) {
  // Within 10 degrees of 0, 90, 180 or 270, ends included: 95 passes, 45 and 101 do not. The first
  // range covers the side just below a full turn.
  return (h >= 350 && h <= 360) || (h >= 0 && h <= 10) || (h >= 80 && h <= 100) || (h >= 170 && h <= 190) ||
         (h >= 260 && h <= 280);
}

void force::onCollisionEnter(const Collision& contact) {
  if (tagged(contact, "force"))
    requireComponent<RigidBody>(object(), "rigid body").addForce(object().right() * 40000.0f);
}

void force::onTriggerEnter(GameObject& other) {
  if (other.compareTag("force")) {
    if (alongAnAxis(headingOf(object())))
      requireComponent<RigidBody>(object(), "rigid body").addForce(object().forward() * 800000.0f);
  } else if (other.compareTag("slow")) {
    app().time().setTimeScale(0.1f);
    callLater("wait", 0.35);  // scaled: 3.5 real seconds
  }
}

void force::wait() {
  app().time().setTimeScale(1);
  // Level 1 sets the vehicle upright again, keeping its heading.
  if (GameManager::Instance().i_CurrentLevel == 1) setHeading(object(), object().localEulerAngles().y);
}

void force::describe(TypeBuilder<force>& t) {
  t.method("wait", &force::wait);
}

// ---------------------------------------------------------------- collisionmove

void collisionmove::onCollisionStay(const Collision& contact) {
  GameObject& self = object();
  if (tagged(contact, "move")) {
    // Two separate tests, each with a fresh reading: 300 becomes 90 and stays there, 45 becomes 0.
    // The second depends on the rounding in headingOf(), since a raw 89.99999 after setting 90
    // would count as below 90 and turn the object to 0.
    if (headingOf(self) > 90) setHeading(self, 90);
    if (headingOf(self) < 90) setHeading(self, 0);
  } else if (tagged(contact, "win")) {
    const float h = headingOf(self);
    // One change per contact step, with 90 to 120 left alone. A heading of 200 goes to 0 in the
    // first step and to 90 in the next, where it stays.
    if (h < 90)
      setHeading(self, 90);
    else if (h > 120)
      setHeading(self, 0);
  }
}

void collisionmove::describe(TypeBuilder<collisionmove>&) {}

// ---------------------------------------------------------------- newhadel

void newhadel::onCollisionEnter(const Collision& contact) {
  if (tagged(contact, "jump"))
    requireComponent<RigidBody>(object(), "rigid body").setAngularVelocity({0, 20, 0});
}

void newhadel::describe(TypeBuilder<newhadel>&) {}

// ---------------------------------------------------------------- Bridg

void Bridg::start() {
  // Appended in child order, which is the order the planks fall in.
  for (const ObjectRef& child : object().children()) BrigdePart.push_back(child);
}

void Bridg::onTriggerEnter(GameObject& other) {
  if (other.compareTag("myCar")) startSequence(DestroyBridge());
}

// Drops the planks one after the other, 0.35 s apart. Erasing a plank brings the next one to the
// same index: with three, i stays 0 through two erasures, then the last plank, which is kept,
// moves i to 1 and ends the loop after about 1.05 s.
Sequence Bridg::DestroyBridge() {
  constexpr double kStep = 0.35;
  std::size_t i = 0;
  while (i < BrigdePart.size()) {
    // A copy: another entry of the vehicle can start a second sequence that erases from the vector
    // during the wait, which would invalidate a reference into it.
    const ObjectRef part = BrigdePart[i];
    GameObject* plank = part.get();
    if (!plank) {  // destroyed meanwhile: nothing left to drop
      BrigdePart.erase(BrigdePart.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    requireComponent<RigidBody>(*plank, "rigid body").setKinematic(false);  // it falls
    co_await seconds(kStep);
    if (GameObject* fallen = part.get()) {
      requireComponent<BoxCollider>(*fallen, "BoxCollider", {.field = "bridge plank"})
          .setTrigger(true);  // the vehicle passes through it now
    }
    // Another sequence may have changed the list meanwhile: find the plank again.
    auto at = std::find(BrigdePart.begin(), BrigdePart.end(), part);
    if (at == BrigdePart.end()) continue;  // gone already; `i` holds the next one
    i = static_cast<std::size_t>(at - BrigdePart.begin());
    if (i + 1 < BrigdePart.size())
      BrigdePart.erase(at);  // the last plank stays in the list
    else
      ++i;
  }
}

void Bridg::wait() {
  requireField(waring, typeName(), "waring").setActive(false);
}

void Bridg::describe(TypeBuilder<Bridg>& t) {
  t.field("waring", &Bridg::waring)
      .field("BrigdePart", &Bridg::BrigdePart)
      .method("DestroyBridge", &Bridg::DestroyBridge)
      .method("wait", &Bridg::wait);
}

// ----------------------------------------------------------------

void registerHazardTypes(TypeRegistry& registry) {
  registry.add<gameover>("gameover");
  registry.add<gameoverTrigger>("gameoverTrigger");
  registry.add<PlayerHealth>("PlayerHealth");
  registry.add<attack>("attack");
  registry.add<damager>("damager");
  registry.add<force>("force");
  registry.add<collisionmove>("collisionmove");
  registry.add<newhadel>("newhadel");
  registry.add<Bridg>("Bridg");
}

}  // namespace mr
