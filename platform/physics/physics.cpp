// The components of the physics facility: bodies and colliders as game code sets them.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/vehicle.h"

namespace mr {

// ---------------------------------------------------------------- components

void RigidBody::setMass(float mass) {
  // Bullet takes mass 0 to mean an immovable body, so the mass is kept above zero.
  mass_ = std::max(mass, 1e-4f);
  if (proxy_) implOf(Physics::of(app())).reconfigureBody(*this);
}

void RigidBody::setKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  // Both switches drop the kept velocities, so no old motion is left in these fields.
  velocity_ = {};
  angularVelocity_ = {};
  if (proxy_) implOf(Physics::of(app())).reconfigureBody(*this);
}

void RigidBody::setUseGravity(bool use) {
  useGravity_ = use;
  if (proxy_) implOf(Physics::of(app())).reconfigureBody(*this);
}

void RigidBody::setDrag(float drag) {
  drag_ = std::max(drag, 0.0f);
  // Bullet sets both dampings in one call, so the angular one is passed again unchanged.
  if (proxy_ && proxy_->rigid) proxy_->rigid->setDamping(dampingFor(drag_), dampingFor(angularDrag_));
}

void RigidBody::setAngularDrag(float drag) {
  angularDrag_ = std::max(drag, 0.0f);
  if (proxy_ && proxy_->rigid) proxy_->rigid->setDamping(dampingFor(drag_), dampingFor(angularDrag_));
}

void RigidBody::setFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  if (proxy_ && proxy_->rigid) {
    proxy_->rigid->setAngularFactor(freeze ? 0.0f : 1.0f);
    // The angular factor only scales what forces and impulses add; spin the body already has would
    // go on, so it is stopped here.
    if (freeze) proxy_->rigid->setAngularVelocity(btVector3(0, 0, 0));
  }
}

namespace {
// Builds pending bodies at once, so that a body made this frame can be pushed this frame.
PhysicsProxy* built(RigidBody& b) {
  // Handles the whole dirty list, not just this body. The result can still be null, for instance
  // for a body that is not live, so callers have to check it.
  if (!PhysicsAccess::proxy(b) && PhysicsAccess::live(b)) implOf(Physics::of(b.app())).processDirty();
  return PhysicsAccess::proxy(b);
}
}  // namespace

// The simulated body's value wins; the field may be older, since it holds only what was last set.
Vec3 RigidBody::velocity() const {
  if (proxy_ && proxy_->rigid) return fromBt(proxy_->rigid->getLinearVelocity());
  return velocity_;
}

// The value is stored even when no dynamic body takes it. Setting a velocity does not wake a
// sleeping Bullet body, hence the explicit activate.
void RigidBody::setVelocity(const Vec3& v) {
  velocity_ = v;
  PhysicsProxy* p = built(*this);
  if (p && p->rigid && p->dynamic) {
    p->rigid->setLinearVelocity(toBt(v));
    p->rigid->activate(true);
  }
}

Vec3 RigidBody::angularVelocity() const {
  if (proxy_ && proxy_->rigid) return fromBt(proxy_->rigid->getAngularVelocity());
  return angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
  angularVelocity_ = w;
  PhysicsProxy* p = built(*this);
  if (p && p->rigid && p->dynamic) {
    // With rotation frozen Bullet gets zero, because a velocity set directly bypasses the angular
    // factor; the field still keeps w.
    p->rigid->setAngularVelocity(freezeRotation_ ? btVector3(0, 0, 0) : toBt(w));
    p->rigid->activate(true);
  }
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
  PhysicsProxy* p = built(*this);
  if (!p || !p->rigid || !p->dynamic) return;  // a kinematic body is moved by its object only
  btRigidBody& rb = *p->rigid;
  const btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force:
      rb.applyCentralForce(f);
      break;
    case ForceMode::Impulse:
      rb.applyCentralImpulse(f);
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's division by it: an acceleration of 3 on a mass of
      // 2 becomes a force of 6.
      rb.applyCentralForce(f * mass_);
      break;
    case ForceMode::VelocityChange:
      rb.setLinearVelocity(rb.getLinearVelocity() + f);
      break;
  }
  rb.activate(true);
}

void RigidBody::addForceAt(const Vec3& force, const Vec3& worldPoint) {
  PhysicsProxy* p = built(*this);
  if (!p || !p->rigid || !p->dynamic) return;
  // Bullet expects the point relative to the centre of mass, in world axes: world point (5,1,0)
  // with the centre at (4,1,0) gives (1,0,0).
  p->rigid->applyForce(toBt(force), toBt(worldPoint) - p->rigid->getCenterOfMassPosition());
  p->rigid->activate(true);
}

