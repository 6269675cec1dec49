// One physics step of a busy world through the facility (poses, contact bookkeeping and events)
// against the bare Bullet step of the same world: 500 static boxes (a floor of tiles), 50 bodies
// resting on it and 20 tall trigger volumes that hold about half of them, so that every step has
// its solid contacts and trigger stays to sort out and deliver.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace {

using namespace mr;

constexpr int kTilesX = 25, kTilesZ = 20;  // 500 static boxes
// Ten columns by five rows in Layout::body. The floor ends at z = 39, so a sixth row (z = 38)
// would still land on it and a seventh (z = 45) would fall past its edge.
constexpr int kBodies = 50;
constexpr int kTriggers = 20;
constexpr float kTile = 2;
constexpr double kStep = 0.02;
// 300 steps of 0.02 s are 6 s of simulated time. The highest body starts at y = 7.4 and needs
// about 1.2 s to reach the floor, so the fall stays out of the timed loop.
constexpr int kWarmUp = 300;

// Positions shared by both worlds, so that they simulate the same scene. Each index is split into
// column and row: body 13 is column 3, row 1, at x = 3 + 3 * 4.5 = 16.5, y = 2 + 6 * 0.9 = 7.4, z
// = 10.
struct Layout {
  // The tiles are 1 thick, so a centre at -0.5 puts the top of the floor at y = 0.
  Vec3 tile(int i) const { return {(i % kTilesX) * kTile, -0.5f, (i / kTilesX) * kTile}; }
  Vec3 body(int i) const { return {3.0f + (i % 10) * 4.5f, 2.0f + (i % 7) * 0.9f, 3.0f + (i / 10) * 7.0f}; }
  Vec3 trigger(int i) const { return {4.0f + (i % 5) * 10.0f, 2.0f, 4.0f + (i / 5) * 9.0f}; }
};

// Hears every event, as game components do.
class Counter : public Component {
 public:
  std::uint64_t heard = 0;
  void onTriggerEnter(GameObject&) override { ++heard; }
  void onTriggerStay(GameObject&) override { ++heard; }
  void onTriggerExit(GameObject&) override { ++heard; }
  void onCollisionEnter(const Collision&) override { ++heard; }
  void onCollisionStay(const Collision&) override { ++heard; }
};

// The types are registered before the App is built on them, and `types` is declared before `app`
// so that it is destroyed after it.
struct FacilityWorld {
  FacilityWorld() {
    registerPhysicsTypes(types);
    app = std::make_unique<App>(types, AppConfig{});
    World& w = app->world();
    const Layout l;
    for (int i = 0; i < kTilesX * kTilesZ; ++i) {
      GameObject& o = w.create("Tile");
      o.setLocalPosition(l.tile(i));
      auto& c = o.addComponent<BoxCollider>();
      c.setSize({kTile, 1, kTile});
    }
    for (int i = 0; i < kBodies; ++i) {
      GameObject& o = w.create("Body");
      o.setLocalPosition(l.body(i));
      o.addComponent<BoxCollider>();
      o.addComponent<RigidBody>();
      o.addComponent<Counter>();
    }
    for (int i = 0; i < kTriggers; ++i) {
      GameObject& o = w.create("Zone");
      o.setLocalPosition(l.trigger(i));
      auto& c = o.addComponent<BoxCollider>();
      c.setSize({3, 8, 3});
      c.setTrigger(true);
      o.addComponent<Counter>();
    }
    physics = &Physics::of(*app);
    // Physics is stepped directly, not through app->frame, which keeps the rest of a frame out of
    // the measurement.
    for (int i = 0; i < kWarmUp; ++i) physics->physicsStep(kStep);
  }
  TypeRegistry types;
  std::unique_ptr<App> app;
  Physics* physics = nullptr;
};

