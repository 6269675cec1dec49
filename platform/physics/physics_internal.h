#pragma once
// Internal to platform/physics: the facility's Bullet side.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics.h"

namespace mr {

class CarController;
class Motorbike;
class ChaseCamera;
class Water;

inline btVector3 toBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 fromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat fromBt(const btQuaternion& q) {
  return Quat{q.x(), q.y(), q.z(), q.w()}.normalized();
}

// The facility's own view of its components and of itself: the simulated object behind each body
// and collider, and the facility's state.
struct PhysicsAccess {
  static PhysicsProxy* proxy(const RigidBody& b) { return b.proxy_; }
  static void setProxy(RigidBody& b, PhysicsProxy* p) { b.proxy_ = p; }
  static bool live(const RigidBody& b) { return b.live_; }
  static PhysicsProxy* proxy(const Collider& c) { return c.proxy_; }
  static void setProxy(Collider& c, PhysicsProxy* p) { c.proxy_ = p; }
  static bool live(const Collider& c) { return c.live_; }
  static Physics::Impl& impl(Physics& p) { return *p.impl_; }
};
inline Physics::Impl& implOf(Physics& p) {
  return PhysicsAccess::impl(p);
}

// One simulated collision object: a body (its solid colliders together) or a stand-alone collider
// (a static solid one, or a trigger, which may ride on a body).
struct PhysicsProxy {
  // What every step and every contact reads comes first, in one cache line.
  GameObject* object = nullptr;  // the object whose pose it follows
  std::uint64_t stamp = 0;       // chain of transform versions at the last sync
  ObjectRef reported;            // what the other side of a contact is told it touched
  ObjectRef bodyObject;          // a trigger riding on a body: the body's object
  GameObject* bodyObjectPtr = nullptr;

  enum class Kind { Body, Collider };
  Kind kind = Kind::Body;
  bool trigger = false;
  bool dynamic = false;          // Body kind, not kinematic
  std::uint64_t id = 0;          // the component id of the body or the collider: stable across rebuilds
  std::uint64_t bodyId = 0;      // the body it belongs to or rides on (0: none)
  RigidBody* body = nullptr;     // Body: the body. Collider: the body a trigger rides on, or null
  Collider* collider = nullptr;  // Collider kind only
  int group = 0;
  std::size_t index = 0;  // in Impl::proxies

  std::unique_ptr<btCollisionObject> co;
  btRigidBody* rigid = nullptr;                           // co as a rigid body (bodies and static solids)
  std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the root shape last
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  btTransform offset = btTransform::getIdentity();  // stand-alone collider: its centre in its object
  Vec3 scale = Vec3::one();
};

// Where and how hard a solid pair touches.
struct ContactInfo {
  Vec3 point, normalOnB;  // normalOnB points from b towards a
  Vec3 velocityA, velocityB;
};

// A touching pair as a step finds it: small, so that a busy world sorts and compares quickly.
struct ContactPair {
  std::uint64_t lo = 0, hi = 0;  // proxy ids, lo < hi
  PhysicsProxy* a = nullptr;     // id lo; valid while not goneA
  PhysicsProxy* b = nullptr;
  std::uint32_t info = 0;  // solid pairs: in Impl::infos
  bool trigger = false;
  bool goneA = false, goneB = false;  // that side's proxy ended: the pair is over
  bool entered = false;               // its sides have heard it begin
  bool pendingExit = false;           // an exit for it is on its way
  bool operator<(const ContactPair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
  bool same(const ContactPair& o) const { return lo == o.lo && hi == o.hi; }
  bool over() const { return goneA || goneB; }
};

// One side of a pair with what it is told, kept so that a pair can end after its proxy is gone.
struct ContactSide {
  std::uint64_t id = 0;
  ObjectRef object;      // what the other side is told it touched
  ObjectRef bodyObject;  // also told, when a trigger rides on a body of another object
  bool gone = false;     // its proxy ended: it hears nothing more of this pair
  // The same objects straight from a live proxy: good while its pair says the side is not gone
  // (a proxy ends before its object does). Null: look the handles up.
  GameObject* objectPtr = nullptr;
  GameObject* bodyObjectPtr = nullptr;
};

struct ResolvedPair {
  bool trigger = false;
  ContactSide a, b;
  ContactInfo info;
};

// The nearest hit of a ray among the objects `accept` lets through, exact on boxes.
struct RayResult {
  const btCollisionObject* object = nullptr;
  btScalar fraction = 1;  // along the ray
  btVector3 point, normal;
};
std::optional<RayResult> exactRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                                      const std::function<bool(const btCollisionObject&)>& accept);

// Wheel rays that skip the car's own body and anything nothing bounces off.
struct VehicleRaycaster : btVehicleRaycaster {
  btDynamicsWorld* world = nullptr;
  const btCollisionObject* self = nullptr;
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
};

// The raycast vehicle of one car controller.
struct CarRig {
  CarController* car = nullptr;
  btRigidBody* chassis = nullptr;
  VehicleRaycaster raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  float steering = 0;  // current wheel angle, radians
};

// The components of an object that hear contacts (the facility's own never do), kept on the
// object in its facility slot and refreshed when components are added.
struct ContactListeners {
  std::size_t componentCount = static_cast<std::size_t>(-1);
  std::vector<Component*> list;
  std::size_t index = 0;  // in Impl::listenerRecords
};

struct Physics::Impl : ObjectListener {
  Impl(Physics& self, App& app);
  ~Impl() override;

