/*
 * Owns the game objects in numbered slots and takes their components through awake, onEnable,
 * start, update, onDisable and onDestroy. A reference holds a slot index and a generation, so it
 * stops resolving once its object is released, even if the slot is used again. Activation spreads
 * down the hierarchy and puts components into the start, update and physics lists; ordinary
 * destroys are queued until endOfFrame. Hooks are game code and can call back into the world,
 * which is why loops here go by index or over copies and look objects up again after a hook.
 */
#include "platform/engine/world.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/delayed_calls.h"
#include "platform/engine/registry.h"
#include "platform/engine/timed_sequences.h"
#include "platform/log/log.h"

namespace mr {

World::World(App& app, const Time& time, const TypeRegistry& types, Log& log)
    : app_(app),
      time_(time),
      types_(types),
      log_(log),
      calls_(std::make_unique<DelayedCalls>(*this, time)),
      sequences_(std::make_unique<TimedSequences>(*this, time, log)) {}

World::~World() {
  // Tear down without running game hooks: the app is going away.
  sequences_.reset();
  listeners_.clear();
  for (auto& slot : slots_) slot.object.reset();
}

void World::logError(const std::string& text) const {
  log_.error(text);
}

// ---------------------------------------------------------------- objects

GameObject& World::create(std::string name, GameObject* parent, bool active) {
  std::uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.object = std::make_unique<GameObject>(*this, index, slot.generation, std::move(name));
  // The object has its own allocation, so this reference outlives a growth of slots_, which `slot`
  // would not.
  GameObject& o = *slot.object;
  ++live_;
  o.order_ = nextOrder();
  o.activeSelf_ = active;
  // A child joins its parent's scene, not the current one, so what is created under a kept object
  // is kept with it.
  o.scene_ = parent ? parent->scene_ : currentScene_;
  indexAdd(byName_, o.name_, &o);
  indexAdd(byTag_, o.tag_, &o);
  if (parent) {
    o.parent_ = parent->ref();
    parent->children_.push_back(o.ref());
  }
  bool parentActive = parent ? parent->activeInHierarchy_ : true;
  if (active && parentActive) setActiveInHierarchy(o, true);
  return o;
}

GameObject* World::get(const ObjectRef& ref) const {
  if (ref.world() != this) return nullptr;
  return get(ref.index(), ref.generation());
}

GameObject* World::get(std::uint32_t index, std::uint32_t generation) const {
  if (index >= slots_.size()) return nullptr;
  const Slot& s = slots_[index];
  // Releasing a slot raises its generation, so a reference to generation 3 finds nothing once the
  // slot is at 4, whoever lives there now.
  return s.generation == generation ? s.object.get() : nullptr;
}

namespace {

void collectSubtree(const GameObject& o, std::vector<const GameObject*>& out) {
  out.push_back(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (const GameObject* c = o.child(i)) collectSubtree(*c, out);
}

// References to objects inside the copied subtree are turned to their copies; those to anything
// outside, and null ones, stay as they are. Lists are followed to any depth, while a map is
// returned unchanged.
Value remapRefs(const Value& v, const std::unordered_map<const GameObject*, GameObject*>& map) {
  if (v.isObject()) {
    GameObject* o = v.asObject().get();
    auto it = map.find(o);
    return it != map.end() ? Value(it->second->ref()) : v;
  }
  if (v.isList()) {
    Value::List out;
    out.reserve(v.asList().size());
    for (const Value& e : v.asList()) out.push_back(remapRefs(e, map));
    return out;
  }
  return v;
}

}  // namespace

// Copies a subtree in passes: objects, components, field values, active flags, and last the switch
// of the root. Each pass relies on the one before being complete for the whole subtree, so they
// cannot be merged into one loop.
GameObject& World::instantiate(const GameObject& source, GameObject* parent) {
  std::vector<const GameObject*> sources;
  collectSubtree(source, sources);
  std::unordered_map<const GameObject*, GameObject*> map;
  // Build the copy inactive so that no hook runs before its fields are set.
  for (const GameObject* s : sources) {
    // collectSubtree lists a parent before its children, so the parent's copy is already in the
    // map.
    GameObject* p = s == &source ? parent : map.at(s->parent());
    GameObject& c = create(s->name(), p, false);
    c.setTag(s->tag());
    c.localPosition_ = s->localPosition_;
    c.localRotation_ = s->localRotation_;
    c.localScale_ = s->localScale_;
    map[s] = &c;
  }
  // Local values are relative to the source's parent. Without a parent the copy takes the source's
  // world position and rotation, so that it appears in the same place.
  if (!parent) {
    GameObject& root = *map.at(&source);
    root.setPosition(source.position());
    root.setRotation(source.rotation());
  }
  // Components first, then fields, so that references between copied components resolve.
  std::vector<std::pair<const Component*, Component*>> pairs;
  for (const GameObject* s : sources) {
    GameObject& c = *map.at(s);
    for (const auto& comp : s->components()) {
      const TypeInfo& info = comp->type();
      if (!info.create) {
        log_.error("cannot copy component " + info.name + " of \"" + s->name() +
                   "\": its type is not registered");
        continue;
      }
      Component& copy = c.attach(info.create(), nullptr);
      copy.type_ = &info;
      copy.enabled_ = comp->enabled_;
      pairs.emplace_back(comp.get(), &copy);
    }
  }
  for (auto& [from, to] : pairs) {
    for (const FieldInfo& f : from->type().fields) {
      Value v = f.get(from);
      if (f.isReference) v = remapRefs(v, map);
      std::string error;
      if (!f.set(to, v, error)) log_.error("copying " + from->type().name + "." + f.name + ": " + error);
    }
  }
  for (const GameObject* s : sources)
    if (s != &source) map.at(s)->activeSelf_ = s->activeSelf_;
  GameObject& root = *map.at(&source);
  // The root comes last, when the flags below it are right; switching it on earlier would run
  // hooks on a half-made copy.
  root.setActive(source.activeSelf_);
  return root;
}

void World::destroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  // Queued by reference, so an object destroyed by another path before the end of the frame is
  // simply not found then.
  pendingDestroys_.push_back(object.ref());
}

void World::destroy(const ObjectRef& ref) {
  if (GameObject* o = get(ref)) destroy(*o);
}

void World::destroyNow(GameObject& object) {
  // Switching off the whole subtree first lets onDisable run throughout it while the objects still
  // exist; onDestroy follows in the second step.
  if (object.activeInHierarchy_) setActiveInHierarchy(object, false);
  destroySubtreeNow(object);
}

void World::destroy(Component& component) {
  if (component.destroyed_) return;
  // The same component may be queued twice. endOfFrame looks it up by object and id, so the second
  // entry finds nothing.
  pendingComponentDestroys_.push_back({component.object().ref(), component.id_, &component});
}

void World::destroyComponentNow(Component& c) {
  GameObject& object = c.object();
  ObjectRef self = object.ref();
  sequences_->stop(c);
  if (c.enableCalled_) disableComponent(c);
  // onDisable may have taken the object with it. The reference is tested first because c can be
  // read only while its object exists.
  if (!get(self) || c.destroyed_) return;
  c.destroyed_ = true;
  // A component that was never awake gets no onDestroy, so the two hooks stay paired.
  if (c.awoken_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
  removeFromUpdates(c);
  if (c.startQueued_) {
    // The queue holds plain pointers, so the component must leave it before it is deleted.
    std::erase(pendingStarts_, &c);
    c.startQueued_ = false;
  }
  if (!get(self)) return;
  std::erase_if(object.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
  // first_ mirrors the front of components_ and has to be set again whenever that list changes.
  object.first_ = object.components_.empty() ? nullptr : object.components_.front().get();
}

// Destroys children before their parent, then runs the object's own onDestroy hooks and gives up
// its slot. The reference taken at the start tells whether a hook run for a child has already
// destroyed this object.
void World::destroySubtreeNow(GameObject& object) {
  ObjectRef self = object.ref();
  // Children first, from the last one, so that indexes stay valid.
  while (!object.children_.empty()) {
    GameObject* c = get(object.children_.back());
    object.children_.pop_back();
    if (c) {
      // The entry is already popped from the list; with the link cut, the child does not look for
      // itself in its parent's list again.
      c->parent_ = {};
      destroySubtreeNow(*c);
    }
  }
  if (!get(self)) return;
  // destroyNow has already switched the subtree off; this catches an object that is active again
  // because of a hook.
  if (object.activeInHierarchy_) setActiveInHierarchy(object, false);
  // Listeners hear of it while the object still has its name, its components and its slot.
  for (ObjectListener* l : listeners_) l->onDestroying(object);
  for (auto& c : object.components_) {
    if (c->awoken_ && !c->destroyed_) {
      // Set before the hook, so that a destroy of this component requested from inside onDestroy
      // is ignored.
      c->destroyed_ = true;
      guarded(*c, "onDestroy", [&] { c->onDestroy(); });
    }
    c->destroyed_ = true;
    sequences_->stop(*c);
    removeFromUpdates(*c);
    if (c->startQueued_) {
      std::erase(pendingStarts_, c.get());
      c->startQueued_ = false;
    }
  }
  if (GameObject* p = get(object.parent_)) std::erase(p->children_, self);
  releaseSlot(object);
}

// The name and tag entries go first, while the object can still be matched by index and
// generation. Raising the generation then cuts off the remaining references before the object is
// deleted.
void World::releaseSlot(GameObject& object) {
  std::uint32_t index = object.index_;
  indexRemove(byName_, object.name_, &object, false);
  indexRemove(byTag_, object.tag_, &object, false);
  Slot& slot = slots_[index];
  ++slot.generation;
  // Moved out before deletion, so that code run by the destructors already finds the slot
  // released.
  std::unique_ptr<GameObject> dying = std::move(slot.object);
  freeSlots_.push_back(index);
  --live_;
  dying.reset();
}

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  for (const Slot& s : slots_)
    if (s.object && !s.object->parent_.get()) out.push_back(s.object.get());
  // Slots are reused, so slot order is not creation order: the tenth object may sit in slot 0.
  // order_ gives the sequence instead.
  std::sort(out.begin(), out.end(), [](GameObject* a, GameObject* b) { return a->order_ < b->order_; });
  return out;
}

void World::keepAcrossLoads(GameObject& object) {
  GameObject* root = &object;
  if (object.parent()) {
    log_.warning("keepAcrossLoads works on root objects; keeping the root of \"" + object.name() + "\"");
    while (root->parent()) root = root->parent();
  }
  std::vector<const GameObject*> subtree;
  collectSubtree(*root, subtree);
  // unloadScene looks at roots alone, but the whole subtree is marked, so that new children of any
  // object in it inherit the kept scene.
  for (const GameObject* o : subtree) const_cast<GameObject*>(o)->scene_ = kKeptScene;
}

// Only roots are compared with the handle; what hangs below them goes with them, whatever scene it
// carries.
void World::unloadScene(int handle) {
  for (GameObject* r : roots())
    if (r->scene_ == handle && get(r->ref())) destroyNow(*r);
}

// ---------------------------------------------------------------- find

std::vector<World::IndexEntry> World::IndexList::take() {
  std::vector<IndexEntry> out;
  // A list of one entry lives in `single` and needs no vector. take() and assign() convert between
  // that form and `many`, so that callers can edit a plain vector.
  if (count == 1)
    out.push_back(single);
  else if (count > 1)
    out = std::move(many);
  many.clear();
  count = 0;
  return out;
}

void World::IndexList::assign(std::vector<IndexEntry> entries) {
  count = entries.size();
  if (count == 1) {
    single = entries[0];
    many.clear();
  } else {
    many = std::move(entries);
  }
}

void World::indexAdd(NameIndex& index, const std::string& key, GameObject* object) {
  IndexList& list = index[key];
  IndexEntry e{object, object->index_, object->generation_};
  if (list.count == 0) {
    list.single = e;
    list.count = 1;
    return;
  }
  std::vector<IndexEntry> entries = list.take();
  // Entries stay in scene order; a new object is nearly always the last.
  if (!live(entries.back()) || entries.back().object->order_ < object->order_) {
    entries.push_back(e);
  } else {
    // This is reached when an older object is renamed or gets a new tag. With orders 3, 8 and 12
    // in the list, an object of order 5 goes in before 8.
    auto it = std::upper_bound(
        entries.begin(), entries.end(), object->order_,
        [this](std::uint64_t order, const IndexEntry& x) { return live(x) && order < x.object->order_; });
    entries.insert(it, e);
  }
  list.assign(std::move(entries));
}

// Takes an entry out at once or only counts it as dead. In a list of 100, count stays at 100 while
// dead grows, and the 51st removal sweeps them all out, because 51 * 2 > 100. Readers of a list
// must therefore be ready to meet dead entries.
void World::indexRemove(NameIndex& index, const std::string& key, GameObject* object, bool eager) {
  auto it = index.find(key);
  if (it == index.end()) return;
  IndexList& list = it->second;
  auto same = [&](const IndexEntry& e) {
    return e.object == object && e.index == object->index_ && e.generation == object->generation_;
  };
  // Short lists (most names) drop the entry at once; long ones (a tag on thousands of objects)
  // drop dead entries in batches so that unloading a scene stays linear.
  if (eager || list.count <= 16) {
    std::vector<IndexEntry> entries = list.take();
    std::erase_if(entries, same);
    list.assign(std::move(entries));
  } else if (++list.dead * 2 > list.count) {
    // The object being removed is still live here (its slot is released after): drop it by identity.
    std::vector<IndexEntry> entries = list.take();
    std::erase_if(entries, [&](const IndexEntry& e) { return !live(e) || same(e); });
    list.assign(std::move(entries));
    list.dead = 0;
  }
  if (list.count == 0) index.erase(it);
}

void World::nameChanged(GameObject& object, const std::string& oldName) {
  // Eager, because the object lives on under its new name: an entry left under the old one would
  // still count as live and be found.
  indexRemove(byName_, oldName, &object, true);
  indexAdd(byName_, object.name_, &object);
}

void World::tagChanged(GameObject& object, const std::string& oldTag) {
  indexRemove(byTag_, oldTag, &object, true);
  indexAdd(byTag_, object.tag_, &object);
}

bool World::matches(const GameObject& o, std::string_view path) const {
  // "a/b/c": o is named c, its parent b, its grandparent a; a leading "/" asks for a root.
  const GameObject* cur = &o;
  bool rooted = !path.empty() && path.front() == '/';
  if (rooted) path.remove_prefix(1);
  // Compares from the last name towards the root. For "/a/b" the object must be named b and its
  // parent a; then no slash is left, and the leading one demands that a has no parent.
  while (true) {
    auto slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!cur || cur->name() != last) return false;
    if (slash == std::string_view::npos) return !rooted || cur->parent() == nullptr;
    path = path.substr(0, slash);
    cur = cur->parent();
  }
}

// Looks up only the last part of a path in the index, \"score\" for \"hud/score\", and checks the
// parents of each candidate with matches(). Among active objects that fit, the first in scene
// order wins.
GameObject* World::find(std::string_view name) const {
  auto slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto it = byName_.find(last);
  if (it == byName_.end()) return nullptr;
  const IndexList& list = it->second;
  for (const IndexEntry& e : list) {
    // Dead entries exist only while list.dead is above zero, so the check for them can be left out
    // for other lists.
    if ((list.dead && !live(e)) || !e.object->activeInHierarchy_) continue;
    if (slash == std::string_view::npos || matches(*e.object, name)) return e.object;
  }
  return nullptr;
}

GameObject* World::findIncludingInactive(std::string_view name) const {
  auto slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto it = byName_.find(last);
  if (it == byName_.end()) return nullptr;
  for (const IndexEntry& e : it->second) {
    if (!live(e) || e.object->name_ != last) continue;
    if (slash == std::string_view::npos || matches(*e.object, name)) return e.object;
  }
  return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
  auto it = byTag_.find(tag);
  if (it == byTag_.end()) return nullptr;
  for (const IndexEntry& e : it->second)
    if (live(e) && e.object->activeInHierarchy_ && e.object->tag_ == tag) return e.object;
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  auto it = byTag_.find(tag);
  if (it == byTag_.end()) return out;
  for (const IndexEntry& e : it->second)
    if (live(e) && e.object->activeInHierarchy_ && e.object->tag_ == tag) out.push_back(e.object);
  return out;
}

// Prefers a component on an active object and falls back to the first one on an inactive object.
// There is no index by type: each call gathers and sorts all objects, so its cost grows with the
// world.
Component* World::findComponent(std::string_view typeName) const {
  Component* inactive = nullptr;
  std::vector<GameObject*> all;
  for (const Slot& s : slots_)
    if (s.object) all.push_back(s.object.get());
  std::sort(all.begin(), all.end(), [](GameObject* a, GameObject* b) { return a->order_ < b->order_; });
  for (GameObject* o : all) {
    if (Component* c = o->getComponent(typeName)) {
      if (o->activeInHierarchy_) return c;
      if (!inactive) inactive = c;
    }
  }
  return inactive;
}

// ---------------------------------------------------------------- activation

void World::activate(GameObject& object) {
  // Under an inactive parent nothing happens yet; the object comes up later, when the parent is
  // activated and passes the change down by activeSelf_.
  bool parentActive = object.parent() ? object.parent()->activeInHierarchy_ : true;
  if (parentActive && !object.activeInHierarchy_) setActiveInHierarchy(object, true);
}

void World::deactivate(GameObject& object) {
  if (object.activeInHierarchy_) setActiveInHierarchy(object, false);
}

// Applies the effective state to one object, then to its children. Going on, each component gets
// awake, once in its life, and onEnable before the next component is looked at; going off, its
// sequences stop before onDisable. Listeners are told after the object's own hooks and before its
// children follow.
void World::setActiveInHierarchy(GameObject& object, bool active) {
  ObjectRef self = object.ref();
  object.activeInHierarchy_ = active;
  if (active) {
    object.everActive_ = true;
    // Index loop: a hook may add components.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
      Component& c = *object.components_[i];
      if (!c.awoken_) {
        // Set before the call, so that a hook that switches the object off and on again does not
        // run awake twice.
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
        // A hook may have destroyed the object or switched it off. In the second case the nested
        // call has dealt with components, listeners and children, so this pass must not go on.
        if (!get(self) || !object.activeInHierarchy_) return;
      }
      if (c.enabled_ && !c.enableCalled_) {
        enableComponent(c);
        if (!get(self) || !object.activeInHierarchy_) return;
      }
    }
  } else {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
      Component& c = *object.components_[i];
      sequences_->stop(c);
      if (c.enableCalled_) disableComponent(c);
      if (!get(self)) return;
    }
  }
  for (ObjectListener* l : listeners_) l->onActiveChanged(object, active);
  // Children follow, each by its own flag.
  std::vector<ObjectRef> kids = object.children_;
  for (const ObjectRef& k : kids) {
    GameObject* c = get(k);
    // Hooks of earlier siblings may have destroyed this child or moved it to another parent, which
    // the copied list does not show.
    if (!c || c->parent_ != self) continue;
    // Under an active parent a child with activeSelf_ false stays off, and its own subtree with
    // it; under an inactive one every child goes off.
    bool want = active && c->activeSelf_;
    if (c->activeInHierarchy_ != want) setActiveInHierarchy(*c, want);
  }
}

