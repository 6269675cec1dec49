// The physics facility and the Bullet world it builds from the scene: one collision object per body
// or stand-alone collider, rebuilt when its shape changes.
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

// Lower bound for scales and half extents, so that a flattened object (a scale of 0 on one axis)
// still gets a shape with some thickness.
constexpr float kMinExtent = 1e-3f;

// A mass of zero or less returns zero inertia, which Bullet takes as unable to be turned. An empty
// compound has no children to take bounds from, so it is given the inertia of a solid unit cube,
// mass * (1 + 1) / 12: a mass of 12 gives 2 on each axis.
btVector3 inertiaFor(btCollisionShape* shape, float mass) {
  if (mass <= 0) return {0, 0, 0};
  if (auto* comp = dynamic_cast<btCompoundShape*>(shape); comp && comp->getNumChildShapes() == 0)
    return btVector3(1, 1, 1) * (mass / 6.0f);
  btVector3 inertia(0, 0, 0);
  shape->calculateLocalInertia(mass, inertia);
  return inertia;
}

// Gathers what makes up a body's shape: live, solid colliders on the object and below it, the
// object's own first. rebuildBody takes friction and bounciness from the first entry, so the order
// matters. Inactive children are left out with their subtrees.
void collectSolids(GameObject& o, std::vector<Collider*>& out) {
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && PhysicsAccess::live(*c) && !c->isTrigger())
      out.push_back(c);
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    GameObject* ch = o.child(i);
    if (!ch || !ch->activeInHierarchy()) continue;
    if (auto* rb = ch->getComponent<RigidBody>(); rb && PhysicsAccess::live(*rb))
      continue;  // a body of its own
    collectSolids(*ch, out);
  }
}

// Unlike collectSolids it also takes triggers, disabled colliders and inactive children: the
// result is marked dirty, and processDirty then decides for each whether it needs a proxy, loses
// one or stays without.
void collectColliders(GameObject& o, std::vector<Collider*>& out) {
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get())) out.push_back(c);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* ch = o.child(i)) {
      if (auto* rb = ch->getComponent<RigidBody>(); rb && PhysicsAccess::live(*rb)) continue;
      collectColliders(*ch, out);
    }
}

// Bullet's user indices are ints, so the 64-bit id is split into low and high halves: 0x100000002
// is stored as 2 and 1. The step through uint32 keeps the bits unchanged.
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

// ---------------------------------------------------------------- the facility

bool Physics::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Installing a filter callback replaces Bullet's own group and mask test, so it is repeated
  // here; both sides have to accept the other.
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  // bodyId is 0 for a collider that belongs to no body, hence the test for it: without that, two
  // free triggers or static colliders would pass for parts of one body. Two triggers on the same
  // body also ignore each other.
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
  // The rigs hold pointers to chassis bodies owned by the proxies, so they go first. Collision
  // objects then leave the world before they are freed, while bw, a member, is still alive.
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
  // Bullet's own setGravity reaches awake bodies alone, so the sleeping ones are updated here, and
  // woken so that a resting body reacts. Bodies that ignore gravity keep their own value.
  for (auto& p : impl_->proxies)
    if (p->rigid && p->dynamic) {
      if (!(p->rigid->getFlags() & BT_DISABLE_WORLD_GRAVITY)) p->rigid->setGravity(toBt(g));
      p->rigid->activate(true);
    }
}

std::size_t Physics::bodyCount() const {
  return impl_->proxies.size();
}
// Pairs whose proxy was removed since the step stay in the list, marked as over, so they are not
// counted.
std::size_t Physics::contactCount() const {
  return static_cast<std::size_t>(std::count_if(impl_->pairs.begin(), impl_->pairs.end(),
                                                [](const ContactPair& p) { return !p.over(); }));
}
std::uint64_t Physics::stepCount() const {
  return impl_->steps;
}

// A body decides how the colliders under it are simulated: solid ones merge into it and triggers
// ride on it. So they are marked too, and a formerly static collider gives up its own proxy when
// processDirty runs.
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

// The proxy goes at once, but the colliders wait for processDirty, where live solid ones with no
// other body become static objects of their own.
void Physics::bodyDisabled(RigidBody& body) {
  if (PhysicsAccess::proxy(body)) impl_->removeProxy(PhysicsAccess::proxy(body), true);
  std::vector<Collider*> colliders;
  collectColliders(body.object(), colliders);
  for (Collider* c : colliders) impl_->markDirty(*c);
}

void Physics::colliderDisabled(Collider& collider) {
  if (PhysicsAccess::proxy(collider)) impl_->removeProxy(PhysicsAccess::proxy(collider), true);
  if (RigidBody* rb = collider.attachedBody()) impl_->markDirty(*rb);
}

