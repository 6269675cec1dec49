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

namespace {

// A solid pair counts as touching while its deepest point is at most this far apart: resting
// contacts hover around zero.
constexpr float kSolidSlop = 0.01f;
constexpr float kMinExtent = 1e-3f;

float dampingFor(float drag) {
  // Bullet keeps (1 - d)^t of the velocity after t seconds; a drag of k loses e^(-k t).
  return drag <= 0 ? 0.0f : 1.0f - std::exp(-drag);
}

btVector3 inertiaFor(btCollisionShape* shape, float mass) {
  if (mass <= 0) return {0, 0, 0};
  if (auto* comp = dynamic_cast<btCompoundShape*>(shape); comp && comp->getNumChildShapes() == 0)
    return btVector3(1, 1, 1) * (mass / 6.0f);
  btVector3 inertia(0, 0, 0);
  shape->calculateLocalInertia(mass, inertia);
  return inertia;
}

PhysicsProxy* proxyOf(const btCollisionObject* co) {
  return co ? static_cast<PhysicsProxy*>(co->getUserPointer()) : nullptr;
}

// The object the other side of a contact is told it touched.
ObjectRef reportedObject(const PhysicsProxy& p) {
  return p.kind == PhysicsProxy::Kind::Body ? p.body->object().ref() : p.collider->object().ref();
}

void collectSolids(GameObject& o, std::vector<Collider*>& out) {
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->live() && !c->isTrigger()) out.push_back(c);
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    GameObject* ch = o.child(i);
    if (!ch || !ch->activeInHierarchy()) continue;
    if (auto* rb = ch->getComponent<RigidBody>(); rb && rb->live()) continue;  // a body of its own
    collectSolids(*ch, out);
  }
}

void collectColliders(GameObject& o, std::vector<Collider*>& out) {
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get())) out.push_back(c);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* ch = o.child(i)) {
      if (auto* rb = ch->getComponent<RigidBody>(); rb && rb->live()) continue;
      collectColliders(*ch, out);
    }
}

Vec3 absScale(const Vec3& s) {
  return {std::max(std::abs(s.x), kMinExtent), std::max(std::abs(s.y), kMinExtent),
          std::max(std::abs(s.z), kMinExtent)};
}

}  // namespace

std::uint64_t chainStamp(const GameObject* o) {
  std::uint64_t s = 0;
  for (; o; o = o->parent()) s += o->transformVersion() + 1;
  return s;
}

btTransform poseOf(const GameObject& o) {
  return btTransform(toBt(o.rotation()), toBt(o.position()));
}

bool canHear(const GameObject* o) {
  if (!o || !o->activeInHierarchy()) return false;
  for (const GameObject* p = o; p; p = p->parent())
    if (p->pendingDestroy()) return false;
  return true;
}

// ---------------------------------------------------------------- components

void RigidBody::setMass(float mass) {
  mass_ = std::max(mass, 1e-4f);
  if (proxy_) Physics::of(app()).impl().reconfigureBody(*this);
}

void RigidBody::setKinematic(bool kinematic) {
  if (kinematic == kinematic_) return;
  kinematic_ = kinematic;
  velocity_ = {};
  angularVelocity_ = {};
  if (proxy_) Physics::of(app()).impl().reconfigureBody(*this);
}

void RigidBody::setUseGravity(bool use) {
  useGravity_ = use;
  if (proxy_) Physics::of(app()).impl().reconfigureBody(*this);
}

void RigidBody::setDrag(float drag) {
  drag_ = std::max(drag, 0.0f);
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
    if (freeze) proxy_->rigid->setAngularVelocity(btVector3(0, 0, 0));
  }
}

namespace {
// Builds pending bodies at once, so that a body made this frame can be pushed this frame.
PhysicsProxy* built(RigidBody& b) {
  if (!b.proxy() && b.live()) Physics::of(b.app()).impl().processDirty();
  return b.proxy();
}
}  // namespace

Vec3 RigidBody::velocity() const {
  if (proxy_ && proxy_->rigid) return fromBt(proxy_->rigid->getLinearVelocity());
  return velocity_;
}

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
      rb.applyCentralForce(f * mass_);
      break;
    case ForceMode::VelocityChange:
      rb.setLinearVelocity(rb.getLinearVelocity() + f);
      break;
  }
  rb.activate(true);
}

