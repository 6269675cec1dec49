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

// The proxy id and the trigger flag, where the contact loop reads them.
void tagIds(btCollisionObject& co, std::uint64_t id, bool trigger) {
  co.setUserIndex(static_cast<int>(static_cast<std::uint32_t>(id)));
  co.setUserIndex2(static_cast<int>(static_cast<std::uint32_t>(id >> 32)));
  co.setUserIndex3(trigger ? 1 : 0);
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

void RigidBody::addForceAt(const Vec3& force, const Vec3& worldPoint) {
  PhysicsProxy* p = built(*this);
  if (!p || !p->rigid || !p->dynamic) return;
  p->rigid->applyForce(toBt(force), toBt(worldPoint) - p->rigid->getCenterOfMassPosition());
  p->rigid->activate(true);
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
  // Bounding boxes are refreshed for awake objects only: static colliders sleep, and syncPoses
  // refreshes the box of whatever it moves.
  bw.world->setForceUpdateAllAabbs(false);
  // The facility's own components hear nothing of contacts: delivery skips them.
  const TypeRegistry& types = a.types();
  for (const std::type_info* t :
       {&typeid(RigidBody), &typeid(BoxCollider), &typeid(SphereCollider), &typeid(CapsuleCollider),
        &typeid(MeshCollider), &typeid(MeshShape), &typeid(CarController), &typeid(Motorbike),
        &typeid(ChaseCamera), &typeid(ChaseCameraConfig), &typeid(PedalButton), &typeid(SteeringWheel),
        &typeid(StartOnGround), &typeid(WorldEdge), &typeid(Water), &typeid(Buoyancy)})
    silentTypes.push_back(&types.infoFor(*t));
  // No matching removeListener: the app takes its world down before its facilities, and the
  // world forgets its listeners as it goes.
  a.world().addListener(this);
}

Physics::Impl::~Impl() {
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
  return static_cast<std::size_t>(std::count_if(impl_->pairs.begin(), impl_->pairs.end(),
                                                [](const ContactPair& p) { return !p.over(); }));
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
  std::vector<Ref<RigidBody>> changedBodies;
  std::vector<Ref<Collider>> colliders;
  changedBodies.swap(dirtyBodies);
  colliders.swap(dirtyColliders);
  std::unordered_set<const void*> seen;
  for (const Ref<RigidBody>& r : changedBodies) {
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
    bodies.push_back(p);
  }
  GameObject& o = b.object();
  p->body = &b;
  p->bodyId = p->id;
  p->object = &o;
  p->reported = o.ref();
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
  tagIds(*rb, p->id, false);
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
  p->reported = o.ref();
  p->trigger = c.isTrigger();
  p->dynamic = false;
  RigidBody* rb = p->trigger ? c.attachedBody() : nullptr;
  p->bodyId = rb ? rb->componentId() : 0;
  p->bodyObject = rb && &rb->object() != &o ? rb->object().ref() : ObjectRef();
  p->bodyObjectPtr = p->bodyObject.get();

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
    tagIds(*co, p->id, true);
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
    tagIds(*body, p->id, false);
    p->rigid = body.get();
    p->co = std::move(body);
    p->group = bullet::kStatic;
  }
  p->stamp = chainStamp(&o);
  p->scale = scale;
  addToWorld(*p);
  // A static collider sleeps: Bullet leaves its box alone, and syncPoses refreshes it when its
  // object moves. Contacts with awake bodies are still found.
  if (!p->trigger) p->co->setActivationState(ISLAND_SLEEPING);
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
  std::vector<ResolvedPair> now;
  if (endContacts) {
    const std::uint64_t id = p->id;
    for (auto* list : {&ended, &endedNow})
      for (ResolvedPair& e : *list) {
        if (e.a.id == id) e.a.gone = true;
        if (e.b.id == id) e.b.gone = true;
      }
    // An object destroyed by the game is about to vanish: its partners hear the exit now, while
    // it still exists. One switched off stays, and they hear it after the next step.
    bool dying = false;
    for (const GameObject* o = p->object; o && !dying; o = o->parent()) dying = o->pendingDestroy();
    // Pairs are marked, never removed: those being delivered stay where they are. A pair that was
    // heard beginning, or whose exit was still to come, is ended for the other side.
    auto end = [&](ContactPair& pair, const std::vector<ContactInfo>& from, bool owed) {
      if (pair.over() || (pair.a != p && pair.b != p)) return;
      if (owed) {
        ResolvedPair r = resolve(pair, pair.trigger ? nullptr : &from[pair.info]);
        for (ContactSide* side : {&r.a, &r.b}) side->objectPtr = side->bodyObjectPtr = nullptr;
        (pair.a == p ? r.a : r.b).gone = true;
        (dying ? now : ended).push_back(r);
      }
      (pair.a == p ? pair.goneA : pair.goneB) = true;
    };
    for (ContactPair& pair : pairs) end(pair, infos, pair.entered);
    for (ContactPair& pair : previous) end(pair, previousInfos, pair.pendingExit);
  }
  if (p->kind == PhysicsProxy::Kind::Body) std::erase(bodies, p);
  const std::size_t i = p->index;
  if (i + 1 != proxies.size()) {
    std::swap(proxies[i], proxies.back());
    proxies[i]->index = i;
  }
  proxies.pop_back();
  for (const ResolvedPair& r : now) deliverOne(ContactPhase::Exit, r, r.a.gone, r.b.gone);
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
      // Bodies asleep on it wake up: what they rest on has moved.
      for (const ContactPair& pair : pairs) {
        if (pair.over() || (pair.a != &p && pair.b != &p)) continue;
        const PhysicsProxy* other = pair.a == &p ? pair.b : pair.a;
        if (other->rigid && other->dynamic) other->rigid->activate(true);
      }
    }
  }
}