  Physics& self;
  App& app;
  bullet::BulletWorld bw;
  struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  } filter;

  std::vector<std::unique_ptr<PhysicsProxy>> proxies;
  std::vector<Ref<RigidBody>> dirtyBodies;
  std::vector<Ref<Collider>> dirtyColliders;
  // Touching pairs after the last step, sorted, and those of the step before.
  struct Event {
    ContactPhase phase;
    int source;  // 0: pairs, 1: previous, 2: endedNow
    std::uint32_t index;
  };
  std::vector<ContactPair> pairs, previous;
  std::vector<ContactInfo> infos, previousInfos;
  std::vector<ResolvedPair> ended;     // pairs of proxies that ended since the last step
  std::vector<ResolvedPair> endedNow;  // being delivered
  std::vector<Event> exits, enters, stays;
  std::uint64_t steps = 0;

  std::vector<CarController*> cars;
  std::vector<std::unique_ptr<CarRig>> rigs;
  std::vector<Motorbike*> bikes;
  std::vector<Water*> waters;
  // Where each placed vehicle started its level, for putting it back after a fall.
  struct StartPose {
    ObjectRef object;
    Vec3 position;
    Quat rotation;
  };
  std::vector<StartPose> startPoses;
  std::vector<ChaseCamera*> cameras;
  std::vector<const TypeInfo*> silentTypes;  // components that hear no contacts
  bool isSilent(const Component& c) const;
  std::vector<std::unique_ptr<ContactListeners>> listenerRecords;
  const std::vector<Component*>& listenersOf(GameObject& o);
  void onDestroying(GameObject& object) override;
  std::vector<PhysicsProxy*> bodies;  // the Body proxies, for the write-back

  // ---- building ----
  void markDirty(RigidBody& b) { dirtyBodies.emplace_back(&b); }
  void markDirty(Collider& c) { dirtyColliders.emplace_back(&c); }
  void processDirty();
  void rebuildBody(RigidBody& body);
  void rebuildCollider(Collider& collider);
  // Removes a proxy. `ended` tells that its contacts end (the other sides hear an exit).
  void removeProxy(PhysicsProxy* p, bool ended);
  PhysicsProxy* newProxy();
  // The proxy of a body or collider about to be built again, emptied of its collision object and
  // shapes; with none given, a new one of `kind` for the component `id`.
  PhysicsProxy* emptiedProxy(PhysicsProxy* p, PhysicsProxy::Kind kind, std::uint64_t id);
  void addToWorld(PhysicsProxy& p);
  void removeFromWorld(PhysicsProxy& p);
  // Kinematic flag or mass changed on a built body: reconfigured in place, contacts kept.
  void reconfigureBody(RigidBody& body);
  // Shapes for a collider, scaled by its object's scale; the root one is returned.
  btCollisionShape* makeShape(PhysicsProxy& p, const Collider& c, const Vec3& scale, bool onBody);

  // ---- stepping ----
  void syncPoses();
  void writeBack();
  void gatherContacts();
  void deliverEvents(const std::vector<Event>& events);
  ResolvedPair resolve(const ContactPair& pair, const ContactInfo* info) const;
  // Hands a pair to both sides; `goneA` and `goneB` are read again after each hook.
  void deliverOne(ContactPhase phase, const ResolvedPair& pair, const bool& goneA, const bool& goneB);
  void deliverTo(const ContactSide& self, const bool& gone, const ContactSide& other, const bool& otherGone,
                 bool trigger, ContactPhase phase, const Collision* contact);

  // ---- vehicles ----
  void dropRigsOn(const btRigidBody* body);
  void dropRig(CarRig& rig);
};

// Bullet keeps (1 - d)^t of the velocity after t seconds; a drag of k loses e^(-k t).
inline float dampingFor(float drag) {
  return drag <= 0 ? 0.0f : 1.0f - std::exp(-drag);
}

inline PhysicsProxy* proxyOf(const btCollisionObject* co) {
  return co ? static_cast<PhysicsProxy*>(co->getUserPointer()) : nullptr;
}

std::uint64_t chainStamp(const GameObject* o);
btTransform poseOf(const GameObject& o);
// Objects that are gone, inactive or on their way out hear no contacts.
bool canHear(const GameObject* o);

}  // namespace mr