void RigidBody::addRelativeForce(const Vec3& force, ForceMode mode) {
  addForce(object().rotation() * force, mode);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
  PhysicsProxy* p = built(*this);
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

bool RigidBody::isSleeping() const {
  return proxy_ && proxy_->rigid && !proxy_->rigid->isActive();
}

void RigidBody::wakeUp() {
  if (proxy_ && proxy_->rigid) proxy_->rigid->activate(true);
}

void RigidBody::onEnable() {
  live_ = true;
  Physics::of(app()).structureChanged(*this);
}

void RigidBody::onDisable() {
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
  if (live_) Physics::of(app()).structureChanged(*this);
}

RigidBody* Collider::attachedBody() const {
  for (const GameObject* o = &object(); o; o = o->parent())
    if (auto* rb = o->getComponent<RigidBody>(); rb && rb->live()) return rb;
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
    s.vertices = &mesh->vertices;
    s.triangles = &mesh->triangles;
  }
  return s;
}

// ---------------------------------------------------------------- the facility

bool Physics::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const PhysicsProxy* a = proxyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const PhysicsProxy* b = proxyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  // A body never touches the triggers riding on it.
  return !(a && b && a->bodyId != 0 && a->bodyId == b->bodyId);
}

Physics::Impl::Impl(Physics& s, App& a) : self(s), app(a) {
  bw.world->getPairCache()->setOverlapFilterCallback(&filter);
}

Physics::Impl::~Impl() {
  for (auto& rig : rigs)
    if (rig->vehicle && rig->inWorld) bw.world->removeAction(rig->vehicle.get());
  rigs.clear();
  for (auto& p : proxies)
    if (p->co) removeFromWorld(*p);
  proxies.clear();
}

Physics::Physics(App& app) : app_(app), impl_(std::make_unique<Impl>(*this, app)) {}

Physics::~Physics() = default;

Physics& Physics::of(App& app) {
  if (Physics* p = app.facility<Physics>()) return *p;
  return app.addFacility(std::make_unique<Physics>(app));
}

Vec3 Physics::gravity() const {
  return fromBt(impl_->bw.world->getGravity());
}

void Physics::setGravity(const Vec3& g) {
  impl_->bw.world->setGravity(toBt(g));
  for (auto& p : impl_->proxies)
    if (p->rigid && p->dynamic) {
      if (!(p->rigid->getFlags() & BT_DISABLE_WORLD_GRAVITY)) p->rigid->setGravity(toBt(g));
      p->rigid->activate(true);
    }
}

std::size_t Physics::bodyCount() const {
  return impl_->proxies.size();
}
std::size_t Physics::contactCount() const {
  return impl_->pairs.size();
}
std::uint64_t Physics::stepCount() const {
  return impl_->steps;
}

void Physics::structureChanged(RigidBody& body) {
  impl_->markDirty(body);
  std::vector<Collider*> colliders;
  collectColliders(body.object(), colliders);
  for (Collider* c : colliders) impl_->markDirty(*c);
}

void Physics::structureChanged(Collider& collider) {
  impl_->markDirty(collider);
  if (RigidBody* rb = collider.attachedBody()) impl_->markDirty(*rb);
}

void Physics::bodyDisabled(RigidBody& body) {
  if (body.proxy()) impl_->removeProxy(body.proxy(), true);
  std::vector<Collider*> colliders;
  collectColliders(body.object(), colliders);
  for (Collider* c : colliders) impl_->markDirty(*c);
}

void Physics::colliderDisabled(Collider& collider) {
  if (collider.proxy()) impl_->removeProxy(collider.proxy(), true);
  if (RigidBody* rb = collider.attachedBody()) impl_->markDirty(*rb);
}

// ---------------------------------------------------------------- building

PhysicsProxy* Physics::Impl::newProxy() {
  auto p = std::make_unique<PhysicsProxy>();
  p->index = proxies.size();
  proxies.push_back(std::move(p));
  return proxies.back().get();
}

void Physics::Impl::addToWorld(PhysicsProxy& p) {
  if (p.rigid)
    bw.world->addRigidBody(p.rigid, p.group, bullet::maskFor(p.group));
  else
    bw.world->addCollisionObject(p.co.get(), p.group, bullet::maskFor(p.group));
}

void Physics::Impl::removeFromWorld(PhysicsProxy& p) {
  if (p.rigid)
    bw.world->removeRigidBody(p.rigid);
  else
    bw.world->removeCollisionObject(p.co.get());
}