void Physics::Impl::writeBack() {
  for (PhysicsProxy* bp : bodies) {
    PhysicsProxy& p = *bp;
    if (!p.dynamic || !p.rigid->isActive()) continue;
    const btTransform& t = p.rigid->getWorldTransform();
    p.object->setPosition(fromBt(t.getOrigin()));
    p.object->setRotation(fromBt(t.getRotation()));
    p.stamp = chainStamp(p.object);
  }
}

namespace {
std::uint64_t idOf(const btCollisionObject* o) {
  return static_cast<std::uint32_t>(o->getUserIndex()) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(o->getUserIndex2())) << 32);
}
Vec3 velocityOf(const btCollisionObject* o) {
  const btRigidBody* rb = btRigidBody::upcast(o);
  return rb ? fromBt(rb->getLinearVelocity()) : Vec3{};
}
}  // namespace

void Physics::Impl::gatherContacts() {
  // The step before becomes `previous`; this step's pairs are gathered into `pairs`.
  pairs.swap(previous);
  infos.swap(previousInfos);
  pairs.clear();
  infos.clear();
  btCollisionDispatcher& d = *bw.dispatcher;
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // The ids and the trigger flag ride on the collision objects: no trip to the proxies here.
    const bool trigger = o0->getUserIndex3() != 0 || o1->getUserIndex3() != 0;
    const float limit = trigger ? 0.0f : kSolidSlop;
    int touching = -1;
    for (int k = 0; k < points && touching < 0; ++k)
      if (m->getContactPoint(k).getDistance() <= limit) touching = k;
    if (touching < 0) continue;
    const std::uint64_t id0 = idOf(o0), id1 = idOf(o1);
    if (id0 == id1 || !o0->getUserPointer() || !o1->getUserPointer()) continue;
    const bool swap = id0 > id1;
    ContactPair& cp = pairs.emplace_back();
    cp.lo = swap ? id1 : id0;
    cp.hi = swap ? id0 : id1;
    cp.a = static_cast<PhysicsProxy*>((swap ? o1 : o0)->getUserPointer());
    cp.b = static_cast<PhysicsProxy*>((swap ? o0 : o1)->getUserPointer());
    cp.trigger = trigger;
    if (!trigger) {
      const btManifoldPoint& pt = m->getContactPoint(touching);
      cp.info = static_cast<std::uint32_t>(infos.size());
      ContactInfo& ci = infos.emplace_back();
      ci.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      // Bullet's normal points from body1 towards body0.
      const Vec3 normal = fromBt(pt.m_normalWorldOnB);
      ci.normalOnB = swap ? -normal : normal;
      ci.velocityA = velocityOf(swap ? o1 : o0);
      ci.velocityB = velocityOf(swap ? o0 : o1);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const ContactPair& x, const ContactPair& y) { return x.same(y); }),
              pairs.end());

  exits.clear();
  enters.clear();
  stays.clear();
  endedNow.clear();
  endedNow.swap(ended);
  for (std::uint32_t e = 0; e < endedNow.size(); ++e) exits.push_back({ContactPhase::Exit, 2, e});
  std::size_t i = 0, j = 0;
  while (i < previous.size() || j < pairs.size()) {
    if (i < previous.size() && previous[i].over()) {
      ++i;  // ended already
    } else if (j == pairs.size() || (i < previous.size() && previous[i] < pairs[j])) {
      previous[i].pendingExit = true;
      exits.push_back({ContactPhase::Exit, 1, static_cast<std::uint32_t>(i++)});
    } else if (i == previous.size() || pairs[j] < previous[i]) {
      enters.push_back({ContactPhase::Enter, 0, static_cast<std::uint32_t>(j++)});
    } else {
      if (previous[i].trigger == pairs[j].trigger) {
        pairs[j].entered = true;
        stays.push_back({ContactPhase::Stay, 0, static_cast<std::uint32_t>(j)});
      } else {
        previous[i].pendingExit = true;
        exits.push_back({ContactPhase::Exit, 1, static_cast<std::uint32_t>(i)});
        enters.push_back({ContactPhase::Enter, 0, static_cast<std::uint32_t>(j)});
      }
      ++i;
      ++j;
    }
  }
  deliverEvents(exits);
  deliverEvents(enters);
  deliverEvents(stays);
}

