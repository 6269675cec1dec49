// Stepping the physics world: poses in, poses out, and the contacts of each step delivered to the
// components of both objects.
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

}  // namespace

// A version that goes up anywhere from the object to its root raises the sum, so one number covers
// the whole chain. The +1 makes each level count even at version 0: versions 3 and 0 give 4 + 1 =
// 5.
std::uint64_t chainStamp(const GameObject* o) {
  std::uint64_t s = 0;
  for (; o; o = o->parent()) s += o->transformVersion() + 1;
  return s;
}

btTransform poseOf(const GameObject& o) {
  // Carries no scale; syncPoses compares that separately.
  return btTransform(toBt(o.rotation()), toBt(o.position()));
}

// An object under an ancestor that awaits destruction is refused too, even if it is still active
// itself.
bool canHear(const GameObject* o) {
  if (!o || !o->activeInHierarchy()) return false;
  for (const GameObject* p = o; p; p = p->parent())
    if (p->pendingDestroy()) return false;
  return true;
}

// ---------------------------------------------------------------- stepping

void Physics::Impl::syncPoses() {
  for (auto& up : proxies) {
    PhysicsProxy& p = *up;
    const std::uint64_t stamp = chainStamp(p.object);
    // Equal stamps mean nothing moved since the last sync. writeBack stamps the poses it writes,
    // so the simulation's own motion is not taken for a move by code.
    if (stamp == p.stamp) continue;
    p.stamp = stamp;
    const Vec3 scale = p.object->lossyScale();
    // Scale is part of the shape, not of the pose, so a new scale marks the proxy for rebuilding;
    // physicsStep runs processDirty right after this.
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
      // A dynamic body is placed at once and woken. A kinematic one keeps its old interpolation
      // transform, because Bullet works out its velocity from the gap between that and the new
      // pose.
      if (p.dynamic) {
        rb.setInterpolationWorldTransform(pose);
        rb.activate(true);
      }
      // Refreshes the broadphase box, which would otherwise still stand at the old place.
      bw.world->updateSingleAabb(&rb);
    } else {
      // Applies the collider's offset within its object's space, so it has to be multiplied on the
      // right.
      pose = pose * p.offset;
      p.co->setWorldTransform(pose);
      p.co->setInterpolationWorldTransform(pose);
      bw.world->updateSingleAabb(p.co.get());
      // Bodies asleep on it wake up: what they rest on has moved.
      for (const ContactPair& pair : pairs) {
        // At this point pairs still holds the contacts of the previous step.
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
    // Sleeping bodies have not moved, and kinematic ones take their pose from the object, not the
    // other way round.
    if (!p.dynamic || !p.rigid->isActive()) continue;
    const btTransform& t = p.rigid->getWorldTransform();
    p.object->setPosition(fromBt(t.getOrigin()));
    p.object->setRotation(fromBt(t.getRotation()));
    // Taken after both setters; with an older stamp the next syncPoses would see a move by code
    // and wake the body at every step.
    p.stamp = chainStamp(p.object);
  }
}

namespace {
// Joins two 32-bit indexes, the second as the high half: 5 and 1 give 4294967301. The cast to
// unsigned comes first so that a negative low index does not spread its sign into the high half.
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
  // The infos move along with their pairs, since pair.info is an index into the array gathered in
  // the same step.
  infos.swap(previousInfos);
  pairs.clear();
  infos.clear();
  btCollisionDispatcher& d = *bw.dispatcher;
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    // Bullet also keeps manifolds for pairs whose boxes overlap but which have no contact point.
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // The ids and the trigger flag ride on the collision objects: no trip to the proxies here.
    const bool trigger = o0->getUserIndex3() != 0 || o1->getUserIndex3() != 0;
    // A gap of 0.005 therefore still counts as touching for a solid pair, but not for a trigger.
    const float limit = trigger ? 0.0f : kSolidSlop;
    int touching = -1;
    for (int k = 0; k < points && touching < 0; ++k)
      if (m->getContactPoint(k).getDistance() <= limit) touching = k;
    if (touching < 0) continue;
    const std::uint64_t id0 = idOf(o0), id1 = idOf(o1);
    if (id0 == id1 || !o0->getUserPointer() || !o1->getUserPointer()) continue;
    // Bullet may list the two bodies in either order. Putting the lower id first gives a pair the
    // same key at every step, which the comparison with previous relies on.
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
      // The midpoint between the contact points on the two surfaces.
      ci.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      // Bullet's normal points from body1 towards body0.
      const Vec3 normal = fromBt(pt.m_normalWorldOnB);
      // Whichever way the ids were ordered, the result points from b towards a.
      ci.normalOnB = swap ? -normal : normal;
      ci.velocityA = velocityOf(swap ? o1 : o0);
      ci.velocityB = velocityOf(swap ? o0 : o1);
    }
  }
  // Sorting brings repeats of a pair together for unique and gives the order that the merge below
  // needs. Infos of dropped repeats stay in place unused, so the remaining indexes hold.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const ContactPair& x, const ContactPair& y) { return x.same(y); }),
              pairs.end());

  exits.clear();
  enters.clear();
  stays.clear();
  endedNow.clear();
  // Swapped out so that the list being delivered stays still; anything added to ended by a hook
  // waits for the next step.
  endedNow.swap(ended);
  // The middle number says where the index points: 0 is pairs, 1 is previous, 2 is endedNow.
  for (std::uint32_t e = 0; e < endedNow.size(); ++e) exits.push_back({ContactPhase::Exit, 2, e});
  std::size_t i = 0, j = 0;
  // Walks both sorted lists side by side: with previous holding A and B and pairs holding B and C,
  // A exits, B stays and C enters.
  while (i < previous.size() || j < pairs.size()) {
    // Passing over it means that a pair which was ended and touches again is found only in pairs,
    // and so enters anew.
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
        // The same two sides went from solid to trigger or back, so the old kind of contact exits
        // and the new kind enters.
        previous[i].pendingExit = true;
        exits.push_back({ContactPhase::Exit, 1, static_cast<std::uint32_t>(i)});
        enters.push_back({ContactPhase::Enter, 0, static_cast<std::uint32_t>(j)});
      }
      ++i;
      ++j;
    }
  }
  // All three lists are complete before any hook runs, and exits go out before enters and stays.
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
    // A hook called earlier in this round may have ended the pair.
    if (pair.over()) continue;
    if (e.source == 1) pair.pendingExit = false;
    if (e.phase == ContactPhase::Enter) pair.entered = true;
    const std::vector<ContactInfo>& from = e.source == 0 ? infos : previousInfos;
    // Trigger pairs have no info entry, so their index must not be used.
    const ResolvedPair r = resolve(pair, pair.trigger ? nullptr : &from[pair.info]);
    // The gone flags are passed by reference to the stored pair, so a mark set by a hook is seen
    // in the middle of the delivery.
    deliverOne(e.phase, r, pair.goneA, pair.goneB);
  }
}

