#pragma once
// Private to platform/physics: the facility's Bullet side.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics.h"

namespace mr {

class CarController;
class Motorbike;
class ChaseCamera;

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

// One simulated collision object: a body (its solid colliders together) or a stand-alone collider
// (a static solid one, or a trigger, which may ride on a body).
struct PhysicsProxy {
  enum class Kind { Body, Collider };
  Kind kind = Kind::Body;
  std::uint64_t id = 0;          // the component id of the body or the collider: stable across rebuilds
  std::uint64_t bodyId = 0;      // the body it belongs to or rides on (0: none)
  RigidBody* body = nullptr;     // Body: the body. Collider: the body a trigger rides on, or null
  Collider* collider = nullptr;  // Collider kind only
  GameObject* object = nullptr;  // the object whose pose it follows
  ObjectRef bodyObject;          // a trigger riding on a body: the body's object
  bool trigger = false;
  bool dynamic = false;  // Body kind, not kinematic
  int group = 0;
  std::size_t index = 0;  // in Impl::proxies

  std::unique_ptr<btCollisionObject> co;
  btRigidBody* rigid = nullptr;                           // co as a rigid body (bodies and static solids)
  std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the root shape last
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  btTransform offset = btTransform::getIdentity();  // stand-alone collider: its centre in its object
  std::uint64_t stamp = 0;                          // chain of transform versions at the last sync
  Vec3 scale = Vec3::one();
};

// One side of a touching pair, kept so that a pair can still be ended after its proxy is gone.
struct ContactSide {
  std::uint64_t id = 0;
  ObjectRef object;      // what the other side is told it touched
  ObjectRef bodyObject;  // also told, when a trigger rides on a body of another object
  bool gone = false;     // its proxy ended: it hears nothing more of this pair
};

struct ContactPair {
  std::uint64_t lo = 0, hi = 0;  // proxy ids, lo < hi
  bool trigger = false;
  ContactSide a, b;       // a has id lo
  Vec3 point, normalOnB;  // normalOnB points from b towards a
  Vec3 velocityA, velocityB;
  bool operator<(const ContactPair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
};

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
  bool inWorld = false;
  float steering = 0;  // current wheel angle, radians
};

struct Physics::Impl {
  Impl(Physics& self, App& app);
  ~Impl();

  Physics& self;
  App& app;
  bullet::BulletWorld bw;
  struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  } filter;

  std::vector<std::unique_ptr<PhysicsProxy>> proxies;
  std::vector<Ref<RigidBody>> dirtyBodies;
  std::vector<Ref<Collider>> dirtyColliders;
  std::vector<ContactPair> pairs;    // touching after the last step, sorted
  std::vector<ContactPair> scratch;  // being gathered
  std::vector<ContactPair> ended;    // pairs of proxies that ended since the last step
  std::uint64_t steps = 0;

  std::vector<CarController*> cars;
  std::vector<std::unique_ptr<CarRig>> rigs;
  std::vector<Motorbike*> bikes;
  std::vector<ChaseCamera*> cameras;

  // ---- building ----
  void markDirty(RigidBody& b) { dirtyBodies.emplace_back(&b); }
  void markDirty(Collider& c) { dirtyColliders.emplace_back(&c); }
  void processDirty();
  void rebuildBody(RigidBody& body);
  void rebuildCollider(Collider& collider);
  // Removes a proxy. `ended` tells that its contacts end (the other sides hear an exit).
  void removeProxy(PhysicsProxy* p, bool ended);
  PhysicsProxy* newProxy();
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
  void deliver(const std::vector<std::pair<ContactPhase, ContactPair>>& events);
  void deliverOne(ContactPhase phase, const ContactPair& pair);
  void deliverTo(const ContactSide& self, const ContactSide& other, bool trigger, ContactPhase phase,
                 const Collision* contact);

  // ---- vehicles ----
  void dropRigsOn(const btRigidBody* body);
  void dropRig(CarRig& rig);
};

std::uint64_t chainStamp(const GameObject* o);
btTransform poseOf(const GameObject& o);
// Objects that are gone, inactive or on their way out hear no contacts.
bool canHear(const GameObject* o);

}  // namespace mr