void World::componentAttached(GameObject& object, Component& c) {
  // Ids count up and are not handed out twice, so they tell a component from a later one at the
  // same address.
  c.id_ = ++nextComponentId_;
  // On an inactive object awake waits for the first activation.
  if (!object.activeInHierarchy_) return;
  c.awoken_ = true;
  guarded(c, "awake", [&] { c.awake(); });
  // awake may have changed any of this: if it switched the component off and on, onEnable has
  // already run and must not run again.
  if (c.enabled_ && !c.enableCalled_ && object.activeInHierarchy_ && !c.destroyed_) enableComponent(c);
}

void World::componentEnabledChanged(Component& c) {
  if (!c.object().activeInHierarchy_ || !c.awoken_) return;
  // enabled_ is what was asked for, enableCalled_ what the hooks were last told. Acting only when
  // they differ keeps onEnable and onDisable strictly in turn.
  if (c.enabled_ && !c.enableCalled_)
    enableComponent(c);
  else if (!c.enabled_ && c.enableCalled_)
    disableComponent(c);
}

void World::addTo(HookList& list, std::int32_t& slot, Component& c) {
  // The component remembers its position, so it can be removed later without a search.
  slot = static_cast<std::int32_t>(list.items.size());
  list.items.push_back(&c);
}