void Physics::Impl::processDirty() {
  if (dirtyBodies.empty() && dirtyColliders.empty()) return;
  std::vector<Ref<RigidBody>> bodies;
  std::vector<Ref<Collider>> colliders;
  bodies.swap(dirtyBodies);
  colliders.swap(dirtyColliders);
  std::unordered_set<const void*> seen;
  for (const Ref<RigidBody>& r : bodies) {
    RigidBody* b = r.get();
    if (!b || !seen.insert(b).second) continue;
    if (b->live())
      rebuildBody(*b);
    else if (b->proxy())
      removeProxy(b->proxy(), true);
  }
  for (const Ref<Collider>& r : colliders) {
    Collider* c = r.get();
    if (!c || !seen.insert(c).second) continue;
    bool standAlone = c->live() && (c->isTrigger() || !c->attachedBody());
    if (standAlone)
      rebuildCollider(*c);
    else if (c->proxy())
      removeProxy(c->proxy(), true);
  }
}

btCollisionShape* Physics::Impl::makeShape(PhysicsProxy& p, const Collider& c, const Vec3& scale,
                                           bool onBody) {
  const ColliderShape s = c.shape();
  const Vec3 a = absScale(scale);
  std::unique_ptr<btCollisionShape> shape;
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      Vec3 half = scaleBy(s.size, a) * 0.5f;
      half = {std::max(std::abs(half.x), kMinExtent), std::max(std::abs(half.y), kMinExtent),
              std::max(std::abs(half.z), kMinExtent)};
      shape = std::make_unique<btBoxShape>(toBt(half));
      break;
    }
    case ColliderShape::Kind::Sphere: {
      float r = std::abs(s.radius) * std::max({a.x, a.y, a.z});
      shape = std::make_unique<btSphereShape>(std::max(r, kMinExtent));
      break;
    }
    case ColliderShape::Kind::Capsule: {
      const int axis = std::clamp(s.direction, 0, 2);
      const float along = axis == 0 ? a.x : (axis == 1 ? a.y : a.z);
      const float across =
          axis == 0 ? std::max(a.y, a.z) : (axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y));
      const float r = std::max(std::abs(s.radius) * across, kMinExtent);
      const float cylinder = std::max(std::abs(s.height) * along - 2 * r, 0.0f);
      if (axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 1)
        shape = std::make_unique<btCapsuleShape>(r, cylinder);
      else
        shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      break;
    }
    case ColliderShape::Kind::Mesh: {
      const bool hasMesh = s.vertices && s.triangles && !s.vertices->empty() && s.triangles->size() >= 3;
      if (!hasMesh) {
        app.log().error(
            "MeshCollider on \"" + c.object().name() +
            "\": the object has no MeshShape with vertices and triangles; it collides with nothing");
        shape = std::make_unique<btCompoundShape>();
        break;
      }
      const auto& verts = *s.vertices;
      const auto& tris = *s.triangles;
      if (s.convex || onBody) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& v : verts) hull->addPoint(toBt(scaleBy(v, scale)), false);
        hull->recalcLocalAabb();
        shape = std::move(hull);
        break;
      }
      auto mesh = std::make_unique<btTriangleMesh>();
      std::size_t bad = 0;
      for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        int i0 = tris[i], i1 = tris[i + 1], i2 = tris[i + 2];
        const int n = static_cast<int>(verts.size());
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) {
          ++bad;
          continue;
        }
        mesh->addTriangle(toBt(scaleBy(verts[static_cast<std::size_t>(i0)], scale)),
                          toBt(scaleBy(verts[static_cast<std::size_t>(i1)], scale)),
                          toBt(scaleBy(verts[static_cast<std::size_t>(i2)], scale)));
      }
      if (bad)
        app.log().error("MeshCollider on \"" + c.object().name() + "\": " + std::to_string(bad) +
                        " triangles name vertices that do not exist (the mesh has " +
                        std::to_string(verts.size()) + "); they are left out");
      if (mesh->getNumTriangles() == 0) {
        shape = std::make_unique<btCompoundShape>();
        break;
      }
      shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
      p.meshes.push_back(std::move(mesh));
      break;
    }
  }
  btCollisionShape* raw = shape.get();
  p.shapes.push_back(std::move(shape));
  return raw;
}

