#pragma once
// The world owns every scene object and runs their components.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/time.h"

namespace mr {

class App;
class DelayedCalls;
class TimedSequences;
struct MethodInfo;
struct TypeInfo;
class TypeRegistry;
class Log;

// A facility of the runtime that wants to hear about objects (physics bodies, tweens).
class ObjectListener {
 public:
  virtual ~ObjectListener() = default;
  virtual void onActiveChanged(GameObject& /*object*/, bool /*activeInHierarchy*/) {}
  virtual void onDestroying(GameObject& /*object*/) {}
};

class World {
 public:
  World(App& app, const Time& time, const TypeRegistry& types, Log& log);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  App& app() const { return app_; }
  const TypeRegistry& types() const { return types_; }
  const Time& time() const { return time_; }
  Log& log() const { return log_; }

  // A new root object in the current scene (or under `parent`), active unless told otherwise.
  GameObject& create(std::string name, GameObject* parent = nullptr, bool active = true);
  // A copy of `source` and its subtree with every registered field; references inside the copy
  // point at the copy. The copy is active when the source is active itself.
  GameObject& instantiate(const GameObject& source, GameObject* parent = nullptr);
  // Removed at the end of the frame (with its children).
  void destroy(GameObject& object);
  void destroy(const ObjectRef& object);
  // Removed at once (scene unloads, shutdown).
  void destroyNow(GameObject& object);
  // Removes one component at the end of the frame: onDisable and onDestroy run as for an object's
  // destroy, its delayed calls and sequences end, and its handles read empty from then on.
  void destroy(Component& component);

  GameObject* get(const ObjectRef& ref) const;
  GameObject* get(std::uint32_t index, std::uint32_t generation) const;

  // First active object with that name / tag in scene order. A name with "/" is a path ending in it.
  GameObject* find(std::string_view name) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  // The first object of that name, active or not, in scene order.
  GameObject* findIncludingInactive(std::string_view name) const;
  // First component of that registered type name: active objects first, then inactive ones.
  Component* findComponent(std::string_view typeName) const;
  template <class T>
  T* findObjectOfType() const {
    for (GameObject* o : roots())
      if (T* t = o->getComponentInChildren<T>()) return t;
    return nullptr;
  }

  // Root objects in scene order.
  std::vector<GameObject*> roots() const;
  std::size_t objectCount() const { return live_; }

  // The scene that new objects join.
  int currentScene() const { return currentScene_; }
  void setCurrentScene(int handle) { currentScene_ = handle; }
  static constexpr int kKeptScene = -1;
  // Keep a root object (and its subtree) across scene loads.
  void keepAcrossLoads(GameObject& object);
  // Destroys every object of a scene at once.
  void unloadScene(int handle);

  // Calls into game code go through here: a scene-authoring fault (MissingObject: an object or
  // component the scene should have had) is logged with the class and the hook, and the rest of
  // that call is skipped. Any other exception is a bug and goes on up.
  template <class F>
  void guarded(Component& c, const char* hook, F&& f);

  // Facilities that keep per-object state hear of activations and destruction.
  void addListener(ObjectListener* listener) { listeners_.push_back(listener); }
  void removeListener(ObjectListener* listener);

  // Delayed calls and timed sequences not yet over (Component starts them).
  std::size_t pendingCallCount() const;
  std::size_t runningSequenceCount() const;

 private:
  // The frame loop runs the hooks; objects and components report their changes.
  friend class App;
  friend class GameObject;
  friend class Component;

  void runStarts();
  void runUpdates();
  void runPhysicsSteps();
  void runDelayedCalls(double now, double realNow);
  void runSequences(double now, double realNow, std::uint64_t frame);
  void endOfFrame();

  void nameChanged(GameObject& object, const std::string& oldName);
  void tagChanged(GameObject& object, const std::string& oldTag);
  void componentAttached(GameObject& object, Component& c);
  void activate(GameObject& object);
  void deactivate(GameObject& object);
  void componentEnabledChanged(Component& c);
  std::uint64_t nextOrder() { return ++order_; }
  void logError(const std::string& text) const;
  DelayedCalls& calls() { return *calls_; }
  TimedSequences& sequences() { return *sequences_; }

  struct Slot {
    std::unique_ptr<GameObject> object;
    std::uint32_t generation = 1;
  };
  struct SvHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Objects by name or tag in scene order. Destroyed objects are dropped lazily: an entry is live
  // while its slot still has that generation.
  struct IndexEntry {
    GameObject* object;
    std::uint32_t index;
    std::uint32_t generation;
  };
  // Most names belong to one object: that entry lives inline, saving a memory access per find.
  struct IndexList {
    IndexEntry single{};
    std::vector<IndexEntry> many;  // used once there are two or more
    std::size_t count = 0;
    std::size_t dead = 0;
    const IndexEntry* begin() const { return count <= 1 ? &single : many.data(); }
    const IndexEntry* end() const { return begin() + count; }
    std::vector<IndexEntry> take();
    void assign(std::vector<IndexEntry> entries);
  };
  using NameIndex = std::unordered_map<std::string, IndexList, SvHash, std::equal_to<>>;
  bool live(const IndexEntry& e) const {
    return e.index < slots_.size() && slots_[e.index].generation == e.generation && slots_[e.index].object;
  }

  void indexAdd(NameIndex& index, const std::string& key, GameObject* object);
  void indexRemove(NameIndex& index, const std::string& key, GameObject* object, bool eager);
  void setActiveInHierarchy(GameObject& object, bool active);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void removeFromUpdates(Component& c);
  void destroyComponentNow(Component& c);
  void destroySubtreeNow(GameObject& object);
  void releaseSlot(GameObject& object);
  bool matches(const GameObject& o, std::string_view name) const;

  App& app_;
  const Time& time_;
  const TypeRegistry& types_;
  Log& log_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::size_t live_ = 0;
  std::uint64_t order_ = 0;
  std::uint64_t nextComponentId_ = 0;
  int currentScene_ = 0;

  NameIndex byName_;
  NameIndex byTag_;

  // Enabled components of active objects that have the hook, in enable order; holes are nulls.
  struct HookList {
    std::vector<Component*> items;
    std::size_t holes = 0;
  };
  void addTo(HookList& list, std::int32_t& slot, Component& c);
  void removeFrom(HookList& list, std::int32_t& slot);
  void compact(HookList& list, std::int32_t Component::*slot);
  HookList updates_;
  HookList physics_;
  std::vector<Component*> pendingStarts_;
  std::vector<ObjectRef> pendingDestroys_;
  struct PendingComponent {
    ObjectRef object;
    std::uint64_t id;
    Component* component;
  };
  std::vector<PendingComponent> pendingComponentDestroys_;

  std::unique_ptr<DelayedCalls> calls_;
  std::unique_ptr<TimedSequences> sequences_;

  std::vector<ObjectListener*> listeners_;
};

template <class F>
void World::guarded(Component& c, const char* hook, F&& f) {
  try {
    f();
  } catch (const MissingObject& e) {
    logError(c.typeName() + "." + hook + " on \"" + c.object().name() + "\": " + e.what());
  }
}

}  // namespace mr
