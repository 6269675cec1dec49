#include "platform/physics/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/app.h"
#include "platform/engine/world.h"
#include "platform/physics/physics_internal.h"

namespace mr {

namespace {

constexpr float kKmh = 3.6f;

btRigidBody* chassisOf(const GameObject& o) {
  const RigidBody* rb = o.getComponent<RigidBody>();
  return rb && PhysicsAccess::proxy(*rb) ? PhysicsAccess::proxy(*rb)->rigid : nullptr;
}

float moveTowards(float value, float target, float maxDelta) {
  if (std::abs(target - value) <= maxDelta) return target;
  return value + (target > value ? maxDelta : -maxDelta);
}

// The control of type T on an object the car was given, while that object is active.
template <class T>
T* control(const ObjectRef& ref) {
  GameObject* o = ref.get();
  return o && o->activeInHierarchy() ? o->getComponent<T>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the raycast vehicle

void* VehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                btVehicleRaycasterResult& result) {
  const std::optional<RayResult> hit = exactRayTest(
      *world, from, to, [this](const btCollisionObject& o) { return &o != self && o.hasContactResponse(); });
  if (!hit) return nullptr;
  result.m_hitPointInWorld = hit->point;
  result.m_hitNormalInWorld = hit->normal;
  result.m_distFraction = hit->fraction;
  return const_cast<btCollisionObject*>(hit->object);
}

void Physics::Impl::dropRig(CarRig& rig) {
  rig.vehicle.reset();
  rig.chassis = nullptr;
}

void Physics::Impl::dropRigsOn(const btRigidBody* body) {
  for (auto& rig : rigs)
    if (rig->chassis == body) dropRig(*rig);
}

// ---------------------------------------------------------------- car controller

void CarController::setHalfTrack(float v) {
  layout_.halfTrack = v;
  set_ |= kSetHalfTrack;
}
void CarController::setFrontAxle(float v) {
  layout_.frontAxle = v;
  set_ |= kSetFrontAxle;
}
void CarController::setRearAxle(float v) {
  layout_.rearAxle = v;
  set_ |= kSetRearAxle;
}
void CarController::setAxleHeight(float v) {
  layout_.axleHeight = v;
  set_ |= kSetAxleHeight;
}

namespace {

struct Bounds {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  bool empty() const { return lo.x > hi.x; }
  void add(const Vec3& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
};

// The box a collider fills in its own object's space (before the object's scale).
Bounds localBounds(const Collider& c) {
  const ColliderShape s = c.shape();
  Bounds b;
  Vec3 half;
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      half = s.size * 0.5f;
      break;
    case ColliderShape::Kind::Sphere:
      half = Vec3::one() * s.radius;
      break;
    case ColliderShape::Kind::Capsule: {
      half = Vec3::one() * s.radius;
      const float along = std::max(s.height * 0.5f, s.radius);
      (s.direction == 0 ? half.x : s.direction == 1 ? half.y : half.z) = along;
      break;
    }
    case ColliderShape::Kind::Mesh:
      if (s.vertices)
        for (const Vec3& v : *s.vertices) b.add(v);
      return b;
  }
  half = {std::abs(half.x), std::abs(half.y), std::abs(half.z)};
  b.add(c.center() - half);
  b.add(c.center() + half);
  return b;
}

// The solid colliders that make up the body of `car` (its own and those of descendants without a
// body of their own), as a box in the car's unscaled own space.
Bounds chassisBounds(const GameObject& car) {
  Bounds out;
  const Quat inv = car.rotation().inverse();
  const Vec3 origin = car.position();
  auto visit = [&](auto& self, const GameObject& o) -> void {
    for (const auto& comp : o.components()) {
      const auto* c = dynamic_cast<const Collider*>(comp.get());
      if (!c || !c->enabled() || c->isTrigger()) continue;
      const Bounds b = localBounds(*c);
      if (b.empty()) continue;
      for (int k = 0; k < 8; ++k) {
        const Vec3 corner{k & 1 ? b.hi.x : b.lo.x, k & 2 ? b.hi.y : b.lo.y, k & 4 ? b.hi.z : b.lo.z};
        out.add(inv * (o.transformPoint(corner) - origin));
      }
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) {
      const GameObject* ch = o.child(i);
      if (!ch || !ch->activeInHierarchy() || ch->getComponent<RigidBody>()) continue;
      self(self, *ch);
    }
  };
  visit(visit, car);
  return out;
}

std::string number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

}  // namespace

std::optional<CarController::WheelLayout> CarController::wheelLayout(std::string& error) const {
  const RigidBody* body = object().getComponent<RigidBody>();
  if (!body) {
    error = "it has no RigidBody";
    return std::nullopt;
  }
  if (body->mass() < 1e-3f) {
    error = "its RigidBody has no mass (a car needs a mass above 0)";
    return std::nullopt;
  }
  const Bounds box = chassisBounds(object());
  if (box.empty()) {
    error = "it has no solid collider for its body (the wheels are placed from it)";
    return std::nullopt;
  }
  if (!(wheelRadius > 0) || !(suspensionRest > 0) || !(suspensionStiffness > 0)) {
    error = "its wheelRadius, suspensionRest and suspensionStiffness must be above 0";
    return std::nullopt;
  }
  WheelLayout w = layout_;
  const float inset = wheelRadius * 0.3f;  // half a tyre's width
  if (!(set_ & kSetHalfTrack)) w.halfTrack = std::max(std::min(-box.lo.x, box.hi.x) - inset, 0.1f);
  const float middle = (box.lo.z + box.hi.z) * 0.5f;
  const float reach = std::max((box.hi.z - box.lo.z) * 0.5f - wheelRadius, (box.hi.z - box.lo.z) * 0.25f);
  if (!(set_ & kSetFrontAxle)) w.frontAxle = middle + reach;
  if (!(set_ & kSetRearAxle)) w.rearAxle = middle - reach;
  if (!(set_ & kSetAxleHeight)) {
    const float g = std::abs(Physics::of(app()).gravity().y);
    const float sag = std::min(g / (4 * suspensionStiffness), suspensionRest * 0.8f);
    w.axleHeight = box.lo.y + suspensionRest - sag;
  }
  const float lowest = w.axleHeight - suspensionRest - wheelRadius;
  if (lowest >= box.lo.y) {
    error = "its wheels are above the body: they reach down to y = " + number(lowest) +
            " in the car's space, the bottom of its collider is at y = " + number(box.lo.y) +
            " (lower axleHeight, or leave it out to place the wheels from the collider)";
    return std::nullopt;
  }
  return w;
}

void CarController::onEnable() {
  Physics::Impl& m = implOf(Physics::of(app()));
  m.cars.push_back(this);
  auto rig = std::make_unique<CarRig>();
  rig->car = this;
  rig_ = rig.get();
  m.rigs.push_back(std::move(rig));
}

void CarController::onDisable() {
  Physics::Impl& m = implOf(Physics::of(app()));
  std::erase(m.cars, this);
  if (rig_) {
    m.dropRig(*rig_);
    std::erase_if(m.rigs, [this](const std::unique_ptr<CarRig>& r) { return r.get() == rig_; });
    rig_ = nullptr;
  }
  appliedThrottle_ = appliedBrake_ = appliedSteer_ = 0;
}

void CarController::update() {
  showControlSet();
}

void CarController::showControlSet() {
  if (!wheelControls && !buttonControls) return;
  if (player(world()) != this) return;
  auto show = [](const ObjectRef& ref, bool on) {
    if (GameObject* o = ref.get(); o && o->activeSelf() != on) o->setActive(on);
  };
  show(wheelControls, steeringWheel);
  show(buttonControls, !steeringWheel);
}

float CarController::speed() const {
  const RigidBody* rb = object().getComponent<RigidBody>();
  return rb ? length(rb->velocity()) * kKmh : 0.0f;
}

float CarController::forwardSpeed() const {
  const RigidBody* rb = object().getComponent<RigidBody>();
  return rb ? dot(rb->velocity(), object().forward()) * kKmh : 0.0f;
}

int CarController::wheelsOnGround() const {
  if (!rig_ || !rig_->vehicle) return 0;
  int n = 0;
  for (int i = 0; i < rig_->vehicle->getNumWheels(); ++i)
    if (rig_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
  return n;
}

CarController* CarController::player(World& world) {
  Physics* physics = world.app().facility<Physics>();
  if (!physics) return nullptr;
  CarController* marked = nullptr;
  CarController* free = nullptr;
  CarController* first = nullptr;
  auto earlier = [](CarController* a, CarController* b) {
    return !b || a->object().order() < b->object().order();
  };
  for (CarController* c : implOf(*physics).cars) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->isPlayer && earlier(c, marked)) marked = c;
    const AiDriver* ai = c->object().getComponent<AiDriver>();
    if (!(ai && ai->isActiveAndEnabled()) && earlier(c, free)) free = c;
    if (earlier(c, first)) first = c;
  }
  return marked ? marked : (free ? free : first);
}

void CarController::applyControls(double step) {
  if (!rig_) return;
  Physics::Impl& m = implOf(Physics::of(app()));
  CarRig& rig = *rig_;
  btRigidBody* chassis = chassisOf(object());
  const RigidBody* body = object().getComponent<RigidBody>();
  if (!chassis || !body || body->isKinematic()) {
    // No simulated dynamic body: nothing to drive (a kinematic car is moved by its object).
    if (rig.chassis && rig.chassis != chassis) m.dropRig(rig);
    return;
  }
  if (boat) {
    if (rig.vehicle) m.dropRig(rig);
    rig.chassis = chassis;
  } else if (rig.chassis != chassis || !rig.vehicle) {
    m.dropRig(rig);
    std::string error;
    const std::optional<WheelLayout> wheels = wheelLayout(error);
    if (!wheels) {
      if (!reported_)
        app().log().error("CarController on \"" + object().name() + "\": " + error + "; it cannot drive");
      reported_ = true;
      return;
    }
    reported_ = false;
    layout_ = *wheels;
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = suspensionStiffness;
    tuning.m_suspensionCompression = suspensionCompression;
    tuning.m_suspensionDamping = suspensionDamping;
    tuning.m_frictionSlip = frictionSlip;
    tuning.m_maxSuspensionTravelCm = suspensionRest * 100 * 1.5f;
    tuning.m_maxSuspensionForce = std::max(body->mass(), 1.0f) * 40;
    rig.raycaster.world = m.bw.world.get();
    rig.raycaster.self = chassis;
    rig.vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, &rig.raycaster);
    rig.vehicle->setCoordinateSystem(0, 1, 2);
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const WheelLayout& l = layout_;
    const float x[4] = {-l.halfTrack, l.halfTrack, -l.halfTrack, l.halfTrack};
    const float z[4] = {l.frontAxle, l.frontAxle, l.rearAxle, l.rearAxle};
    for (int i = 0; i < 4; ++i) {
      btWheelInfo& w = rig.vehicle->addWheel(btVector3(x[i], l.axleHeight, z[i]), down, axle, suspensionRest,
                                             wheelRadius, tuning, i < 2);
      w.m_suspensionStiffness = suspensionStiffness;
      w.m_wheelsDampingRelaxation = suspensionDamping;
      w.m_wheelsDampingCompression = suspensionCompression;
      w.m_frictionSlip = frictionSlip;
      w.m_rollInfluence = rollInfluence;
    }
    rig.chassis = chassis;
    rig.steering = 0;
  }
  chassis->forceActivationState(DISABLE_DEACTIVATION);
  rightIfUpsideDown(step);
  rememberWhereItStands(step);

