// What game code asks of the physics world (ray casts) and the contacts a script hands over.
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

// ---------------------------------------------------------------- queries and scripted contacts

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           bool hitTriggers, const GameObject* ignore) {
  Impl& m = *impl_;
  // Catches up with the scene first: objects moved and shapes marked dirty since the last step
  // would otherwise be hit where and as they used to be.
  m.syncPoses();
  m.processDirty();
  const Vec3 dir = normalized(direction);
  // Written as !(maxDistance > 0) so that a NaN distance is turned away along with zero and
  // negative ones.
  if (dir == Vec3{} || !(maxDistance > 0)) return std::nullopt;
  const btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  const std::optional<RayResult> found = exactRayTest(*m.bw.world, from, to, [&](const btCollisionObject& o) {
    if (!hitTriggers && !o.hasContactResponse()) return false;
    const PhysicsProxy* p = proxyOf(&o);
    if (!p) return false;
    // The whole subtree of ignore is passed over, so a ray can start inside an object with child
    // colliders.
    return !(ignore && (p->object == ignore || p->object->isChildOf(*ignore)));
  });
  if (!found) return std::nullopt;
  const PhysicsProxy* p = proxyOf(found->object);
  RaycastHit hit;
  hit.object = p->reported;
  hit.point = fromBt(found->point);
  hit.normal = normalized(fromBt(found->normal));
  // The ray vector is a unit direction times maxDistance, so the fraction scales straight to
  // length: 0.25 of a 40 unit ray is 10.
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
  // The gone flags passed by reference live in this local pair, which removeProxy does not search,
  // so removing a proxy meanwhile does not change them.
  impl_->deliverOne(phase, pair, pair.a.gone, pair.b.gone);
}

void Physics::deliverCollision(ContactPhase phase, GameObject& a, GameObject& b) {
  ResolvedPair pair;
  pair.trigger = false;
  pair.a = scriptedSide(a);
  pair.b = scriptedSide(b);
  // scriptedSide may have filled bodyObject from a trigger collider; a solid contact reports none.
  pair.a.bodyObject = {};
  pair.b.bodyObject = {};
  // With no real contact point, the midpoint stands for one: a at x = 0 and b at x = 4 give x = 2
  // and a normal of -1 along x, from b towards a.
  pair.info.point = (a.position() + b.position()) * 0.5f;
  pair.info.normalOnB = normalized(a.position() - b.position());
  pair.info.velocityA = bodyVelocity(a);
  pair.info.velocityB = bodyVelocity(b);
  impl_->deliverOne(phase, pair, pair.a.gone, pair.b.gone);
}

}  // namespace mr
