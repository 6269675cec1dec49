#pragma once
// Internal to platform/physics: the Bullet world as the facility sets it up.
#include <btBulletDynamicsCommon.h>

#include <memory>

namespace mr::bullet {

// Collision groups. Kinematic bodies and static colliders never collide with each other or among
// themselves; triggers on a body see everything, stand-alone triggers see bodies and body triggers.
enum Group : int {
  kDynamic = 1,
  kKinematic = 2,
  kStatic = 4,
  kBodyTrigger = 8,
  kStaticTrigger = 16,
  kAllGroups = 31,
};
int maskFor(int group);

// The collision world with its configuration, dispatcher, broadphase and solver.
struct BulletWorld {
  BulletWorld();
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  // One fixed step of `seconds`.
  void step(double seconds);
};

inline btVector3 toBt(float x, float y, float z) {
  return btVector3(x, y, z);
}

}  // namespace mr::bullet