// ---------------------------------------------------------------- building

PhysicsProxy* Physics::Impl::newProxy() {
  auto p = std::make_unique<PhysicsProxy>();
  p->index = proxies.size();
  proxies.push_back(std::move(p));
  return proxies.back().get();
}

// Keeps the proxy itself on a rebuild, with its id, so contact pairs pointing at it stay good. The
// order of release matters: the object leaves the world before it is freed, goes before the shapes
// it points to, and those go before the triangle meshes they read from.
PhysicsProxy* Physics::Impl::emptiedProxy(PhysicsProxy* p, PhysicsProxy::Kind kind, std::uint64_t id) {
  if (p) {
    if (p->co) removeFromWorld(*p);
    p->co.reset();
    p->rigid = nullptr;
    p->shapes.clear();
    p->meshes.clear();
    return p;
  }
  p = newProxy();
  p->kind = kind;
  p->id = id;
  return p;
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
  // The lists are taken over before the loops, so anything marked during a rebuild lands in fresh
  // lists and waits for the next call instead of disturbing the iteration.
  changedBodies.swap(dirtyBodies);
  colliders.swap(dirtyColliders);
  std::unordered_set<const void*> seen;
  for (const Ref<RigidBody>& r : changedBodies) {
    RigidBody* b = r.get();
    if (!b || !seen.insert(b).second) continue;
    if (PhysicsAccess::live(*b))
      rebuildBody(*b);
    else if (PhysicsAccess::proxy(*b))
      removeProxy(PhysicsAccess::proxy(*b), true);
  }
  for (const Ref<Collider>& r : colliders) {
    Collider* c = r.get();
    if (!c || !seen.insert(c).second) continue;
    // A trigger keeps a collision object of its own even on a body, while a solid collider has one
    // only without a body. A static crate collider that gains a body therefore falls to the last
    // branch and drops its proxy.
    bool standAlone = PhysicsAccess::live(*c) && (c->isTrigger() || !c->attachedBody());
    if (standAlone)
      rebuildCollider(*c);
    else if (PhysicsAccess::proxy(*c))
      removeProxy(PhysicsAccess::proxy(*c), true);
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
      // Bullet spheres cannot be stretched, so the largest axis wins: radius 0.5 under scale (1,
      // 2, 3) becomes 1.5.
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
      // height includes the round ends but Bullet takes the cylinder between them. Height 2 with
      // radius 0.5 leaves 1; height 0.8 leaves nothing and makes a sphere.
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
      // Bullet's triangle mesh shape is for objects that do not move, so on a body the vertices
      // are wrapped in a hull even if convex is off.
      if (s.convex || onBody) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& v : verts) hull->addPoint(toBt(scaleBy(v, scale)), false);
        hull->recalcLocalAabb();
        shape = std::move(hull);
        break;
      }
      auto mesh = std::make_unique<btTriangleMesh>();
      std::size_t bad = 0;
      // Leftover indices that do not fill a triangle are ignored: 7 indices make 2 triangles.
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
      // The shape reads from the mesh by pointer, so the proxy has to own it for as long.
      p.meshes.push_back(std::move(mesh));
      break;
    }
  }
  btCollisionShape* raw = shape.get();
  p.shapes.push_back(std::move(shape));
  return raw;
}