// Takes both handles and direct pointers: deliverTo uses a pointer where there is one and
// otherwise looks the object up through its handle.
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
  // Each side gets the normal pointing towards itself and its own velocity relative to the other:
  // if A moves at (3,0,0) against a static B, A is told (3,0,0) and B (-3,0,0).
  const Collision forA{pair.b.object, i.point, i.normalOnB, i.velocityA - i.velocityB};
  const Collision forB{pair.a.object, i.point, -i.normalOnB, i.velocityB - i.velocityA};
  deliverTo(pair.a, goneA, pair.b, goneB, false, phase, &forA);
  deliverTo(pair.b, goneB, pair.a, goneA, false, phase, &forB);
}

void Physics::Impl::deliverTo(const ContactSide& me, const bool& gone, const ContactSide& other,
                              const bool& otherGone, bool trigger, ContactPhase phase,
                              const Collision* contact) {
  if (gone) return;
  // Evaluated anew at each use, because a hook can turn the other side from live to gone; from
  // then on only its handle is followed.
  auto otherObject = [&]() { return other.objectPtr && !otherGone ? other.objectPtr : other.object.get(); };
  const std::pair<const ObjectRef*, GameObject*> targets[2] = {{&me.object, me.objectPtr},
                                                               {&me.bodyObject, me.bodyObjectPtr}};
  for (const auto& [ref, ptr] : targets) {
    if (ref->isEmptyHandle()) continue;
    GameObject* t = ptr ? ptr : ref->get();
    if (!canHear(t)) continue;
    GameObject* o = otherObject();
    // Without the other object there is nothing to report to either target, so this ends the
    // delivery instead of trying the next one.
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
      // An object found through its handle may have been destroyed by the hook, so it is looked up
      // again before use.
      if (!ptr) t = ref->get();
      // Only this target has gone deaf; the loop goes on to the body's object.
      if (!canHear(t)) break;
      o = otherObject();
      if (!o) return;
      listeners = &listenersOf(*t);  // it may have been given components
    }
  }
}

// The list is cached per object: the object's slot holds a plain pointer, while listenerRecords
// owns the record. It is refilled when the number of components differs from the last count,
// leaving out silent types.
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
  // Removes without shifting: the last record takes the freed place and gets its new index, so
  // removing A from A, B, C leaves C, B. The records themselves do not move, so pointers in other
  // objects' slots stay good.
  if (i + 1 != listenerRecords.size()) {
    std::swap(listenerRecords[i], listenerRecords.back());
    listenerRecords[i]->index = i;
  }
  listenerRecords.pop_back();
}

bool Physics::Impl::isSilent(const Component& c) const {
  // Compares the address of the type's record, so only the exact type listed is silent, not types
  // derived from it.
  const TypeInfo* type = &c.type();
  return std::find(silentTypes.begin(), silentTypes.end(), type) != silentTypes.end();
}

void Physics::physicsStep(double step) {
  Impl& m = *impl_;
  // Must come before processDirty, so that scale changes found here are rebuilt before the step.
  m.syncPoses();
  m.processDirty();
  // The loop runs over a copy, so a change to the facility's list during applyControls does not
  // disturb the iteration; the bikes are handled alike.
  const std::vector<CarController*> cars = m.cars;
  for (CarController* c : cars) c->applyControls(step);
  const std::vector<Motorbike*> bikes = m.bikes;
  for (Motorbike* b : bikes) b->applyControls(step);
  m.bw.step(step);
  m.writeBack();
  ++m.steps;
  // Comes last, so hooks see objects already at their new poses and a step count that includes
  // this step.
  m.gatherContacts();
}

void Physics::afterSequences() {
  const std::vector<ChaseCamera*> cameras = impl_->cameras;
  // Cameras follow by frame time, not by the length of a physics step.
  for (ChaseCamera* c : cameras) c->follow(app_.time().frameTime());
}

}  // namespace mr