void Physics::Impl::rebuildBody(RigidBody& b) {
  PhysicsProxy* p = b.proxy();
  const Vec3 velocity = b.velocity();
  const Vec3 angular = b.angularVelocity();
  if (p) {
    if (p->rigid) dropRigsOn(p->rigid);
    if (p->co) removeFromWorld(*p);
    p->co.reset();
    p->rigid = nullptr;
    p->shapes.clear();
    p->meshes.clear();
  } else {
    p = newProxy();
    p->kind = PhysicsProxy::Kind::Body;
    p->id = b.componentId();
    b.setProxy(p);
  }
  GameObject& o = b.object();
  p->body = &b;
  p->bodyId = p->id;
  p->object = &o;
  p->trigger = false;
  p->dynamic = !b.isKinematic();

  std::vector<Collider*> solids;
  collectSolids(o, solids);
  const btTransform bodyPose = poseOf(o);
  btCollisionShape* root = nullptr;
  if (solids.size() == 1 && &solids[0]->object() == &o && solids[0]->center() == Vec3{}) {
    root = makeShape(*p, *solids[0], o.lossyScale(), true);
  } else {
    auto comp = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
    const btTransform inv = bodyPose.inverse();
    for (Collider* c : solids) {
      GameObject& co = c->object();
      btCollisionShape* s = makeShape(*p, *c, co.lossyScale(), true);
      const btTransform at(toBt(co.rotation()), toBt(co.transformPoint(c->center())));
      comp->addChildShape(inv * at, s);
    }
    root = comp.get();
    p->shapes.push_back(std::move(comp));
  }
  const float mass = b.isKinematic() ? 0.0f : std::max(b.mass(), 1e-4f);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, root, inertiaFor(root, mass));
  if (!solids.empty()) {
    info.m_friction = solids[0]->friction();
    info.m_restitution = solids[0]->bounciness();
  }
  info.m_linearDamping = dampingFor(b.drag());
  info.m_angularDamping = dampingFor(b.angularDrag());
  auto rb = std::make_unique<btRigidBody>(info);
  rb->setWorldTransform(bodyPose);
  rb->setInterpolationWorldTransform(bodyPose);
  rb->setUserPointer(p);
  if (b.isKinematic()) {
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setActivationState(DISABLE_DEACTIVATION);
  }
  if (!b.useGravity()) {
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(btVector3(0, 0, 0));
  }
  if (b.freezeRotation()) rb->setAngularFactor(0.0f);
  p->rigid = rb.get();
  p->co = std::move(rb);
  p->group = b.isKinematic() ? bullet::kKinematic : bullet::kDynamic;
  p->stamp = chainStamp(&o);
  p->scale = o.lossyScale();
  addToWorld(*p);
  if (p->dynamic) {
    p->rigid->setLinearVelocity(toBt(velocity));
    if (!b.freezeRotation()) p->rigid->setAngularVelocity(toBt(angular));
  }
}

void Physics::Impl::rebuildCollider(Collider& c) {
  PhysicsProxy* p = c.proxy();
  if (p) {
    if (p->co) removeFromWorld(*p);
    p->co.reset();
    p->rigid = nullptr;
    p->shapes.clear();
    p->meshes.clear();
  } else {
    p = newProxy();
    p->kind = PhysicsProxy::Kind::Collider;
    p->id = c.componentId();
    c.setProxy(p);
  }
  GameObject& o = c.object();
  p->collider = &c;
  p->object = &o;
  p->trigger = c.isTrigger();
  p->dynamic = false;
  RigidBody* rb = p->trigger ? c.attachedBody() : nullptr;
  p->bodyId = rb ? rb->componentId() : 0;
  p->bodyObject = rb && &rb->object() != &o ? rb->object().ref() : ObjectRef();

  const Vec3 scale = o.lossyScale();
  btCollisionShape* shape = makeShape(*p, c, scale, false);
  p->offset.setIdentity();
  p->offset.setOrigin(toBt(scaleBy(scale, c.center())));
  const btTransform pose = poseOf(o) * p->offset;
  if (p->trigger) {
    auto co = std::make_unique<btCollisionObject>();
    co->setCollisionShape(shape);
    co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    co->setActivationState(DISABLE_DEACTIVATION);
    co->setWorldTransform(pose);
    co->setInterpolationWorldTransform(pose);
    co->setUserPointer(p);
    p->co = std::move(co);
    p->group = rb ? bullet::kBodyTrigger : bullet::kStaticTrigger;
  } else {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
    info.m_friction = c.friction();
    info.m_restitution = c.bounciness();
    auto body = std::make_unique<btRigidBody>(info);
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    body->setUserPointer(p);
    p->rigid = body.get();
    p->co = std::move(body);
    p->group = bullet::kStatic;
  }
  p->stamp = chainStamp(&o);
  p->scale = scale;
  addToWorld(*p);
}

