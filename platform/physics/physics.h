#pragma once
// Rigid bodies, colliders, trigger volumes and contact events.
//
// An object with a RigidBody is a body: dynamic (moved by forces, its pose written back to the
// object after every physics step) or kinematic (it follows its object's transform). Colliders on
// the body's object or on its descendants (that carry no body of their own) give it its shape.
// A collider with no body above it is static; moving its object by code or by a tween moves it.
// A collider marked isTrigger is a volume: nothing bounces off it, and bodies entering, staying in
// and leaving it raise trigger events. Solid contacts raise collision events. Every event goes to
// the enabled components of both objects after the physics step that found it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/math/math.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class Physics;
struct PhysicsProxy;
struct PhysicsAccess;

// How addForce treats its vector.
enum class ForceMode {
  Force,           // newtons, spread over the next physics step (mass matters)
  Impulse,         // newton-seconds, at once (mass matters)
  Acceleration,    // metres per second squared over the next step (mass ignored)
  VelocityChange,  // metres per second, at once (mass ignored)
};

class RigidBody : public Component {
 public:
  static void describe(TypeBuilder<RigidBody>& t);

  float mass() const { return mass_; }
  void setMass(float mass);
  bool isKinematic() const { return kinematic_; }
  // A kinematic body follows its object and is not moved by forces; switching back to dynamic lets
  // the physics drive it again from rest.
  void setKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // Linear and angular damping, fractions of the velocity lost per second.
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  // No rotation from contacts or torques (walkers, upright vehicles).
  bool freezeRotation() const { return freezeRotation_; }
  void setFreezeRotation(bool freeze);

  // World velocity in units per second; for a kinematic body the speed it moved at last step.
  Vec3 velocity() const;
  void setVelocity(const Vec3& velocity);
  // World angular velocity in radians per second.
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& radiansPerSecond);

  // Forces along world axes, or along the body's own axes (relative).
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  // A force (newtons) at a world point: it pushes and turns the body.
  void addForceAt(const Vec3& force, const Vec3& worldPoint);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

  bool isSleeping() const;
  void wakeUp();

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct PhysicsAccess;  // the facility's side: the simulated object behind the body
  float mass_ = 1;
  bool kinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  Vec3 velocity_;         // kept while there is no simulated body
  Vec3 angularVelocity_;  // same
  PhysicsProxy* proxy_ = nullptr;
  bool live_ = false;  // between onEnable and onDisable
};

// What a collider is made of, for the facility.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  Vec3 size = Vec3::one();                      // box: full size
  float radius = 0.5f;                          // sphere, capsule
  float height = 2;                             // capsule: full height, caps included
  int direction = 1;                            // capsule: 0 x, 1 y, 2 z
  const std::vector<Vec3>* vertices = nullptr;  // mesh
  const std::vector<int>* triangles = nullptr;  // mesh: three vertex indexes per triangle
  bool convex = false;                          // mesh: collide as its convex hull
};

class Collider : public Component {
 public:
  bool isTrigger() const { return trigger_; }
  // Settable at run time: a solid collider turned into a trigger lets bodies pass through it.
  void setTrigger(bool trigger);
  Vec3 center() const { return center_; }
  void setCenter(const Vec3& center);
  float friction() const { return friction_; }
  void setFriction(float friction);
  float bounciness() const { return bounciness_; }
  void setBounciness(float bounciness);

  // The body this collider belongs to: the nearest enabled RigidBody on its object or above it.
  RigidBody* attachedBody() const;

  virtual ColliderShape shape() const = 0;

  void onEnable() override;
  void onDisable() override;

 protected:
  // Its shape changed: the facility rebuilds it before the next step.
  void shapeChanged();

 private:
  friend struct PhysicsAccess;  // the facility's side: the simulated object behind the collider
  bool trigger_ = false;
  Vec3 center_;
  float friction_ = 0.6f;
  float bounciness_ = 0;
  PhysicsProxy* proxy_ = nullptr;
  bool live_ = false;  // between onEnable and onDisable
};

class BoxCollider : public Collider {
 public:
  static void describe(TypeBuilder<BoxCollider>& t);
  Vec3 size() const { return size_; }
  void setSize(const Vec3& size);
  ColliderShape shape() const override;

 private:
  Vec3 size_ = Vec3::one();
};

class SphereCollider : public Collider {
 public:
  static void describe(TypeBuilder<SphereCollider>& t);
  float radius() const { return radius_; }
  void setRadius(float radius);
  ColliderShape shape() const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  static void describe(TypeBuilder<CapsuleCollider>& t);
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);
  int direction() const { return direction_; }
  void setDirection(int axis);
  ColliderShape shape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// The triangles of an object's mesh, in the object's own space.
class MeshShape : public Component {
 public:
  static void describe(TypeBuilder<MeshShape>& t);
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  // Tells the object's mesh colliders that the triangles changed.
  void changed();
};

// Collides with the triangles of the MeshShape on its object. On a body (dynamic or kinematic)
// it collides as the convex hull of the vertices, as it does when `convex` is set.
class MeshCollider : public Collider {
 public:
  static void describe(TypeBuilder<MeshCollider>& t);
  bool convex() const { return convex_; }
  void setConvex(bool convex);
  ColliderShape shape() const override;

 private:
  bool convex_ = false;
};

struct RaycastHit {
  ObjectRef object;  // the collider's object
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

enum class ContactPhase { Enter, Stay, Exit };

// The physics facility of an app.
class Physics : public Facility {
 public:
  explicit Physics(App& app);
  ~Physics() override;
  // The app's physics, created on first use.
  static Physics& of(App& app);

  App& app() const { return app_; }

  Vec3 gravity() const;
  void setGravity(const Vec3& gravity);

  // The nearest solid collider (or trigger too, when asked) along the ray within maxDistance,
  // leaving out `ignore` and everything under it.
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    bool hitTriggers = false, const GameObject* ignore = nullptr);

  // Delivers a contact to the components of both objects as a physics step would (the runner's
  // trigger and collision steps). A collision exit is delivered too, though steps do not ask for it.
  void deliverTrigger(ContactPhase phase, GameObject& a, GameObject& b);
  void deliverCollision(ContactPhase phase, GameObject& a, GameObject& b);

  // Counts, for tests and the benchmark.
  std::size_t bodyCount() const;     // simulated collision objects
  std::size_t contactCount() const;  // touching pairs after the last step
  std::uint64_t stepCount() const;

  // The facility's side.
  void physicsStep(double step) override;
  void afterSequences() override;
  void structureChanged(RigidBody& body);
  void structureChanged(Collider& collider);
  void bodyDisabled(RigidBody& body);
  void colliderDisabled(Collider& collider);
  struct Impl;

 private:
  friend struct PhysicsAccess;
  App& app_;
  std::unique_ptr<Impl> impl_;
};

void registerPhysicsTypes(TypeRegistry& registry);

}  // namespace mr
