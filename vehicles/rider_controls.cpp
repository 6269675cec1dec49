#include "vehicles/rider_controls.h"

#include "platform/anim/animation.h"
#include "platform/engine/scene_objects.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"
#include "scenery/tween_loops.h"

namespace mr {

namespace {
constexpr const char* kCycleName = "ice cram cycle";
constexpr const char* kCycleClip = "Ice cream Cycle";
constexpr const char* kWheelNames[] = {"Plane033", "Plane034"};
constexpr const char* kFarmerName = "Farmer Animation";
constexpr const char* kFarmerClip = "Take 001";
constexpr float kTurnStep = 0.8f;  // degrees per frame, whatever the frame time
constexpr float kPedalRoll = -178.826f;
constexpr float kTyreSpin = 180;  // degrees per second
constexpr float kKerb = 0.2f;     // metres: the tricycle rides up a kerb this high
}  // namespace

// ---------------------------------------------------------------- the ice-cream tricycle

void CapsuleManController1::start() {
  myTransform = object().ref();
  myRigidbody = object().getComponent<RigidBody>();
  m_Animation = object().getComponent<Animation>();
}

void CapsuleManController1::spinWheels(float dt) {
  for (int w = 0; w < 2; ++w)
    if (GameObject* wheel =
            findOrReport(*this, kWheelNames[w], reportedWheel_[w], "(a wheel of the tricycle)"))
      wheel->rotate({speed * dt, 0, 0}, Space::Local);
}

namespace {
// The tricycle's body while it has a dynamic one: null otherwise.
RigidBody* rideableBody(GameObject& cycle) {
  RigidBody* body = cycle.getComponent<RigidBody>();
  return body && body->isActiveAndEnabled() && !body->isKinematic() ? body : nullptr;
}
}  // namespace

void CapsuleManController1::update() {
  const float dt = static_cast<float>(app().time().frameTime());
  if (move1) {
    speed = 10;
    speed1 = 2;
    if (GameObject* cycle = findOrReport(*this, kCycleName, reportedCycle_, "to move forward"))
      if (!rideableBody(*cycle)) cycle->translate(Vec3::forward() * (speed1 * dt), Space::Local);
  }
  if (right1) {
    speed = 150;
    speed1 = 0.8f;
    if (GameObject* cycle = findOrReport(*this, kCycleName, reportedCycle_, "to play its ride")) {
      if (auto* anim = cycle->getComponent<Animation>())
        anim->play(kCycleClip);
      else
        reportOnce(*this, reportedClip_, std::string("\"") + kCycleName + "\" carries no Animation");
    }
    object().rotate({0, kTurnStep, 0}, Space::Local);
    spinWheels(dt);
  }
  if (left1) {
    speed1 = 0.8f;
    object().rotate({0, -kTurnStep, 0}, Space::Local);
    speed = 150;
    spinWheels(dt);
  }
}

// A tricycle with a dynamic body rides on the ground: every physics step its body goes at the
// forward speed along its heading while the button is held, and stands otherwise (its tyres do not
// slide on the ground, the controller holds it); gravity keeps it on the ground, walls stop it, and
// it rides up kerbs.
void CapsuleManController1::physicsStep() {
  GameObject* cycle = world().find(kCycleName);
  RigidBody* body = cycle ? rideableBody(*cycle) : nullptr;
  if (!body) return;
  Vec3 heading = cycle->forward();
  heading.y = 0;
  heading = length(heading) > 1e-4f ? normalized(heading) : Vec3::forward();
  body->setVelocity(heading * (move1 ? speed1 : 0.0f) + Vec3::up() * body->velocity().y);
  if (move1) climbStep(*cycle, heading, kKerb);
}

Sequence CapsuleManController1::DialogTimer() {
  co_await seconds(5);
  if (GameObject* farmer = findOrReport(*this, kFarmerName, reportedFarmer_, "to wave")) {
    if (auto* anim = farmer->getComponent<Animation>())
      anim->play(kFarmerClip);
    else
      report(*this, std::string("\"") + kFarmerName + "\" carries no Animation");
  }
  co_await seconds(8);
}

void CapsuleManController1::describe(TypeBuilder<CapsuleManController1>& t) {
  t.field("myTransform", &CapsuleManController1::myTransform)
      .field("myRigidbody", &CapsuleManController1::myRigidbody)
      .field("m_Animation", &CapsuleManController1::m_Animation)
      .field("speed", &CapsuleManController1::speed)
      .field("move1", &CapsuleManController1::move1)
      .field("stop1", &CapsuleManController1::stop1)
      .field("left1", &CapsuleManController1::left1)
      .field("right1", &CapsuleManController1::right1)
      .field("speed1", &CapsuleManController1::speed1)
      .method("movedown", &CapsuleManController1::movedown)
      .method("moveup", &CapsuleManController1::moveup)
      .method("leftdown", &CapsuleManController1::leftdown)
      .method("leftup", &CapsuleManController1::leftup)
      .method("rightdown", &CapsuleManController1::rightdown)
      .method("rightup", &CapsuleManController1::rightup)
      .method("stop", &CapsuleManController1::stop)
      .method("DialogTimer", &CapsuleManController1::DialogTimer);
}

// ---------------------------------------------------------------- bicycle crank, pedals, wheels

void bicycle_p_control::start() {
  if (GameObject* crank = fieldOrReport(*this, pedal, "pedal")) crank_ = &crank->addComponent<LoopRotate_X>();
}

void bicycle_p_control::update() {
  LoopRotate_X* crank = crank_.get();
  if (!crank) return;
  if (const Motorbike* bike = object().getComponent<Motorbike>()) crank->speed = bike->speed();
}

void bicycle_p_control::describe(TypeBuilder<bicycle_p_control>& t) {
  t.field("pedal", &bicycle_p_control::pedal);
}

void pedal_straight::update() {
  ++i;
  if (i % 5 != 0) return;
  // The quaternion's x and y parts (between -1 and 1) are taken as angles in degrees.
  const Quat q = object().localRotation();
  object().setRotation(Quat::euler({q.x, q.y, kPedalRoll}));
}

void pedal_straight::describe(TypeBuilder<pedal_straight>& t) {
  t.field("i", &pedal_straight::i);
}

void TyreRotation::update() {
  object().rotate({kTyreSpin * static_cast<float>(app().time().frameTime()), 0, 0}, Space::Local);
}

void registerRiderControlTypes(TypeRegistry& registry) {
  registry.add<CapsuleManController1>("CapsuleManController1");
  registry.add<CapsuleManController>("CapsuleManController");
  registry.add<bicycle_p_control>("bicycle_p_control");
  registry.add<pedal_straight>("pedal_straight");
  registry.add<TyreRotation>("TyreRotation");
}

}  // namespace mr