void Physics::Impl::reconfigureBody(RigidBody& b) {
  PhysicsProxy* p = b.proxy();
  if (!p || !p->rigid) return;
  btRigidBody& rb = *p->rigid;
  removeFromWorld(*p);
  const bool kinematic = b.isKinematic();
  p->dynamic = !kinematic;
  const float mass = kinematic ? 0.0f : std::max(b.mass(), 1e-4f);
  rb.setMassProps(mass, inertiaFor(rb.getCollisionShape(), mass));
  rb.updateInertiaTensor();
  if (kinematic) {
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  }
  if (b.useGravity())
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  else
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  const btTransform pose = poseOf(*p->object);
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  p->group = kinematic ? bullet::kKinematic : bullet::kDynamic;
  p->stamp = chainStamp(p->object);
  addToWorld(*p);
  if (!b.useGravity()) rb.setGravity(btVector3(0, 0, 0));
}

void Physics::Impl::removeProxy(PhysicsProxy* p, bool endContacts) {
  if (p->rigid) dropRigsOn(p->rigid);
  if (p->co) removeFromWorld(*p);
  if (p->kind == PhysicsProxy::Kind::Body && p->body) p->body->setProxy(nullptr);
  if (p->collider) p->collider->setProxy(nullptr);
  std::vector<std::pair<ContactPhase, ContactPair>> now;
  if (endContacts) {
    const std::uint64_t id = p->id;
    for (ContactPair& e : ended) {
      if (e.a.id == id) e.a.gone = true;
      if (e.b.id == id) e.b.gone = true;
    }
    // An object destroyed by the game is about to vanish: its partners hear the exit now, while
    // it still exists. One switched off stays, and they hear it after the next step.
    bool dying = false;
    for (const GameObject* o = p->object; o && !dying; o = o->parent()) dying = o->pendingDestroy();
    for (ContactPair& pair : pairs) {
      if (pair.lo != id && pair.hi != id) continue;
      ContactPair e = pair;
      (e.a.id == id ? e.a : e.b).gone = true;
      if (dying)
        now.emplace_back(ContactPhase::Exit, e);
      else
        ended.push_back(e);
    }
    std::erase_if(pairs, [id](const ContactPair& pair) { return pair.lo == id || pair.hi == id; });
  }
  const std::size_t i = p->index;
  if (i + 1 != proxies.size()) {
    std::swap(proxies[i], proxies.back());
    proxies[i]->index = i;
  }
  proxies.pop_back();
  deliver(now);
}

// ---------------------------------------------------------------- stepping

void Physics::Impl::syncPoses() {
  for (auto& up : proxies) {
    PhysicsProxy& p = *up;
    const std::uint64_t stamp = chainStamp(p.object);
    if (stamp == p.stamp) continue;
    p.stamp = stamp;
    const Vec3 scale = p.object->lossyScale();
    if (!(scale == p.scale)) {
      if (p.kind == PhysicsProxy::Kind::Body)
        markDirty(*p.body);
      else
        markDirty(*p.collider);
    }
    btTransform pose = poseOf(*p.object);
    if (p.kind == PhysicsProxy::Kind::Body) {
      btRigidBody& rb = *p.rigid;
      rb.setWorldTransform(pose);
      if (p.dynamic) {
        rb.setInterpolationWorldTransform(pose);
        rb.activate(true);
      }
      bw.world->updateSingleAabb(&rb);
    } else {
      pose = pose * p.offset;
      p.co->setWorldTransform(pose);
      p.co->setInterpolationWorldTransform(pose);
      bw.world->updateSingleAabb(p.co.get());
    }
  }
}

void Physics::Impl::writeBack() {
  for (auto& up : proxies) {
    PhysicsProxy& p = *up;
    if (p.kind != PhysicsProxy::Kind::Body || !p.dynamic || !p.rigid->isActive()) continue;
    const btTransform& t = p.rigid->getWorldTransform();
    p.object->setPosition(fromBt(t.getOrigin()));
    p.object->setRotation(fromBt(t.getRotation()));
    p.stamp = chainStamp(p.object);
  }
}

