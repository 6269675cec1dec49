// Exact ray tests. Bullet's own ray test meets a convex shape by an iterative cast that is good to
// a fraction of the shape's size: on a ground box two kilometres wide it misses the face by tens
// of centimetres, and a car's wheel rays read noise. Boxes (alone or in a compound) are met here
// by their planes; other shapes go to Bullet's test of that one object.
#include <cmath>
#include <limits>

#include "platform/physics/physics_internal.h"

namespace mr {

namespace {

struct Candidates : btBroadphaseRayCallback {
  std::vector<const btCollisionObject*>* out = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// The ray from `from` to `to` (in the box's space) against a box of half extents `half`: the
// fraction along the ray where it enters and the face normal. A ray that starts inside meets nothing.
bool rayBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
            btVector3& normal) {
  const btVector3 d = to - from;
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - from[i]) / d[i];
    btScalar t1 = (half[i] - from[i]) / d[i];
    btScalar s = -1;
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;  // starts inside
  fraction = enter;
  normal = btVector3(0, 0, 0);
  normal[axis] = sign;
  return true;
}

struct Closest {
  btScalar fraction = 1;
  btVector3 normal{0, 0, 0};
  const btCollisionObject* object = nullptr;
  void offer(btScalar f, const btVector3& n, const btCollisionObject* o) {
    if (f < fraction || (f == fraction && !object)) {
      fraction = f;
      normal = n;
      object = o;
    }
  }
};

void testShape(const btVector3& from, const btVector3& to, const btCollisionObject* co,
               const btCollisionShape* shape, const btTransform& pose, Closest& best) {
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const auto* box = static_cast<const btBoxShape*>(shape);
    const btTransform inv = pose.inverse();
    btScalar f = 0;
    btVector3 n;
    if (rayBox(inv * from, inv * to, box->getHalfExtentsWithMargin(), f, n))
      best.offer(f, pose.getBasis() * n, co);
    return;
  }
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      testShape(from, to, co, compound->getChildShape(i), pose * compound->getChildTransform(i), best);
    return;
  }
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  cb.m_closestHitFraction = best.fraction;
  btCollisionObjectWrapper wrap(nullptr, shape, co, pose, -1, -1);
  btCollisionWorld::rayTestSingleInternal(btTransform(btQuaternion::getIdentity(), from),
                                          btTransform(btQuaternion::getIdentity(), to), &wrap, cb);
  if (cb.hasHit()) best.offer(cb.m_closestHitFraction, cb.m_hitNormalWorld.normalized(), co);
}

}  // namespace

std::optional<RayResult> exactRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                                      const std::function<bool(const btCollisionObject&)>& accept) {
  std::vector<const btCollisionObject*> candidates;
  Candidates cb;
  cb.out = &candidates;
  const btVector3 d = to - from;
  const btScalar len = d.length();
  if (!(len > 0)) return std::nullopt;
  const btVector3 dir = d / len;
  for (int i = 0; i < 3; ++i) {
    cb.m_rayDirectionInverse[i] = dir[i] == 0 ? std::numeric_limits<btScalar>::max() : 1 / dir[i];
    cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
  }
  cb.m_lambda_max = len;
  world.getBroadphase()->rayTest(from, to, cb);
  Closest best;
  for (const btCollisionObject* co : candidates)
    if (accept(*co)) testShape(from, to, co, co->getCollisionShape(), co->getWorldTransform(), best);
  if (!best.object) return std::nullopt;
  RayResult r;
  r.object = best.object;
  r.fraction = best.fraction;
  r.point = from + d * best.fraction;
  r.normal = best.normal;
  return r;
}

}  // namespace mr