  // The inputs: the fields, and for the player's car (not driven by an AI) the on-screen controls.
  float t = std::clamp(throttle, 0.0f, 1.0f);
  float b = std::clamp(brake, 0.0f, 1.0f);
  float s = std::clamp(steer, -1.0f, 1.0f);
  bool hb = handbrake;
  // The on-screen wheel and buttons ease their own input in and out (the wheel turns back to
  // centre, the buttons ramp): the front wheels follow them as they are, since easing them again
  // here made a key's steer late to come and late to go.
  bool steerFromControls = false;
  const AiDriver* ai = object().getComponent<AiDriver>();
  if (!(ai && ai->isActiveAndEnabled()) && player(world()) == this) {
    if (auto* gas = control<PedalButton>(gasPedal)) t = std::max(t, std::clamp(gas->input, 0.0f, 1.0f));
    if (auto* br = control<PedalButton>(brakePedal)) b = std::max(b, std::clamp(br->input, 0.0f, 1.0f));
    if (auto* hp = control<PedalButton>(handbrakePedal)) hb = hb || hp->pressed;
    if (s == 0) {
      if (steeringWheel) {
        if (auto* wheel = control<SteeringWheel>(steeringWheelControl)) {
          s = std::clamp(wheel->input, -1.0f, 1.0f);
          steerFromControls = s != 0;
        }
      } else {
        float left = 0, right = 0;
        if (auto* l = control<PedalButton>(steerLeftButton)) left = l->input;
        if (auto* r = control<PedalButton>(steerRightButton)) right = r->input;
        s = std::clamp(right - left, -1.0f, 1.0f);
        steerFromControls = left > 0 || right > 0;
      }
    }
  }
  appliedThrottle_ = t;
  appliedBrake_ = b;
  appliedSteer_ = s;
  if (boat) {
    applyBoat(step, t, b, s, hb);
    return;
  }