void World::removeFrom(HookList& list, std::int32_t& slot) {
  if (slot < 0) return;
  // Leaves a hole instead of erasing, because runUpdates or runPhysicsSteps may be walking the
  // list; later positions stay valid. A slot of -1 means not listed, which makes a second removal
  // harmless.
  list.items[static_cast<std::size_t>(slot)] = nullptr;
  slot = -1;
  ++list.holes;
}

void World::compact(HookList& list, std::int32_t Component::*slot) {
  // Waits for more than 32 holes that also make up over a quarter of the list: 40 holes in 200
  // items stay, 60 are closed up.
  if (list.holes <= 32 || list.holes * 4 <= list.items.size()) return;
  std::size_t w = 0;
  for (Component* c : list.items) {
    if (!c) continue;
    // Items only move forward and keep their order, so components go on being updated in the same
    // sequence; each one's stored position must follow.
    c->*slot = static_cast<std::int32_t>(w);
    list.items[w++] = c;
  }
  list.items.resize(w);
  list.holes = 0;
}

// All bookkeeping comes before the hook, so that an onEnable that disables its own component finds
// the list positions to clear. start is queued only for a component that has not started, so
// enabling it again later does not repeat it.
void World::enableComponent(Component& c) {
  c.enableCalled_ = true;
  if (c.hasUpdate_) addTo(updates_, c.updateSlot_, c);
  if (c.hasPhysicsStep_) addTo(physics_, c.physicsSlot_, c);
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    pendingStarts_.push_back(&c);
  }
  guarded(c, "onEnable", [&] { c.onEnable(); });
}