// A Bullet world of its own, set up the way the facility sets up its one (the same collision
// groups, no sub-steps), so the comparison shows what the facility's bookkeeping costs.
namespace bare {
enum Group : int {
  kDynamic = 1,
  kKinematic = 2,
  kStatic = 4,
  kBodyTrigger = 8,
  kStaticTrigger = 16,
  kAll = 31
};
// Bullet tests a pair only when each side's mask holds the other's group, so the masks must stay
// symmetric. kStatic leaves out itself and kStaticTrigger: neighbouring tiles, and zones reaching
// below the floor, make no pairs.
int maskFor(int group) {
  switch (group) {
    case kDynamic:
    case kBodyTrigger:
      return kAll;
    case kKinematic:
      return kDynamic | kBodyTrigger | kStaticTrigger;
    case kStatic:
      return kDynamic | kBodyTrigger;
    case kStaticTrigger:
      return kDynamic | kKinematic | kBodyTrigger;
    default:
      return 0;
  }
}
struct BulletWorld {
  BulletWorld() { world->setGravity(btVector3(0, -9.81f, 0)); }
  void step(double seconds) {
    // With zero sub-steps Bullet advances once by exactly the time given, with no accumulator or
    // interpolation.
    world->stepSimulation(static_cast<btScalar>(seconds), 0, static_cast<btScalar>(seconds));
  }
  // Declaration order matters: each part is built from those above it, and the world, declared
  // last, is destroyed first while the parts it points to still exist.
  std::unique_ptr<btDefaultCollisionConfiguration> configuration =
      std::make_unique<btDefaultCollisionConfiguration>();
  std::unique_ptr<btCollisionDispatcher> dispatcher =
      std::make_unique<btCollisionDispatcher>(configuration.get());
  std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver =
      std::make_unique<btSequentialImpulseConstraintSolver>();
  std::unique_ptr<btDiscreteDynamicsWorld> world = std::make_unique<btDiscreteDynamicsWorld>(
      dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
};
}  // namespace bare

struct BareWorld {
  // `sleepingStatics`: tuned as the facility tunes its own world (static boxes asleep, only awake
  // boxes refreshed), to show what the bookkeeping itself costs.
  explicit BareWorld(bool sleepingStatics = false) {
    if (sleepingStatics) bw.world->setForceUpdateAllAabbs(false);
    const Layout l;
    // Bullet takes half extents: (1, 0.5, 1) is the facility's 2 x 1 x 2 tile, and the zone's
    // (1.5, 4, 1.5) is its 3 x 8 x 3. One shape serves all objects of its kind.
    tileShape = std::make_unique<btBoxShape>(btVector3(kTile / 2, 0.5f, kTile / 2));
    bodyShape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
    zoneShape = std::make_unique<btBoxShape>(btVector3(1.5f, 4, 1.5f));
    auto at = [](const Vec3& p) {
      return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
    };
    for (int i = 0; i < kTilesX * kTilesZ; ++i) {
      // Zero mass makes the body static.
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, tileShape.get());
      info.m_friction = 0.6f;
      auto rb = std::make_unique<btRigidBody>(info);
      // Placed before it is added, because Bullet computes the bounding box on adding and a
      // sleeping tile's box is not refreshed afterwards.
      rb->setWorldTransform(at(l.tile(i)));
      bw.world->addRigidBody(rb.get(), bare::kStatic, bare::maskFor(bare::kStatic));
      if (sleepingStatics) rb->setActivationState(ISLAND_SLEEPING);
      bodies.push_back(std::move(rb));
    }
    for (int i = 0; i < kBodies; ++i) {
      btVector3 inertia;
      // A unit cube of mass 1 gets 1/6 about each axis; with the default zero inertia, contacts
      // could not turn the body.
      bodyShape->calculateLocalInertia(1, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, bodyShape.get(), inertia);
      info.m_friction = 0.6f;
      // Bullet scales the spin by (1 - damping)^dt, so this value gives exp(-0.05 * dt), about
      // 0.999 for a 0.02 s step.
      info.m_angularDamping = 1.0f - std::exp(-0.05f);  // the facility's default angular drag
      auto rb = std::make_unique<btRigidBody>(info);
      rb->setWorldTransform(at(l.body(i)));
      bw.world->addRigidBody(rb.get(), bare::kDynamic, bare::maskFor(bare::kDynamic));
      bodies.push_back(std::move(rb));
    }
    for (int i = 0; i < kTriggers; ++i) {
      auto co = std::make_unique<btCollisionObject>();
      co->setCollisionShape(zoneShape.get());
      // Overlaps are still detected, but the solver does not push the bodies out. The flag is
      // added to the existing ones to keep the object static.
      co->setCollisionFlags(co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // Bullet skips a pair when both objects are inactive; a zone that stays active keeps being
      // tested against a body that has gone to sleep.
      co->setActivationState(DISABLE_DEACTIVATION);
      co->setWorldTransform(at(l.trigger(i)));
      bw.world->addCollisionObject(co.get(), bare::kStaticTrigger, bare::maskFor(bare::kStaticTrigger));
      triggers.push_back(std::move(co));
    }
    for (int i = 0; i < kWarmUp; ++i) bw.step(kStep);
  }
  // The world holds raw pointers and, as `bw` is declared first, outlives the vectors. Everything
  // must be taken out here, or the world's destructor would touch freed objects.
  ~BareWorld() {
    for (auto& b : bodies) bw.world->removeRigidBody(b.get());
    for (auto& t : triggers) bw.world->removeCollisionObject(t.get());
  }
  bare::BulletWorld bw;
  std::unique_ptr<btBoxShape> tileShape, bodyShape, zoneShape;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btCollisionObject>> triggers;
};

void BM_PhysicsStepWithContactEvents(benchmark::State& state) {
  FacilityWorld w;
  for (auto _ : state) w.physics->physicsStep(kStep);
  state.counters["contacts"] = static_cast<double>(w.physics->contactCount());
  state.counters["objects"] = static_cast<double>(w.physics->bodyCount());
}
BENCHMARK(BM_PhysicsStepWithContactEvents)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld w;
  for (auto _ : state) w.bw.step(kStep);
  // Bullet can keep a manifold for a pair whose boxes overlap without touching, so this need not
  // equal the facility's "contacts".
  state.counters["manifolds"] = static_cast<double>(w.bw.dispatcher->getNumManifolds());
  state.counters["objects"] = static_cast<double>(w.bw.world->getNumCollisionObjects());
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

// The closer baseline for the facility's step: its difference from BM_PhysicsStepWithContactEvents
// is the bookkeeping, while its difference from BM_BareBulletStep is what the tuning saves.
void BM_BareBulletStepSleepingStatics(benchmark::State& state) {
  BareWorld w(true);
  for (auto _ : state) w.bw.step(kStep);
  state.counters["manifolds"] = static_cast<double>(w.bw.dispatcher->getNumManifolds());
}
BENCHMARK(BM_BareBulletStepSleepingStatics)->Unit(benchmark::kMicrosecond);

}  // namespace
