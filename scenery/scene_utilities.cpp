#include "scenery/scene_utilities.h"

#include <algorithm>
#include <tuple>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderer.h"
#include "platform/engine/app.h"
#include "platform/engine/scene_objects.h"
#include "platform/physics/physics.h"

namespace mr {

// ---------------------------------------------------------------- mesher

namespace {
// A name no ordinary scene object bears, so the walk covers the whole hierarchy.
constexpr const char* kStopName = "ARasdasdasdROW__";
}  // namespace

void mesher::MESH_FOR_ALL() {
  if (GameObject* root = fieldOrReport(*this, XXX, "XXX")) FindTransform(root, kStopName);
  app().log().info(std::to_string(count_objects));
}

GameObject* mesher::FindTransform(GameObject* parent, const std::string& name) {
  // An explicit stack instead of recursion, so that a very deep hierarchy cannot exhaust the
  // call stack; the visiting order is the same (parent first, children in order).
  std::vector<GameObject*> pending;
  if (parent) pending.push_back(parent);
  while (!pending.empty()) {
    GameObject* o = pending.back();
    pending.pop_back();
    if (o->name() == name) return o;
    checker(*o);
    ++count_objects;
    for (std::size_t i = o->childCount(); i-- > 0;)
      if (GameObject* c = o->child(i)) pending.push_back(c);
  }
  return nullptr;
}

void mesher::checker(GameObject& t) {
  if (t.getComponent<Renderer>() && !t.getComponent<Collider>()) t.addComponent<MeshCollider>();
  if (auto* animator = t.getComponent<Animator>()) world().destroy(*animator);
  if (auto* animation = t.getComponent<Animation>()) world().destroy(*animation);
}

void mesher::describe(TypeBuilder<mesher>& t) {
  t.field("XXX", &mesher::XXX)
      .field("count_objects", &mesher::count_objects)
      .method("MESH_FOR_ALL", &mesher::MESH_FOR_ALL);
}

// ---------------------------------------------------------------- SortMyWayOrn

void SortMyWayOrn::start() {
  total_length = static_cast<int>(object().childCount());
  const auto n = static_cast<std::size_t>(total_length);
  array1.assign(n, {});
  array2.assign(n, -1);
  array3.assign(n, -1);
  array4.assign(n, -1);
  gameOBJS.assign(n, {});
  app().log().info(std::to_string(total_length));
  callLater("sorter_alpha", 0.5);
  callLater("sorter_alpha_next2", 5);
}

void SortMyWayOrn::sorter_alpha() {
  GameObject* from = fieldOrReport(*this, fromThis, "fromThis");
  if (!from) return;
  const auto n = static_cast<std::size_t>(std::max(total_length, 0));
  for (auto* list : {&array2, &array3, &array4})
    if (list->size() < n) list->resize(n, -1);
  if (array1.size() < n) array1.resize(n);
  if (gameOBJS.size() < n) gameOBJS.resize(n);
  if (from->childCount() < n)
    report(*this, "fromThis \"" + from->name() + "\" has " + std::to_string(from->childCount()) +
                      " children, fewer than the " + std::to_string(n) + " to sort; the rest stay");
  for (std::size_t i = 0; i < n; ++i) {
    GameObject* child = from->child(i);
    if (!child) continue;
    const std::string& name = child->name();
    // Byte codes: where the first three characters are not all ASCII, a code of 128 or more stands
    // among the first three bytes, so the child is out of range either way.
    auto code = [&](std::size_t at) {
      return at < name.size() ? static_cast<int>(static_cast<unsigned char>(name[at])) : -1;
    };
    array1[i] = name;
    array2[i] = code(0);
    array3[i] = code(1);
    array4[i] = code(2);
    gameOBJS[i] = child->ref();
  }
}

std::vector<std::size_t> SortMyWayOrn::moveOrder() const {
  const std::size_t n = std::min({array2.size(), array3.size(), array4.size(), gameOBJS.size()});
  // -1 stands for a character the name does not have: such a child is never moved.
  auto inRange = [this](int c) { return c >= 0 && c >= min_ACCII && c < max_ACCII; };
  // A child is moved once, when the sweep over (c1, c2, c3) in ascending order reaches its codes;
  // children with the same codes go in position order. That is a stable sort by the three codes.
  struct Keyed {
    int c1, c2, c3;
    std::size_t k;
    bool operator<(const Keyed& o) const { return std::tie(c1, c2, c3, k) < std::tie(o.c1, o.c2, o.c3, o.k); }
  };
  std::vector<Keyed> keyed;
  keyed.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    if (inRange(array2[k]) && inRange(array3[k]) && inRange(array4[k]) && gameOBJS[k])
      keyed.push_back({array2[k], array3[k], array4[k], k});
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> order;
  order.reserve(keyed.size());
  for (const Keyed& e : keyed) order.push_back(e.k);
  return order;
}

void SortMyWayOrn::sorter_alpha_next2() {
  const std::vector<std::size_t> order = moveOrder();
  if (order.empty()) return;
  bool reported = false;
  GameObject* parent = findOrReport(*this, NameOfParent, reported, "to receive the sorted children");
  if (!parent) return;
  for (std::size_t k : order) {
    GameObject* child = gameOBJS[k].get();
    if (!child) continue;
    // Each goes to the end of the receiver's children, also when it is already one of them.
    if (child->parent() == parent)
      child->setSiblingIndex(parent->childCount() - 1);
    else
      child->setParent(parent);
  }
}

void SortMyWayOrn::describe(TypeBuilder<SortMyWayOrn>& t) {
  t.field("total_length", &SortMyWayOrn::total_length)
      .field("NameOfParent", &SortMyWayOrn::NameOfParent)
      .field("fromThis", &SortMyWayOrn::fromThis)
      .field("array1", &SortMyWayOrn::array1)
      .field("array2", &SortMyWayOrn::array2)
      .field("array3", &SortMyWayOrn::array3)
      .field("array4", &SortMyWayOrn::array4)
      .field("gameOBJS", &SortMyWayOrn::gameOBJS)
      .field("min_ACCII", &SortMyWayOrn::min_ACCII)
      .field("max_ACCII", &SortMyWayOrn::max_ACCII)
      .method("sorter_alpha", &SortMyWayOrn::sorter_alpha)
      .method("sorter_alpha_next2", &SortMyWayOrn::sorter_alpha_next2);
}

void registerSceneUtilityTypes(TypeRegistry& registry) {
  registry.add<mesher>("mesher");
  registry.add<SortMyWayOrn>("SortMyWayOrn");
}

}  // namespace mr