void RigidBody::addRelativeForce(const Vec3& force, ForceMode mode) {
  addForce(object().rotation() * force, mode);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
  PhysicsProxy* p = built(*this);
  // Frozen rotation has to be refused here, since VelocityChange writes the angular velocity
  // directly and the angular factor would not stop it.
  if (!p || !p->rigid || !p->dynamic || freezeRotation_) return;
  btRigidBody& rb = *p->rigid;
  const btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force:
      rb.applyTorque(t);
      break;
    case ForceMode::Impulse:
      rb.applyTorqueImpulse(t);
      break;
    case ForceMode::Acceleration:
      // Torque is inertia times angular acceleration. Bullet keeps the inverse world tensor, so it
      // is inverted back to get the inertia.
      rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * t);
      break;
    case ForceMode::VelocityChange:
      rb.setAngularVelocity(rb.getAngularVelocity() + t);
      break;
  }
  rb.activate(true);
}

void RigidBody::addRelativeTorque(const Vec3& torque, ForceMode mode) {
  addTorque(object().rotation() * torque, mode);
}

// False when there is no simulated body, so false does not prove that the body is being simulated.
bool RigidBody::isSleeping() const {
  return proxy_ && proxy_->rigid && !proxy_->rigid->isActive();
}

void RigidBody::wakeUp() {
  if (proxy_ && proxy_->rigid) proxy_->rigid->activate(true);
}

void RigidBody::onEnable() {
  // Set before the facility is told, because attachedBody() and built() both go by this flag.
  live_ = true;
  Physics::of(app()).structureChanged(*this);
}

void RigidBody::onDisable() {
  // Cleared first, so attachedBody() already passes over this body while the facility handles the
  // change.
  live_ = false;
  Physics::of(app()).bodyDisabled(*this);
}

void Collider::setTrigger(bool trigger) {
  if (trigger == trigger_) return;
  trigger_ = trigger;
  shapeChanged();
}

void Collider::setCenter(const Vec3& center) {
  center_ = center;
  shapeChanged();
}

void Collider::setFriction(float friction) {
  friction_ = std::max(friction, 0.0f);
  shapeChanged();
}

void Collider::setBounciness(float bounciness) {
  bounciness_ = std::clamp(bounciness, 0.0f, 1.0f);
  shapeChanged();
}

void Collider::shapeChanged() {
  // While the collider is not live a change stays in its fields; onEnable reports the collider
  // afterwards.
  if (live_) Physics::of(app()).structureChanged(*this);
}

RigidBody* Collider::attachedBody() const {
  // The search starts at the collider's own object. A body that is not live does not end it, so a
  // live one further up can still be found.
  for (const GameObject* o = &object(); o; o = o->parent())
    if (auto* rb = o->getComponent<RigidBody>(); rb && PhysicsAccess::live(*rb)) return rb;
  return nullptr;
}

void Collider::onEnable() {
  live_ = true;
  Physics::of(app()).structureChanged(*this);
}

void Collider::onDisable() {
  live_ = false;
  Physics::of(app()).colliderDisabled(*this);
}

void BoxCollider::setSize(const Vec3& size) {
  size_ = size;
  shapeChanged();
}

// Each shape() fills only the fields of its own kind and leaves the others at their defaults, so a
// reader has to look at kind first.
ColliderShape BoxCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.size = size_;
  return s;
}

void SphereCollider::setRadius(float radius) {
  radius_ = radius;
  shapeChanged();
}

ColliderShape SphereCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.radius = radius_;
  return s;
}

void CapsuleCollider::setRadius(float radius) {
  radius_ = radius;
  shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  height_ = height;
  shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
  // Out-of-range axes go to the nearest end: -1 becomes 0 (x) and 5 becomes 2 (z).
  direction_ = std::clamp(axis, 0, 2);
  shapeChanged();
}

ColliderShape CapsuleCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = radius_;
  s.height = height_;
  s.direction = direction_;
  return s;
}

void MeshShape::changed() {
  // shapeChanged() is protected and MeshShape is no Collider, so setting convex to its present
  // value serves as the way to trigger the rebuild.
  for (const auto& comp : object().components())
    if (auto* m = dynamic_cast<MeshCollider*>(comp.get())) m->setConvex(m->convex());
}

void MeshCollider::setConvex(bool convex) {
  convex_ = convex;
  shapeChanged();
}

ColliderShape MeshCollider::shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Mesh;
  s.convex = convex_;
  if (const MeshShape* mesh = object().getComponent<MeshShape>()) {
    // These point at the MeshShape's own vectors, not at copies, so they hold only while that
    // component exists. Without a MeshShape both stay null.
    s.vertices = &mesh->vertices;
    s.triangles = &mesh->triangles;
  }
  return s;
}

}  // namespace mr