void Physics::Impl::rebuildBody(RigidBody& b) {
  PhysicsProxy* p = PhysicsAccess::proxy(b);
  // Read before emptiedProxy frees the old Bullet body, and given back at the end, so a moving
  // body rebuilt with a new shape keeps its motion.
  const Vec3 velocity = b.velocity();
  const Vec3 angular = b.angularVelocity();
  // A car's rig points at the rigid body about to be freed.
  if (p && p->rigid) dropRigsOn(p->rigid);
  const bool fresh = !p;
  p = emptiedProxy(p, PhysicsProxy::Kind::Body, b.componentId());
  if (fresh) {
    PhysicsAccess::setProxy(b, p);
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
  // A single collider centred on the body's own object needs no child offset, so its shape serves
  // as the root directly. Otherwise, and with no solids at all, a compound is used.
  if (solids.size() == 1 && &solids[0]->object() == &o && solids[0]->center() == Vec3{}) {
    root = makeShape(*p, *solids[0], o.lossyScale(), true);
  } else {
    auto comp = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
    const btTransform inv = bodyPose.inverse();
    for (Collider* c : solids) {
      GameObject& co = c->object();
      btCollisionShape* s = makeShape(*p, *c, co.lossyScale(), true);
      const btTransform at(toBt(co.rotation()), toBt(co.transformPoint(c->center())));
      // Child transforms are relative to the body: for an unrotated body at x = 10, a collider
      // centred at world x = 12 gets 2.
      comp->addChildShape(inv * at, s);
    }
    root = comp.get();
    p->shapes.push_back(std::move(comp));
  }
  // Zero mass means immovable to Bullet, so a dynamic body is held above it.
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
  // Must come before addToWorld: Bullet hands the world's gravity to a body on adding unless this
  // flag is set.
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
  PhysicsProxy* p = PhysicsAccess::proxy(c);
  const bool fresh = !p;
  p = emptiedProxy(p, PhysicsProxy::Kind::Collider, c.componentId());
  if (fresh) PhysicsAccess::setProxy(c, p);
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
  // The centre is scaled by hand because a Bullet transform carries no scale: centre (0, 1, 0) on
  // an object scaled by 2 sits 2 above its origin.
  p->offset.setOrigin(toBt(scaleBy(scale, c.center())));
  const btTransform pose = poseOf(o) * p->offset;
  if (p->trigger) {
    auto co = std::make_unique<btCollisionObject>();
    co->setCollisionShape(shape);
    co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Bullet skips a pair when both sides sleep, so a trigger stays awake to go on finding bodies
    // at rest inside it.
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
  PhysicsProxy* p = PhysicsAccess::proxy(b);
  if (!p || !p->rigid) return;
  btRigidBody& rb = *p->rigid;
  // Group and mask are set when an object is added, so switching between kinematic and dynamic
  // takes it out and puts it back. Shapes and proxy stay.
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
    // forceActivationState is needed, since the ordinary setter refuses to leave
    // DISABLE_DEACTIVATION, the state a kinematic body is in.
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
  // The body restarts from rest at its object's pose; a caller that wants to keep its motion has
  // to set the velocities afterwards.
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  p->group = kinematic ? bullet::kKinematic : bullet::kDynamic;
  p->stamp = chainStamp(p->object);
  addToWorld(*p);
  // Adding leaves a flagged body's gravity alone, so the value it had before would go on pulling.
  if (!b.useGravity()) rb.setGravity(btVector3(0, 0, 0));
}

void Physics::Impl::removeProxy(PhysicsProxy* p, bool endContacts) {
  if (p->rigid) dropRigsOn(p->rigid);
  if (p->co) removeFromWorld(*p);
  if (p->kind == PhysicsProxy::Kind::Body && p->body) PhysicsAccess::setProxy(*p->body, nullptr);
  if (p->collider) PhysicsAccess::setProxy(*p->collider, nullptr);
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
    // A child goes with its parent, so a pending destroy anywhere up the chain counts.
    for (const GameObject* o = p->object; o && !dying; o = o->parent()) dying = o->pendingDestroy();
    // Pairs are marked, never removed: those being delivered stay where they are. A pair that was
    // heard beginning, or whose exit was still to come, is ended for the other side.
    auto end = [&](ContactPair& pair, const std::vector<ContactInfo>& from, bool owed) {
      if (pair.over() || (pair.a != p && pair.b != p)) return;
      if (owed) {
        // Resolved while the proxy still exists, into a copy that outlives it. The direct pointers
        // are cleared, as the objects may be gone by delivery, leaving the handles to be looked
        // up.
        ResolvedPair r = resolve(pair, pair.trigger ? nullptr : &from[pair.info]);
        for (ContactSide* side : {&r.a, &r.b}) side->objectPtr = side->bodyObjectPtr = nullptr;
        (pair.a == p ? r.a : r.b).gone = true;
        (dying ? now : ended).push_back(r);
      }
      (pair.a == p ? pair.goneA : pair.goneB) = true;
    };
    // A pair from the last step owes an exit if its sides heard it begin, and one from the step
    // before only if its exit has yet to arrive.
    for (ContactPair& pair : pairs) end(pair, infos, pair.entered);
    for (ContactPair& pair : previous) end(pair, previousInfos, pair.pendingExit);
  }
  if (p->kind == PhysicsProxy::Kind::Body) std::erase(bodies, p);
  const std::size_t i = p->index;
  // The last proxy fills the gap so removal needs no shifting: with five proxies, removing the one
  // at index 2 moves the one at index 4 there. The pop then frees p, which must not be used after
  // it.
  if (i + 1 != proxies.size()) {
    std::swap(proxies[i], proxies.back());
    proxies[i]->index = i;
  }
  proxies.pop_back();
  // Delivered last, when lists and indices are consistent again, because the hooks may run game
  // code that removes further proxies.
  for (const ResolvedPair& r : now) deliverOne(ContactPhase::Exit, r, r.a.gone, r.b.gone);
}

}  // namespace mr