  const float v = forwardSpeed();
  float engine = 0;
  float wheelBrake = 0;
  if (t > 0 && v < maxSpeed) engine += t * motorForce;
  if (b > 0) {
    if (v > 1)
      wheelBrake = b * brakeForce;
    else if (-v < std::min(maxSpeed, maxReverseSpeed))
      engine -= b * motorForce * 0.5f;
  }
  // Released: rolling resistance and engine braking, shared by the four wheels.
  if (t == 0 && b == 0) wheelBrake = std::max(coastDeceleration, 0.0f) * body->mass() * 0.25f;

  const float maxAngle = maxSteerAngle * kDegToRad;
  rig.steering = steerFromControls ? s * maxAngle
                                   : moveTowards(rig.steering, s * maxAngle,
                                                 steerSpeed * maxAngle * static_cast<float>(step));
  btRaycastVehicle& veh = *rig.vehicle;
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    veh.setSteeringValue(front ? rig.steering : 0.0f, i);
    veh.applyEngineForce(front ? 0.0f : engine * 0.5f, i);
    // The raycast vehicle takes a brake as the most rolling impulse a wheel may lose in one step.
    veh.setBrake((!front && hb ? handbrakeForce : wheelBrake) * static_cast<float>(step), i);
  }
  // The turn the front wheels ask for at this speed (rad/s about the body's up); a body turning
  // faster than that, or the other way, loses the excess to its tyres' grip while it stands on
  // its wheels. A turn it has not reached yet is left to the wheels.
  if (yawGrip > 0 && wheelsOnGround() >= 3) {
    const btMatrix3x3& basis = chassis->getWorldTransform().getBasis();
    const btVector3 up = basis.getColumn(1), fwd = basis.getColumn(2);
    const float wheelbase = std::max(layout_.frontAxle - layout_.rearAxle, 0.5f);
    const float asked = chassis->getLinearVelocity().dot(fwd) * std::tan(rig.steering) / wheelbase;
    btVector3 w = chassis->getAngularVelocity();
    const float yaw = w.dot(up);
    float excess = 0;
    if (yaw * asked < 0)
      excess = yaw;
    else if (std::abs(yaw) > std::abs(asked))
      excess = yaw - asked;
    if (excess != 0) {
      w -= up * (excess * (1.0f - std::exp(-yawGrip * static_cast<float>(step))));
      chassis->setAngularVelocity(w);
    }
  }
  // A car whose driven wheels hang in the air while its body rests on something (a rail, a kerb's
  // edge, a low wall it rode up onto) still answers the pedals: the body is shoved the way they
  // ask, as a driver rocking it would, until its wheels find the ground again.
  const int down = wheelsOnGround();
  const bool rearDown =
      veh.getWheelInfo(2).m_raycastInfo.m_isInContact && veh.getWheelInfo(3).m_raycastInfo.m_isInContact;
  if ((t > 0 || b > 0) && !rearDown && down < 4 && std::abs(v) < 5 &&
      std::abs(chassis->getLinearVelocity().y()) < 1) {
    Vec3 fwd = object().forward();
    fwd.y = 0;
    if (length(fwd) > 1e-3f) {
      const float push = (t > 0 ? t : -b) * body->mass() * 3.0f;  // about 0.3 g
      chassis->applyCentralForce(toBt(normalized(fwd) * push));
    }
  }
  // The wheels push before the world steps, so that the step's gravity and the suspension meet
  // in the same velocity: a car at rest reads 0 km/h, not the kick of the last suspension push.
  veh.updateVehicle(static_cast<btScalar>(step));
}

// Every half second that the car stands upright on all four wheels, on ground even enough, with
// its body in nothing solid, its place is kept (the last eight: four seconds).
void CarController::rememberWhereItStands(double step) {
  stoodClock_ += step;
  if (stoodClock_ < 0.5) return;
  stoodClock_ = 0;
  if (wheelsOnGround() < 4 || object().up().y < 0.95f) return;
  if (stuckWhereItIs(object())) return;
  const Vec3 f = object().forward();
  stood_.push_back({object().position(), std::atan2(f.x, f.z) * kRadToDeg});
  if (stood_.size() > 8) stood_.erase(stood_.begin());
}

float CarController::restHeight() const {
  std::string error;
  const std::optional<WheelLayout> w = wheelLayout(error);
  if (!w) return 0;
  const float g = std::abs(Physics::of(app()).gravity().y);
  const float sag = std::min(g / (4 * suspensionStiffness), suspensionRest * 0.8f);
  return -(w->axleHeight - (suspensionRest - sag) - wheelRadius);
}