void World::disableComponent(Component& c) {
  c.enableCalled_ = false;
  // Taken out of the lists before the hook, so a component disabled in the middle of a pass gets
  // no update later in that pass.
  removeFromUpdates(c);
  guarded(c, "onDisable", [&] { c.onDisable(); });
}

void World::removeFromUpdates(Component& c) {
  removeFrom(updates_, c.updateSlot_);
  removeFrom(physics_, c.physicsSlot_);
}

void World::removeListener(ObjectListener* listener) {
  std::erase(listeners_, listener);
}

// ---------------------------------------------------------------- the frame

void World::runStarts() {
  if (pendingStarts_.empty()) return;
  std::vector<Component*> batch;
  // Components enabled by a start hook go into the emptied queue and wait for the next call.
  batch.swap(pendingStarts_);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    Component* c = batch[i];
    if (!c) continue;
    // Cleared even if the component is skipped below, since enableComponent queues it again only
    // when the flag is off.
    c->startQueued_ = false;
    if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) {
      // Not started yet because it was switched off again: it starts once it is back on.
      continue;
    }
    c->started_ = true;
    guarded(*c, "start", [&] { c->start(); });
  }
}

void World::runUpdates() {
  // The length is fixed at the start, so components enabled during the pass get their first update
  // in the next one. The list is read by index because an addition may reallocate it.
  const std::size_t n = updates_.items.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = updates_.items[i];
    // Empty places are holes left by removals. A component that is enabled but has not had its
    // start yet is passed over.
    if (c && c->started_) guarded(*c, "update", [c] { c->update(); });
  }
}

