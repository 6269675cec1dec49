/*
 * Implements game objects and the handles that refer to them. An ObjectRef is looked up in its
 * world at each use, and parents and children are linked by such handles, while an object owns its
 * components. Only the local pose is stored: world poses are worked out by walking up the parents,
 * and the world setters convert back to local values. Changes of name, tag, activity and
 * components are stored first and then reported to the world.
 */
#include "platform/engine/object.h"

#include <algorithm>

#include "platform/engine/registry.h"
#include "platform/engine/world.h"

namespace mr {

ObjectRef::ObjectRef(const GameObject* object) {
  if (object) *this = object->ref();
}

GameObject* ObjectRef::get() const {
  return world_ ? world_->get(index_, generation_) : nullptr;
}

// For callers that cannot go on without the object: never returns null, but throws MissingObject,
// telling a handle that was never set from one whose object is gone.
GameObject* ObjectRef::require() const {
  GameObject* o = get();
  if (!o) throwMissing(isEmptyHandle() ? "object (never set)" : "object (destroyed)");
  return o;
}

void throwMissing(const char* what) {
  throw MissingObject(std::string("missing ") + what);
}

Component* resolveComponent(const ObjectRef& object, std::uint64_t componentId, Component* cached) {
  if (!cached) return nullptr;
  GameObject* o = object.get();
  // The cached pointer may be stale, so it is only compared with the object's present components,
  // not dereferenced.
  return o && o->hasComponentId(componentId, cached) ? cached : nullptr;
}

GameObject::GameObject(World& world, std::uint32_t index, std::uint32_t generation, std::string name)
    : world_(world), index_(index), generation_(generation), name_(std::move(name)) {}

GameObject::~GameObject() = default;

App& GameObject::app() const {
  return world_.app();
}

void GameObject::setName(std::string name) {
  if (name == name_) return;
  // The old name is kept for the world, which is told once the new one is in place.
  std::string old = std::exchange(name_, std::move(name));
  world_.nameChanged(*this, old);
}

void GameObject::setTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::exchange(tag_, std::move(tag));
  world_.tagChanged(*this, old);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  // This is the object's own flag; whether it is active in the hierarchy also depends on its
  // parents.
  activeSelf_ = active;
  if (active)
    world_.activate(*this);
  else
    world_.deactivate(*this);
}

// ---------------------------------------------------------------- transform

void GameObject::markTransformChanged() {
  // Only this object's version moves; the children's do not, although their world poses change
  // with it.
  ++transformVersion_;
}

void GameObject::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markTransformChanged();
}

void GameObject::setLocalRotation(const Quat& q) {
  // Normalized at each set, so that rounding does not build up over many small rotations.
  localRotation_ = q.normalized();
  markTransformChanged();
}

void GameObject::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markTransformChanged();
}

Vec3 GameObject::position() const {
  GameObject* p = parent();
  // transformPoint() asks the parent for its own position, so this climbs to the root.
  return p ? p->transformPoint(localPosition_) : localPosition_;
}

Quat GameObject::rotation() const {
  GameObject* p = parent();
  return p ? (p->rotation() * localRotation_).normalized() : localRotation_;
}

Vec3 GameObject::lossyScale() const {
  GameObject* p = parent();
  // Multiplied axis by axis; the skew that a rotated child of an unevenly scaled parent would show
  // is not represented.
  return p ? scaleBy(p->lossyScale(), localScale_) : localScale_;
}

Vec3 GameObject::transformPoint(const Vec3& local) const {
  // Scale, then rotate, then move: at (10, 0, 0) with scale 2 and no rotation, local (1, 0, 0)
  // becomes (12, 0, 0).
  return position() + rotation() * scaleBy(lossyScale(), local);
}

Vec3 GameObject::inverseTransformPoint(const Vec3& world) const {
  // Undoes transformPoint() in reverse order: move, rotate, then scale.
  Vec3 d = rotation().inverse() * (world - position());
  Vec3 s = lossyScale();
  // An axis scaled to nothing gives 0 instead of a division by zero.
  auto div = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : 0.0f; };
  return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

void GameObject::setPosition(const Vec3& p) {
  GameObject* par = parent();
  setLocalPosition(par ? par->inverseTransformPoint(p) : p);
}

void GameObject::setRotation(const Quat& q) {
  GameObject* par = parent();
  setLocalRotation(par ? par->rotation().inverse() * q : q);
}

void GameObject::translate(const Vec3& delta, Space space) {
  // A local delta is turned with the object but not scaled, so its length is in world units.
  setPosition(position() + (space == Space::Local ? rotation() * delta : delta));
}