// A car on its side or roof that has all but stopped is put back on its wheels after a moment, as
// a player would expect from an arcade car; the reset button does the same at once.
void CarController::rightIfUpsideDown(double step) {
  const float up = object().up().y;
  if (up > 0.3f || speed() > 5) {
    upsideDown_ = 0;
    return;
  }
  upsideDown_ += step;
  if (upsideDown_ < 2) return;
  upsideDown_ = 0;
  app().log().info("\"" + object().name() + "\" lay on its side; put back on its wheels");
  putUpright(object());
}

// The engine pushes along the heading while the hull is in the water; the steering turns it more
// the faster it goes; the keel kills most sideways drift; the handbrake drags it to a stop.
void CarController::applyBoat(double step, float t, float b, float s, bool hb) {
  btRigidBody* rb = chassisOf(object());
  const Buoyancy* floats = object().getComponent<Buoyancy>();
  if (!rb || !floats || !floats->inWater()) return;
  const float dt = static_cast<float>(step);
  const float wet = floats->submerged();
  Vec3 fwd = object().forward();
  fwd.y = 0;
  fwd = length(fwd) > 1e-4f ? normalized(fwd) : Vec3::forward();
  const Vec3 right{fwd.z, 0, -fwd.x};
  const float mass = object().getComponent<RigidBody>()->mass();
  const float v = forwardSpeed();
  float thrust = 0;
  if (t > 0 && v < maxSpeed) thrust += t * motorForce;
  if (b > 0 && -v < std::min(maxSpeed, maxReverseSpeed)) thrust -= b * motorForce * 0.5f;
  if (thrust != 0) rb->applyCentralForce(toBt(fwd * (thrust * wet)));
  btVector3 vel = rb->getLinearVelocity();
  Vec3 lv = fromBt(vel);
  // Keel: sideways drift dies out within a second.
  const float side = dot(lv, right);
  lv = lv - right * (side * (1 - std::exp(-4 * dt * wet)));
  if (hb) lv = lv - fwd * (dot(lv, fwd) * (1 - std::exp(-1.5f * dt)));
  rb->setLinearVelocity(toBt(lv));
  // Rudder: full steering turns it at turnRate from 10 km/h, slower below.
  const float turning = std::clamp(std::abs(v) / 10.0f, 0.0f, 1.0f) * (v < 0 ? -1.0f : 1.0f);
  const float want = s * turnRate * kDegToRad * turning;
  btVector3 w = rb->getAngularVelocity();
  w.setY(w.y() + (want - w.y()) * (1 - std::exp(-3 * dt)));
  rb->setAngularVelocity(w);
  (void)mass;
}

// ---------------------------------------------------------------- water

namespace {
Physics::Impl& physicsOf(const Component& c) {
  return implOf(Physics::of(c.app()));
}
}  // namespace

void Water::onEnable() {
  physicsOf(*this).waters.push_back(this);
}

void Water::onDisable() {
  std::erase(physicsOf(*this).waters, this);
}

std::optional<float> Water::surfaceAt(float x, float z) const {
  const Vec3 extent = size.x > 0 && size.z > 0 ? size : object().lossyScale();
  const Vec3 c = object().position();
  if (std::abs(x - c.x) > extent.x * 0.5f || std::abs(z - c.z) > extent.z * 0.5f) return std::nullopt;
  return c.y + std::abs(extent.y) * 0.5f;
}

void Buoyancy::start() {
  const Bounds box = chassisBounds(object());
  if (box.empty()) return;
  const Vec3 at = object().position();
  std::optional<float> surface;
  for (const Water* w : physicsOf(*this).waters)
    if (w->isActiveAndEnabled())
      if (auto s = w->surfaceAt(at.x, at.z); s && (!surface || *s > *surface)) surface = s;
  if (!surface) return;
  const Vec3 f = object().forward();
  object().setRotation(Quat::axisAngle(Vec3::up(), std::atan2(f.x, f.z) * kRadToDeg));
  object().setPosition({at.x, *surface - draft - box.lo.y, at.z});
  if (RigidBody* rb = object().getComponent<RigidBody>()) {
    rb->setVelocity({});
    rb->setAngularVelocity({});
  }
}

void Buoyancy::physicsStep() {
  RigidBody* body = object().getComponent<RigidBody>();
  submerged_ = 0;
  if (!body || body->isKinematic()) return;
  const Bounds box = chassisBounds(object());
  if (box.empty()) return;
  const std::vector<Water*>& waters = physicsOf(*this).waters;
  if (waters.empty()) return;
  const float g = std::abs(Physics::of(app()).gravity().y);
  // Each corner carries a quarter of the weight at the draft; deeper, more.
  const float perMetre = body->mass() * g / (4 * std::max(draft, 0.05f));
  const Vec3 v = body->velocity();
  int wet = 0;
  for (int k = 0; k < 4; ++k) {
    const Vec3 local{k & 1 ? box.hi.x : box.lo.x, box.lo.y, k & 2 ? box.hi.z : box.lo.z};
    const Vec3 p = object().transformPoint(local);
    std::optional<float> surface;
    for (const Water* w : waters)
      if (w->isActiveAndEnabled())
        if (auto s = w->surfaceAt(p.x, p.z); s && (!surface || *s > *surface)) surface = s;
    if (!surface || p.y >= *surface) continue;
    ++wet;
    const float depth = std::min(*surface - p.y, box.hi.y - box.lo.y);
    const Vec3 arm = p - object().position();
    // Lift at the corner, and a damper on the corner's own up and down motion.
    const Vec3 pointVelocity = v + cross(body->angularVelocity(), arm);
    const float lift = perMetre * depth - body->mass() * 0.25f * heaveDamping * pointVelocity.y;
    body->addForceAt({0, lift, 0}, p);
  }
  submerged_ = static_cast<float>(wet) / 4;
  if (wet == 0) return;
  const float keep = std::exp(-waterDrag * submerged_ * static_cast<float>(app().time().physicsStepLength()));
  const float keepTurn =
      std::exp(-angularDrag * submerged_ * static_cast<float>(app().time().physicsStepLength()));
  body->setVelocity(Vec3{v.x * keep, v.y, v.z * keep});
  body->setAngularVelocity(body->angularVelocity() * keepTurn);
}