void Physics::Impl::gatherContacts() {
  scratch.clear();
  btCollisionDispatcher& d = *bw.dispatcher;
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    PhysicsProxy* p0 = proxyOf(m->getBody0());
    PhysicsProxy* p1 = proxyOf(m->getBody1());
    if (!p0 || !p1 || p0 == p1) continue;
    const bool trigger = p0->trigger || p1->trigger;
    int deepest = 0;
    for (int k = 1; k < points; ++k)
      if (m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = k;
    const btManifoldPoint& pt = m->getContactPoint(deepest);
    if (pt.getDistance() > (trigger ? 0.0f : kSolidSlop)) continue;
    const bool swap = p0->id > p1->id;
    PhysicsProxy* a = swap ? p1 : p0;
    PhysicsProxy* b = swap ? p0 : p1;
    ContactPair cp;
    cp.lo = a->id;
    cp.hi = b->id;
    cp.trigger = trigger;
    cp.a = {a->id, reportedObject(*a), a->bodyObject, false};
    cp.b = {b->id, reportedObject(*b), b->bodyObject, false};
    cp.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    // Bullet's normal points from body1 towards body0.
    const Vec3 normal = fromBt(pt.m_normalWorldOnB);
    cp.normalOnB = swap ? -normal : normal;
    cp.velocityA = a->rigid ? fromBt(a->rigid->getLinearVelocity()) : Vec3{};
    cp.velocityB = b->rigid ? fromBt(b->rigid->getLinearVelocity()) : Vec3{};
    scratch.push_back(cp);
  }
  std::sort(scratch.begin(), scratch.end());
  scratch.erase(
      std::unique(scratch.begin(), scratch.end(),
                  [](const ContactPair& x, const ContactPair& y) { return x.lo == y.lo && x.hi == y.hi; }),
      scratch.end());

  std::vector<std::pair<ContactPhase, ContactPair>> exits, enters, stays;
  for (ContactPair& e : ended) exits.emplace_back(ContactPhase::Exit, e);
  ended.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs.size() || j < scratch.size()) {
    if (j == scratch.size() || (i < pairs.size() && pairs[i] < scratch[j])) {
      exits.emplace_back(ContactPhase::Exit, pairs[i++]);
    } else if (i == pairs.size() || scratch[j] < pairs[i]) {
      enters.emplace_back(ContactPhase::Enter, scratch[j++]);
    } else {
      if (pairs[i].trigger == scratch[j].trigger) {
        stays.emplace_back(ContactPhase::Stay, scratch[j]);
      } else {
        exits.emplace_back(ContactPhase::Exit, pairs[i]);
        enters.emplace_back(ContactPhase::Enter, scratch[j]);
      }
      ++i;
      ++j;
    }
  }
  pairs.swap(scratch);
  exits.insert(exits.end(), enters.begin(), enters.end());
  exits.insert(exits.end(), stays.begin(), stays.end());
  deliver(exits);
}

void Physics::Impl::deliver(const std::vector<std::pair<ContactPhase, ContactPair>>& events) {
  for (const auto& [phase, pair] : events) deliverOne(phase, pair);
}

void Physics::Impl::deliverOne(ContactPhase phase, const ContactPair& pair) {
  Collision forA{pair.b.object, pair.point, pair.normalOnB, pair.velocityA - pair.velocityB};
  Collision forB{pair.a.object, pair.point, -pair.normalOnB, pair.velocityB - pair.velocityA};
  deliverTo(pair.a, pair.b, pair.trigger, phase, &forA);
  deliverTo(pair.b, pair.a, pair.trigger, phase, &forB);
}