void GameObject::rotate(const Vec3& eulerDegrees, Space space) {
  Quat r = Quat::euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Local)
    setLocalRotation(localRotation_ * r);
  else
    setRotation(r * rotation());
}

void GameObject::lookAt(const Vec3& worldPoint, const Vec3& worldUp) {
  Vec3 dir = worldPoint - position();
  // A point at the object's own position gives no direction, so the rotation stays.
  if (length(dir) < 1e-6f) return;
  setRotation(Quat::lookRotation(dir, worldUp));
}

// ---------------------------------------------------------------- hierarchy

GameObject* GameObject::parent() const {
  return parent_.get();
}

GameObject* GameObject::child(std::size_t i) const {
  return i < children_.size() ? children_[i].get() : nullptr;
}

bool GameObject::isChildOf(const GameObject& ancestor) const {
  for (GameObject* p = parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
  if (newParent == parent()) return;
  // A loop in the hierarchy would keep the walks up the parents from ever ending.
  if (newParent && (newParent == this || newParent->isChildOf(*this))) {
    world_.logError("\"" + name_ + "\" cannot become a child of its own descendant \"" + newParent->name_ +
                    "\"");
    return;
  }
  // Read before the parent changes, since all three are worked out through it.
  Vec3 pos = position();
  Quat rot = rotation();
  Vec3 scale = lossyScale();
  if (GameObject* old = parent()) std::erase(old->children_, ref());
  parent_ = newParent ? newParent->ref() : ObjectRef();
  if (newParent) {
    newParent->children_.push_back(ref());
    // An object that becomes a root keeps the scene it had.
    scene_ = newParent->scene_;
  }
  if (keepWorldPose) {
    setPosition(pos);
    setRotation(rot);
    Vec3 ps = newParent ? newParent->lossyScale() : Vec3::one();
    // A world scale of 3 under a parent scale of 2 gives a local 1.5; under a parent scale of 0
    // the value is taken undivided.
    auto div = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
    setLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
  }
  markTransformChanged();
  // A root counts as having an active parent. Activity is settled last, when links and pose are
  // final.
  bool parentActive = newParent ? newParent->activeInHierarchy_ : true;
  bool want = parentActive && activeSelf_;
  if (want && !activeInHierarchy_)
    world_.activate(*this);
  else if (!want && activeInHierarchy_)
    world_.deactivate(*this);
}

void GameObject::setSiblingIndex(std::size_t index) {
  GameObject* p = parent();
  if (!p) return;
  auto& list = p->children_;
  auto it = std::find(list.begin(), list.end(), ref());
  if (it == list.end()) return;
  ObjectRef me = *it;
  list.erase(it);
  // The index counts after removal, so it is the final place: moving A to 2 in A B C D gives B C A
  // D. Too large an index means last.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), me);
}

std::size_t GameObject::siblingIndex() const {
  GameObject* p = parent();
  if (!p) return 0;
  auto it = std::find(p->children_.begin(), p->children_.end(), ref());
  return static_cast<std::size_t>(it - p->children_.begin());
}

// Follows names separated by slashes downwards; an empty path gives the object itself.
GameObject* GameObject::findChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    // The first child with the name is taken for good: a later one of the same name is not tried
    // if the rest of the path fails.
    for (std::size_t i = 0; i < cur->children_.size() && !next; ++i) {
      GameObject* c = cur->child(i);
      if (c && c->name_ == part) next = c;
    }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  std::string p = name_;
  for (GameObject* q = parent(); q; q = q->parent()) p = q->name_ + "/" + p;
  return p;
}

// ---------------------------------------------------------------- components

Component& GameObject::attach(std::unique_ptr<Component> component, const std::type_info* type) {
  Component& c = *component;
  c.object_ = this;
  // An explicit type wins, then one set earlier; otherwise the component's actual class is looked
  // up.
  if (type)
    c.type_ = &world_.types().infoFor(*type);
  else if (!c.type_)
    c.type_ = &world_.types().infoFor(typeid(c));
  components_.push_back(std::move(component));
  // Refreshed with each attach, so that it points at the front component.
  first_ = components_.front().get();
  world_.componentAttached(*this, c);
  return c;
}

Component* GameObject::getComponent(std::string_view typeName) const {
  for (const auto& c : components_)
    if (c->type().answersTo(typeName)) return c.get();
  return nullptr;
}

bool GameObject::hasComponentId(std::uint64_t id, Component* cached) const {
  // Addresses are compared before anything is read, so cached may point at freed memory. A
  // component marked destroyed counts as gone though still listed.
  for (const auto& c : components_)
    if (c.get() == cached) return c->componentId() == id && !c->destroyed_;
  return false;
}

}  // namespace mr