// ---------------------------------------------------------------- placing on the ground

namespace {

float headingOf(const GameObject& o) {
  const Vec3 f = o.forward();
  if (std::abs(f.x) + std::abs(f.z) < 1e-4f) {
    const Vec3 u = o.up();  // pointing straight up or down: the roof says where the nose went
    return std::atan2(-u.x, -u.z) * kRadToDeg;
  }
  return std::atan2(f.x, f.z) * kRadToDeg;
}

void rememberStart(Physics::Impl& m, GameObject& o) {
  for (auto& s : m.startPoses)
    if (s.object == o.ref()) {
      s.position = o.position();
      s.rotation = o.rotation();
      return;
    }
  std::erase_if(m.startPoses, [](const Physics::Impl::StartPose& s) { return !s.object.get(); });
  m.startPoses.push_back({o.ref(), o.position(), o.rotation()});
}

// How far above the ground a vehicle's origin stands at rest: a car on its sagged wheels, another
// body on the bottom of its collider.
float restLift(const GameObject& vehicle) {
  if (const CarController* car = vehicle.getComponent<CarController>(); car && car->restHeight() > 0)
    return car->restHeight();
  const Bounds box = chassisBounds(vehicle);
  return box.empty() ? 0 : -box.lo.y;
}

// At rest at the object's pose, in the simulation too: this may run inside a physics step, after
// the poses were read.
void stopAtPose(GameObject& vehicle) {
  if (RigidBody* rb = vehicle.getComponent<RigidBody>()) {
    rb->setVelocity({});
    rb->setAngularVelocity({});
  }
  if (btRigidBody* rb = chassisOf(vehicle)) {
    rb->setWorldTransform(poseOf(vehicle));
    rb->setInterpolationWorldTransform(poseOf(vehicle));
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->activate(true);
  }
}

}  // namespace

bool placeOnGround(GameObject& vehicle) {
  Physics& physics = Physics::of(vehicle.app());
  const Vec3 at = vehicle.position();
  const float top = std::max(at.y, 0.0f) + 200;
  const std::optional<RaycastHit> hit = physics.raycast({at.x, top, at.z}, {0, -1, 0}, 2000, false, &vehicle);
  if (!hit) return false;
  vehicle.setRotation(Quat::axisAngle(Vec3::up(), headingOf(vehicle)));
  vehicle.setPosition({at.x, hit->point.y + restLift(vehicle) + 0.02f, at.z});
  if (RigidBody* rb = vehicle.getComponent<RigidBody>()) {
    rb->setVelocity({});
    rb->setAngularVelocity({});
  }
  rememberStart(implOf(physics), vehicle);
  return true;
}

void putUpright(GameObject& vehicle) {
  Physics& physics = Physics::of(vehicle.app());
  const Vec3 at = vehicle.position();
  vehicle.setRotation(Quat::axisAngle(Vec3::up(), headingOf(vehicle)));
  // The ground under it, looked for from a little above it (a roof or a bridge higher up is not
  // where it lay); with nothing there it is lifted where it is.
  const std::optional<RaycastHit> hit = physics.raycast(at + Vec3{0, 3, 0}, {0, -1, 0}, 60, false, &vehicle);
  float y = hit ? hit->point.y + restLift(vehicle) + 0.02f : at.y + 2;
  // A boat over water floats at its draft instead.
  if (const Buoyancy* floats = vehicle.getComponent<Buoyancy>()) {
    std::optional<float> surface;
    for (const Water* w : implOf(physics).waters)
      if (w->isActiveAndEnabled())
        if (auto s = w->surfaceAt(at.x, at.z); s && (!surface || *s > *surface)) surface = s;
    const Bounds box = chassisBounds(vehicle);
    if (surface && !box.empty()) y = std::max(y, *surface - floats->draft - box.lo.y);
  }
  vehicle.setPosition({at.x, y, at.z});
  stopAtPose(vehicle);
}

namespace {

// The deepest a solid collider reaches into the vehicle's body, in metres (0: it touches nothing).
float deepestContact(GameObject& vehicle) {
  btRigidBody* rb = chassisOf(vehicle);
  if (!rb) return 0;
  Physics::Impl& m = implOf(Physics::of(vehicle.app()));
  struct Deepest : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    float depth = 0;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
      const btCollisionObject* other =
          a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
      if (other != self && other->hasContactResponse())
        depth = std::max(depth, -static_cast<float>(cp.getDistance()));
      return 0;
    }
  } deepest;
  deepest.self = rb;
  m.bw.world->contactTest(rb, deepest);
  return deepest.depth;
}

}  // namespace

bool stuckWhereItIs(GameObject& vehicle) {
  if (deepestContact(vehicle) > 0.05f) return true;
  const CarController* car = vehicle.getComponent<CarController>();
  if (!car || car->boat) return false;
  std::string error;
  const std::optional<CarController::WheelLayout> w = car->wheelLayout(error);
  if (!w) return false;
  // The ground under each wheel, looked for from the body's top down.
  const Bounds box = chassisBounds(vehicle);
  Physics& physics = Physics::of(vehicle.app());
  float h[4];
  const float x[4] = {-w->halfTrack, w->halfTrack, -w->halfTrack, w->halfTrack};
  const float z[4] = {w->frontAxle, w->frontAxle, w->rearAxle, w->rearAxle};
  for (int i = 0; i < 4; ++i) {
    const Vec3 from = vehicle.transformPoint({x[i], box.hi.y, z[i]});
    const std::optional<RaycastHit> hit = physics.raycast(from, {0, -1, 0}, 20, false, &vehicle);
    if (!hit) return true;
    h[i] = hit->point.y;
  }
  // One side up on something (more than a 12 degree lean), or one corner off the plane of the
  // other three (a rail or a kerb's edge under one wheel).
  const float track = std::max(2 * w->halfTrack, 0.5f);
  const float lean = std::abs((h[0] + h[2]) - (h[1] + h[3])) * 0.5f / track;
  const float twist = std::abs(h[0] + h[3] - h[1] - h[2]);
  return lean > 0.21f || twist > 0.2f;
}