void Physics::Impl::deliverTo(const ContactSide& me, const ContactSide& other, bool trigger,
                              ContactPhase phase, const Collision* contact) {
  if (me.gone) return;
  for (const ObjectRef& target : {me.object, me.bodyObject}) {
    GameObject* t = target.get();
    if (!canHear(t)) continue;
    const ObjectRef tref = target;
    for (std::size_t i = 0; i < t->components().size(); ++i) {
      // An earlier hook may have switched the object off or destroyed the other one.
      if (!canHear(tref.get())) break;
      GameObject* o = other.object.get();
      if (!o) return;
      Component* c = t->components()[i].get();
      if (!c->isActiveAndEnabled()) continue;
      World& w = t->world();
      if (trigger) {
        switch (phase) {
          case ContactPhase::Enter:
            w.guarded(*c, "onTriggerEnter", [&] { c->onTriggerEnter(*o); });
            break;
          case ContactPhase::Stay:
            w.guarded(*c, "onTriggerStay", [&] { c->onTriggerStay(*o); });
            break;
          case ContactPhase::Exit:
            w.guarded(*c, "onTriggerExit", [&] { c->onTriggerExit(*o); });
            break;
        }
      } else {
        switch (phase) {
          case ContactPhase::Enter:
            w.guarded(*c, "onCollisionEnter", [&] { c->onCollisionEnter(*contact); });
            break;
          case ContactPhase::Stay:
            w.guarded(*c, "onCollisionStay", [&] { c->onCollisionStay(*contact); });
            break;
          case ContactPhase::Exit:
            w.guarded(*c, "onCollisionExit", [&] { c->onCollisionExit(*contact); });
            break;
        }
      }
    }
  }
}

void Physics::physicsStep(double step) {
  Impl& m = *impl_;
  m.syncPoses();
  m.processDirty();
  const std::vector<CarController*> cars = m.cars;
  for (CarController* c : cars) c->applyControls(step);
  const std::vector<Motorbike*> bikes = m.bikes;
  for (Motorbike* b : bikes) b->applyControls(step);
  m.bw.step(step);
  m.writeBack();
  ++m.steps;
  m.gatherContacts();
}

void Physics::afterSequences() {
  const std::vector<ChaseCamera*> cameras = impl_->cameras;
  for (ChaseCamera* c : cameras) c->follow(app_.time().frameTime());
}

// ---------------------------------------------------------------- queries and scripted contacts

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           bool hitTriggers, const GameObject* ignore) {
  Impl& m = *impl_;
  m.syncPoses();
  m.processDirty();
  const Vec3 dir = normalized(direction);
  if (dir == Vec3{} || !(maxDistance > 0)) return std::nullopt;
  const btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    Callback(const btVector3& f, const btVector3& t, bool trig, const GameObject* ign)
        : ClosestRayResultCallback(f, t), triggers(trig), ignore(ign) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      if (!triggers && !r.m_collisionObject->hasContactResponse()) return m_closestHitFraction;
      if (ignore) {
        const PhysicsProxy* p = proxyOf(r.m_collisionObject);
        if (p && (p->object == ignore || p->object->isChildOf(*ignore))) return m_closestHitFraction;
      }
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    bool triggers;
    const GameObject* ignore;
  } cb(from, to, hitTriggers, ignore);
  cb.m_collisionFilterGroup = bullet::kAllGroups;
  cb.m_collisionFilterMask = bullet::kAllGroups;
  m.bw.world->rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  const PhysicsProxy* p = proxyOf(cb.m_collisionObject);
  if (!p) return std::nullopt;
  RaycastHit hit;
  hit.object = reportedObject(*p);
  hit.point = fromBt(cb.m_hitPointWorld);
  hit.normal = normalized(fromBt(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * maxDistance;
  return hit;
}

namespace {
ContactSide scriptedSide(GameObject& o) {
  ContactSide s;
  s.id = o.ref().index();
  s.object = o.ref();
  // A trigger riding on a body elsewhere tells that body's object too.
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->isTrigger())
      if (RigidBody* rb = c->attachedBody(); rb && &rb->object() != &o) s.bodyObject = rb->object().ref();
  return s;
}
Vec3 velocityOf(GameObject& o) {
  RigidBody* rb = o.getComponentInParent<RigidBody>();
  return rb ? rb->velocity() : Vec3{};
}
}  // namespace

void Physics::deliverTrigger(ContactPhase phase, GameObject& a, GameObject& b) {
  ContactPair pair;
  pair.trigger = true;
  pair.a = scriptedSide(a);
  pair.b = scriptedSide(b);
  impl_->deliverOne(phase, pair);
}

void Physics::deliverCollision(ContactPhase phase, GameObject& a, GameObject& b) {
  ContactPair pair;
  pair.trigger = false;
  pair.a = scriptedSide(a);
  pair.b = scriptedSide(b);
  pair.a.bodyObject = {};
  pair.b.bodyObject = {};
  pair.point = (a.position() + b.position()) * 0.5f;
  pair.normalOnB = normalized(a.position() - b.position());
  pair.velocityA = velocityOf(a);
  pair.velocityB = velocityOf(b);
  impl_->deliverOne(phase, pair);
}

}  // namespace mr
