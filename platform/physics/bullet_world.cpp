/*
 * Sets up a Bullet world, decides which collision groups meet, and advances the simulation. The
 * constructor chains the parts together through raw pointers, so each one has to exist before the
 * world that uses it.
 */
#include "platform/physics/bullet_world.h"

namespace mr::bullet {

// Bullet's default filter wants each side's group in the other's mask, so the table has to stay
// symmetric: a static collider and a stand-alone trigger leave each other out.
int maskFor(int group) {
  switch (group) {
    case kDynamic:
      return kAllGroups;
    case kKinematic:
      return kDynamic | kBodyTrigger | kStaticTrigger;
    case kStatic:
      return kDynamic | kBodyTrigger;
    case kBodyTrigger:
      return kAllGroups;
    case kStaticTrigger:
      return kDynamic | kKinematic | kBodyTrigger;
    default:
      return 0;
  }
}

BulletWorld::BulletWorld()
    : configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get())) {
  world->setGravity(btVector3(0, -9.81f, 0));
}

// Members go in reverse order of declaration, so the world is destroyed before the parts it points
// to.
BulletWorld::~BulletWorld() = default;

void BulletWorld::step(double seconds) {
  // No sub-steps: the runtime already runs physics in fixed steps.
  world->stepSimulation(static_cast<btScalar>(seconds), 0, static_cast<btScalar>(seconds));
}

}  // namespace mr::bullet