void resetVehicle(GameObject& vehicle) {
  putUpright(vehicle);
  if (!stuckWhereItIs(vehicle)) return;
  Physics::Impl& m = implOf(Physics::of(vehicle.app()));
  if (const CarController* car = vehicle.getComponent<CarController>()) {
    const std::vector<CarController::StoodAt> places = car->placesStoodOn();
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      vehicle.setPosition(it->position);
      vehicle.setRotation(Quat::axisAngle(Vec3::up(), it->heading));
      putUpright(vehicle);
      if (!stuckWhereItIs(vehicle)) {
        vehicle.app().log().info("\"" + vehicle.name() +
                                 "\" was stuck; put back where it last stood on its wheels");
        return;
      }
    }
  }
  for (const auto& s : m.startPoses)
    if (s.object == vehicle.ref()) {
      vehicle.setPosition(s.position);
      vehicle.setRotation(s.rotation);
      stopAtPose(vehicle);
      vehicle.app().log().info("\"" + vehicle.name() + "\" was stuck; put back at its start");
      return;
    }
}

bool climbStep(GameObject& vehicle, const Vec3& direction, float maxStep, float lookAhead) {
  Vec3 dir{direction.x, 0, direction.z};
  if (length(dir) < 1e-4f || !(maxStep > 0)) return false;
  dir = normalized(dir);
  const Bounds box = chassisBounds(vehicle);
  if (box.empty()) return false;
  // The body stands upright: its bottom is level, its front the farthest corner along the way.
  const Vec3 localDir = vehicle.rotation().inverse() * dir;
  float reach = 0;
  for (int k = 0; k < 4; ++k) {
    const float x = (k & 1 ? box.hi.x : box.lo.x) - (box.lo.x + box.hi.x) * 0.5f;
    const float z = (k & 2 ? box.hi.z : box.lo.z) - (box.lo.z + box.hi.z) * 0.5f;
    reach = std::max(reach, x * localDir.x + z * localDir.z);
  }
  const Vec3 middle =
      vehicle.transformPoint({(box.lo.x + box.hi.x) * 0.5f, box.lo.y, (box.lo.z + box.hi.z) * 0.5f});
  const float bottom = middle.y;
  const float look = reach + std::max(lookAhead, 0.1f);
  Physics& physics = Physics::of(vehicle.app());
  auto steepAt = [&](float height) {
    const std::optional<RaycastHit> h =
        physics.raycast({middle.x, bottom + height, middle.z}, dir, look, false, &vehicle);
    return h && h->normal.y < 0.5f ? h : std::nullopt;
  };
  // Something steep in the way just above the ground, and nothing at the step's height: a kerb.
  const std::optional<RaycastHit> face = steepAt(0.05f);
  if (!face || steepAt(maxStep + 0.05f)) return false;
  const Vec3 over = face->point + dir * 0.1f;
  const std::optional<RaycastHit> top = physics.raycast({over.x, bottom + maxStep + 0.05f, over.z},
                                                        {0, -1, 0}, maxStep + 0.1f, false, &vehicle);
  if (!top || top->normal.y < 0.7f) return false;
  const float rise = top->point.y - bottom;
  if (rise < 0.02f || rise > maxStep) return false;
  vehicle.setPosition(vehicle.position() + Vec3{0, rise + 0.01f, 0});
  // This may run inside a physics step: the simulated body is lifted with its object.
  if (btRigidBody* rb = chassisOf(vehicle)) {
    btTransform tr = rb->getWorldTransform();
    tr.setOrigin(tr.getOrigin() + btVector3(0, rise + 0.01f, 0));
    rb->setWorldTransform(tr);
    rb->setInterpolationWorldTransform(tr);
    btVector3 v = rb->getLinearVelocity();
    if (v.y() < 0) rb->setLinearVelocity(btVector3(v.x(), 0, v.z()));
  }
  return true;
}

void StartOnGround::start() {
  if (!placeOnGround(object()))
    app().log().warning("StartOnGround on \"" + object().name() + "\": no ground under it");
}

// ---------------------------------------------------------------- the edge of the world

void WorldEdge::onEnable() {
  if (walls_.get()) return;
  Vec3 area = size;
  if (area.x <= 0 || area.z <= 0)
    if (const BoxCollider* box = object().getComponent<BoxCollider>())
      area = scaleBy(box->size(), object().lossyScale());
  if (area.x <= 0 || area.z <= 0) {
    app().log().error("WorldEdge on \"" + object().name() + "\": no size and no BoxCollider to take it from");
    return;
  }
  GameObject& root = world().create("WorldEdgeWalls", &object());
  walls_ = root.ref();
  const float hx = area.x * 0.5f, hz = area.z * 0.5f, t = wallThickness;
  struct Wall {
    const char* name;
    Vec3 centre, extent;
  };
  const Wall walls[4] = {
      {"EdgeNorth", {0, 0, hz + t * 0.5f}, {area.x + 2 * t, 0, t}},
      {"EdgeSouth", {0, 0, -hz - t * 0.5f}, {area.x + 2 * t, 0, t}},
      {"EdgeEast", {hx + t * 0.5f, 0, 0}, {t, 0, area.z}},
      {"EdgeWest", {-hx - t * 0.5f, 0, 0}, {t, 0, area.z}},
  };
  const Vec3 scale = object().lossyScale();
  for (const Wall& w : walls) {
    GameObject& o = world().create(w.name, &root);
    o.setPosition(object().position() + Vec3{w.centre.x, wallHeight * 0.5f, w.centre.z});
    o.setRotation(Quat::identity());
    o.setLocalScale(
        {1 / std::max(scale.x, 1e-4f), 1 / std::max(scale.y, 1e-4f), 1 / std::max(scale.z, 1e-4f)});
    o.addComponent<BoxCollider>().setSize({w.extent.x, wallHeight + 2, w.extent.z});
  }
}