void Physics::Impl::deliverEvents(const std::vector<Event>& events) {
  // Indexes, not references into moving storage: a hook may end a pair (marking it), never move one.
  for (const Event& e : events) {
    if (e.source == 2) {
      const ResolvedPair& r = endedNow[e.index];
      deliverOne(e.phase, r, r.a.gone, r.b.gone);
      continue;
    }
    ContactPair& pair = (e.source == 0 ? pairs : previous)[e.index];
    if (pair.over()) continue;
    if (e.source == 1) pair.pendingExit = false;
    if (e.phase == ContactPhase::Enter) pair.entered = true;
    const std::vector<ContactInfo>& from = e.source == 0 ? infos : previousInfos;
    const ResolvedPair r = resolve(pair, pair.trigger ? nullptr : &from[pair.info]);
    deliverOne(e.phase, r, pair.goneA, pair.goneB);
  }
}

ResolvedPair Physics::Impl::resolve(const ContactPair& pair, const ContactInfo* info) const {
  ResolvedPair r;
  r.trigger = pair.trigger;
  r.a.id = pair.lo;
  r.a.object = pair.a->reported;
  r.a.bodyObject = pair.a->bodyObject;
  r.a.objectPtr = pair.a->object;
  r.a.bodyObjectPtr = pair.a->bodyObjectPtr;
  r.b.id = pair.hi;
  r.b.object = pair.b->reported;
  r.b.bodyObject = pair.b->bodyObject;
  r.b.objectPtr = pair.b->object;
  r.b.bodyObjectPtr = pair.b->bodyObjectPtr;
  if (info) r.info = *info;
  return r;
}

void Physics::Impl::deliverOne(ContactPhase phase, const ResolvedPair& pair, const bool& goneA,
                               const bool& goneB) {
  if (pair.trigger) {
    deliverTo(pair.a, goneA, pair.b, goneB, true, phase, nullptr);
    deliverTo(pair.b, goneB, pair.a, goneA, true, phase, nullptr);
    return;
  }
  const ContactInfo& i = pair.info;
  const Collision forA{pair.b.object, i.point, i.normalOnB, i.velocityA - i.velocityB};
  const Collision forB{pair.a.object, i.point, -i.normalOnB, i.velocityB - i.velocityA};
  deliverTo(pair.a, goneA, pair.b, goneB, false, phase, &forA);
  deliverTo(pair.b, goneB, pair.a, goneA, false, phase, &forB);
}