void World::runPhysicsSteps() {
  // Follows the same rules as runUpdates: additions wait for the next step, and holes are skipped.
  const std::size_t n = physics_.items.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = physics_.items[i];
    if (c && c->started_) guarded(*c, "physicsStep", [c] { c->physicsStep(); });
  }
}

// Carries out the queued destroys, components before objects. Each loop repeats until its queue is
// empty, since the hooks may queue more; component destroys queued by the second loop wait for the
// next call. The hook lists are compacted here, outside the passes that walk them, because this
// changes positions.
void World::endOfFrame() {
  while (!pendingComponentDestroys_.empty()) {
    std::vector<PendingComponent> batch;
    batch.swap(pendingComponentDestroys_);
    for (const PendingComponent& p : batch)
      if (GameObject* o = get(p.object); o && o->hasComponentId(p.id, p.component))
        destroyComponentNow(*p.component);
  }
  while (!pendingDestroys_.empty()) {
    std::vector<ObjectRef> batch;
    batch.swap(pendingDestroys_);
    for (const ObjectRef& r : batch)
      if (GameObject* o = get(r)) destroyNow(*o);
  }
  compact(updates_, &Component::updateSlot_);
  compact(physics_, &Component::physicsSlot_);
  if (pendingStarts_.size() > 64) std::erase(pendingStarts_, nullptr);
}

// ---------------------------------------------------------------- delayed calls and sequences

void World::runDelayedCalls(double now, double realNow) {
  calls_->run(now, realNow);
}

std::size_t World::pendingCallCount() const {
  return calls_->count();
}

// Both clocks are passed on because a wait may count scaled or real seconds; the frame number
// keeps a wait from ending in the frame it began in.
void World::runSequences(double now, double realNow, std::uint64_t frame) {
  sequences_->run(now, realNow, frame);
}

std::size_t World::runningSequenceCount() const {
  return sequences_->count();
}

}  // namespace mr