void WorldEdge::physicsStep() {
  Physics::Impl& m = implOf(Physics::of(app()));
  const float floor = object().position().y - fallDepth;
  auto check = [&](GameObject& o) {
    if (o.position().y >= floor) return;
    const Physics::Impl::StartPose* start = nullptr;
    for (const auto& s : m.startPoses)
      if (s.object == o.ref()) start = &s;
    if (!start) return;
    const Vec3 p = start->position;
    app().log().info("\"" + o.name() + "\" fell below the world; put back at its start (" + number(p.x) +
                     ", " + number(p.y) + ", " + number(p.z) + ")");
    o.setPosition(p);
    o.setRotation(start->rotation);
    if (RigidBody* rb = o.getComponent<RigidBody>()) {
      rb->setVelocity({});
      rb->setAngularVelocity({});
    }
  };
  // Vehicles nobody placed start where they first drove.
  auto seen = [&](GameObject& o) {
    for (const auto& s : m.startPoses)
      if (s.object == o.ref()) return;
    if (o.position().y >= floor) rememberStart(m, o);
  };
  const std::vector<CarController*> cars = m.cars;
  for (CarController* c : cars) {
    seen(c->object());
    check(c->object());
  }
  const std::vector<Motorbike*> bikes = m.bikes;
  for (Motorbike* b : bikes) {
    seen(b->object());
    check(b->object());
  }
}

// ---------------------------------------------------------------- AI driver

// The waypoint (or, with none fit, a point straight ahead) that takes the car farthest away from
// a chaser at `chaser`.
Vec3 AiDriver::escapeFrom(const Vec3& chaser) {
  const Vec3 at = object().position();
  Vec3 away = at - chaser;
  away.y = 0;
  away = length(away) > 1e-3f ? normalized(away) : object().forward();
  float best = 0.2f;  // a waypoint counts only when it leads away, not across the chaser's path
  Vec3 goal = at + away * 25.0f;
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    GameObject* wp = waypoints[i].get();
    if (!wp) continue;
    Vec3 to = wp->position() - at;
    to.y = 0;
    if (length(to) < reachRadius * 2) continue;
    const float score = dot(normalized(to), away);
    if (score > best) {
      best = score;
      goal = wp->position();
      index = static_cast<int>(i);
    }
  }
  return goal;
}

void AiDriver::physicsStep() {
  CarController* car = object().getComponent<CarController>();
  if (!car) return;
  const int n = static_cast<int>(waypoints.size());
  if (index < 0) index = 0;
  for (int guard = 0; guard < n && index < n; ++guard) {
    GameObject* wp = waypoints[static_cast<std::size_t>(index)].get();
    Vec3 to = wp ? wp->position() - object().position() : Vec3{};
    to.y = 0;
    if (wp && length(to) >= reachRadius) break;
    ++index;  // reached (or gone): on to the next
    if (index >= n && loop) index = 0;
  }
  // The player's car close by: it runs from it, and goes back to its round once well clear.
  std::optional<Vec3> goal;
  const CarController* chaser = fleeRadius > 0 ? CarController::player(world()) : nullptr;
  if (chaser && chaser != car) {
    Vec3 gap = object().position() - chaser->object().position();
    gap.y = 0;
    fleeing_ = length(gap) < fleeRadius * (fleeing_ ? 1.5f : 1.0f);
    if (fleeing_) goal = escapeFrom(chaser->object().position());
  } else {
    fleeing_ = false;
  }
  if (!goal && (n == 0 || index >= n)) {
    // Nowhere (more) to go: it stands on its handbrake (the brake pedal would reverse it).
    car->throttle = 0;
    car->steer = 0;
    car->brake = car->forwardSpeed() > 1 ? 1.0f : 0.0f;
    car->handbrake = true;
    return;
  }
  car->handbrake = false;
  if (!goal) {
    GameObject* wp = waypoints[static_cast<std::size_t>(index)].get();
    if (!wp) return;
    goal = wp->position();
  }
  Vec3 local = object().inverseTransformDirection(*goal - object().position());
  const float angle = std::atan2(local.x, local.z) * kRadToDeg;  // positive: to the right
  const double step = app().time().physicsStepLength();
  if (backingOff_ > 0) {
    backingOff_ -= step;
    car->throttle = 0;
    car->brake = 1;  // reverses once it stands
    car->steer = angle > 0 ? -1.0f : 1.0f;
    return;
  }
  stuck_ = car->throttle > 0.3f && car->speed() < 1.5f ? stuck_ + step : 0;
  if (stuck_ > 2) {
    stuck_ = 0;
    backingOff_ = 1.5;
  }
  car->steer = std::clamp(angle / std::max(car->maxSteerAngle, 1.0f), -1.0f, 1.0f);
  const float cruise = fleeing_ ? std::max(fleeSpeed, targetSpeed) : targetSpeed;
  // Sharp turns at half speed, except on the run, when it turns away as fast as it can.
  const bool slow = std::abs(angle) > sharpTurn && !fleeing_;
  const float want = std::min(cruise * (slow ? 0.5f : 1.0f), car->maxSpeed);
  const float v = car->forwardSpeed();
  if (v < want) {
    car->throttle = std::clamp((want - v) / 10.0f, 0.2f, 1.0f);
    car->brake = 0;
  } else {
    car->throttle = 0;
    car->brake = v > want + 10 ? 0.5f : 0.0f;
  }
}

void AiDriver::onDisable() {
  if (CarController* car = object().getComponent<CarController>()) {
    car->throttle = 0;
    car->brake = 0;
    car->steer = 0;
    car->handbrake = false;
  }
}

// ---------------------------------------------------------------- on-screen controls

void PedalButton::update() {
  const float dt = static_cast<float>(app().time().frameTime());
  input = moveTowards(std::clamp(input, 0.0f, 1.0f), pressed ? 1.0f : 0.0f, sensitivity * dt);
}