void Physics::Impl::deliverTo(const ContactSide& me, const bool& gone, const ContactSide& other,
                              const bool& otherGone, bool trigger, ContactPhase phase,
                              const Collision* contact) {
  if (gone) return;
  auto otherObject = [&]() { return other.objectPtr && !otherGone ? other.objectPtr : other.object.get(); };
  const std::pair<const ObjectRef*, GameObject*> targets[2] = {{&me.object, me.objectPtr},
                                                               {&me.bodyObject, me.bodyObjectPtr}};
  for (const auto& [ref, ptr] : targets) {
    if (ref->isEmptyHandle()) continue;
    GameObject* t = ptr ? ptr : ref->get();
    if (!canHear(t)) continue;
    GameObject* o = otherObject();
    if (!o) return;
    World& w = t->world();
    const std::vector<Component*>* listeners = &listenersOf(*t);
    for (std::size_t i = 0; i < listeners->size(); ++i) {
      Component* c = (*listeners)[i];
      if (!c->enabled()) continue;  // the object is active: canHear said so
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
      // Game code ran: it may have ended this pair, switched this object off or destroyed the
      // other one. (A live side's object is switched off only with its proxy, which marks it gone.)
      if (gone) return;
      if (!ptr) t = ref->get();
      if (!canHear(t)) break;
      o = otherObject();
      if (!o) return;
      listeners = &listenersOf(*t);  // it may have been given components
    }
  }
}

const std::vector<Component*>& Physics::Impl::listenersOf(GameObject& o) {
  ContactListeners* r = o.facilitySlots().contacts;
  if (!r) {
    auto rec = std::make_unique<ContactListeners>();
    rec->index = listenerRecords.size();
    r = rec.get();
    listenerRecords.push_back(std::move(rec));
    o.facilitySlots().contacts = r;
  }
  if (r->componentCount != o.components().size()) {
    r->componentCount = o.components().size();
    r->list.clear();
    for (const auto& c : o.components())
      if (!isSilent(*c)) r->list.push_back(c.get());
  }
  return r->list;
}

void Physics::Impl::onDestroying(GameObject& o) {
  ContactListeners* r = o.facilitySlots().contacts;
  if (!r) return;
  o.facilitySlots().contacts = nullptr;
  const std::size_t i = r->index;
  if (i + 1 != listenerRecords.size()) {
    std::swap(listenerRecords[i], listenerRecords.back());
    listenerRecords[i]->index = i;
  }
  listenerRecords.pop_back();
}

bool Physics::Impl::isSilent(const Component& c) const {
  const TypeInfo* type = &c.type();
  return std::find(silentTypes.begin(), silentTypes.end(), type) != silentTypes.end();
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
  const std::optional<RayResult> found = exactRayTest(*m.bw.world, from, to, [&](const btCollisionObject& o) {
    if (!hitTriggers && !o.hasContactResponse()) return false;
    const PhysicsProxy* p = proxyOf(&o);
    if (!p) return false;
    return !(ignore && (p->object == ignore || p->object->isChildOf(*ignore)));
  });
  if (!found) return std::nullopt;
  const PhysicsProxy* p = proxyOf(found->object);
  RaycastHit hit;
  hit.object = p->reported;
  hit.point = fromBt(found->point);
  hit.normal = normalized(fromBt(found->normal));
  hit.distance = found->fraction * maxDistance;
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
Vec3 bodyVelocity(GameObject& o) {
  RigidBody* rb = o.getComponentInParent<RigidBody>();
  return rb ? rb->velocity() : Vec3{};
}
}  // namespace

void Physics::deliverTrigger(ContactPhase phase, GameObject& a, GameObject& b) {
  ResolvedPair pair;
  pair.trigger = true;
  pair.a = scriptedSide(a);
  pair.b = scriptedSide(b);
  impl_->deliverOne(phase, pair, pair.a.gone, pair.b.gone);
}

void Physics::deliverCollision(ContactPhase phase, GameObject& a, GameObject& b) {
  ResolvedPair pair;
  pair.trigger = false;
  pair.a = scriptedSide(a);
  pair.b = scriptedSide(b);
  pair.a.bodyObject = {};
  pair.b.bodyObject = {};
  pair.info.point = (a.position() + b.position()) * 0.5f;
  pair.info.normalOnB = normalized(a.position() - b.position());
  pair.info.velocityA = bodyVelocity(a);
  pair.info.velocityB = bodyVelocity(b);
  impl_->deliverOne(phase, pair, pair.a.gone, pair.b.gone);
}

}  // namespace mr