void SteeringWheel::Steer(float value) {
  input = std::clamp(value, -1.0f, 1.0f);
  pressed = true;
}

void SteeringWheel::update() {
  Slider* dial = object().getComponent<Slider>();
  if (pressed) {
    if (dial) input = std::clamp(dial->value(), -1.0f, 1.0f);
    return;
  }
  const float dt = static_cast<float>(app().time().frameTime());
  input = moveTowards(std::clamp(input, -1.0f, 1.0f), 0.0f, returnSpeed * dt);
  if (dial) dial->setValueWithoutNotify(input);
}

// ---------------------------------------------------------------- chase camera

void ChaseCamera::onEnable() {
  implOf(Physics::of(app())).cameras.push_back(this);
  framed_ = {};
}

void ChaseCamera::onDisable() {
  std::erase(implOf(Physics::of(app())).cameras, this);
}

void ChaseCamera::follow(double dt) {
  GameObject* t = target.get();
  if (!t || !isActiveAndEnabled()) return;
  Vec3 back = t->forward();
  back.y = 0;
  back = length(back) > 1e-4f ? normalized(back) : Vec3::forward();
  const Vec3 want = t->position() - back * distance + Vec3::up() * height;
  const bool fresh = framed_.get() != t || length(t->position() - framedAt_) > kJump;
  framed_ = t->ref();
  framedAt_ = t->position();
  const float k = damping > 0 && !fresh ? 1.0f - std::exp(-damping * static_cast<float>(dt)) : 1.0f;
  object().setPosition(lerp(object().position(), want, k));
  object().lookAt(t->position() + Vec3::up() * lookHeight);
}

void ChaseCameraConfig::onEnable() {
  ChaseCamera* cam = nullptr;
  if (GameObject* o = camera.get())
    cam = o->getComponent<ChaseCamera>();
  else
    cam = world().findObjectOfType<ChaseCamera>();
  if (!cam) {
    app().log().warning("ChaseCameraConfig on \"" + object().name() + "\": no chase camera to configure");
    return;
  }
  applied_ = Ref<ChaseCamera>(cam);
  cam->replaced.push_back({this, cam->target, cam->height, cam->distance, cam->damping});
  cam->height = height;
  cam->distance = distance;
  cam->damping = damping;
  if (target) cam->target = target;
}

void ChaseCameraConfig::onDisable() {
  ChaseCamera* cam = applied_.get();
  applied_ = {};
  if (!cam) return;
  auto& list = cam->replaced;
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& r) { return r.config == this; });
  if (it == list.end()) return;
  if (it + 1 != list.end()) {
    // A later config took over from this one: it gives back what this one replaced.
    ChaseCamera::Replaced mine = *it;
    (it + 1)->target = mine.target;
    (it + 1)->height = mine.height;
    (it + 1)->distance = mine.distance;
    (it + 1)->damping = mine.damping;
  } else {
    cam->target = it->target;
    cam->height = it->height;
    cam->distance = it->distance;
    cam->damping = it->damping;
  }
  list.erase(it);
}

// ---------------------------------------------------------------- motorbike

void Motorbike::onEnable() {
  implOf(Physics::of(app())).bikes.push_back(this);
}

void Motorbike::onDisable() {
  std::erase(implOf(Physics::of(app())).bikes, this);
}

float Motorbike::speed() const {
  const RigidBody* rb = object().getComponent<RigidBody>();
  if (!rb) return 0;
  Vec3 v = rb->velocity();
  v.y = 0;
  return length(v) * kKmh;
}

float Motorbike::forwardSpeed() const {
  const RigidBody* rb = object().getComponent<RigidBody>();
  if (!rb) return 0;
  Vec3 f = object().forward();
  f.y = 0;
  return dot(rb->velocity(), normalized(f)) * kKmh;
}

void Motorbike::applyControls(double step) {
  const RigidBody* body = object().getComponent<RigidBody>();
  btRigidBody* rb = chassisOf(object());
  if (!body || !rb || body->isKinematic()) return;
  const float dt = static_cast<float>(step);

  // Upright: only the heading of the body is kept.
  btTransform tr = rb->getWorldTransform();
  const Vec3 f = fromBt(tr.getBasis().getColumn(2));
  const float heading = std::atan2(f.x, f.z);
  const Quat upright = Quat::axisAngle(Vec3::up(), heading * kRadToDeg);
  tr.setRotation(toBt(upright));
  rb->setWorldTransform(tr);
  rb->setFriction(0);

  const Vec3 fwd = upright * Vec3::forward();
  const Vec3 right = upright * Vec3::right();
  const Vec3 v = fromBt(rb->getLinearVelocity());
  float vf = dot(v, fwd);
  float vs = dot(v, right);

  const float throttleIn = forwardThrottle + reverseThrottle;
  const float power = enginePower * (boost ? boostFactor : 1.0f) / kKmh;
  const float limit = speedLimit * (boost ? boostFactor : 1.0f) / kKmh;
  if (throttleIn != 0)
    vf += throttleIn * power * dt;
  else
    vf = moveTowards(vf, 0, coastDrag / kKmh * dt);
  vf = std::clamp(vf, -reverseLimit / kKmh, std::max(limit, 0.0f));
  vs *= std::exp(-grip * dt);

  const float turning = std::clamp(std::abs(vf * kKmh) / std::max(turnFullSpeed, 0.1f), 0.0f, 1.0f);
  const float yawRate =
      std::clamp(steer, -1.0f, 1.0f) * turnRate * kDegToRad * turning * (vf < 0 ? -1.0f : 1.0f);
  rb->setLinearVelocity(toBt(fwd * vf + right * vs + Vec3::up() * v.y));
  rb->setAngularVelocity(btVector3(0, yawRate, 0));
  rb->activate(true);
  // A kerb in the way is looked for as far ahead as two steps take it, pressed against it too.
  if (throttleIn != 0)
    climbStep(object(), throttleIn > 0 ? fwd : fwd * -1.0f, stepHeight,
              std::max(0.3f, std::abs(vf) * dt * 2));
}

}  // namespace mr
