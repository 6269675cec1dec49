#pragma once
// The base of every scene component: lifecycle hooks, contact hooks, delayed calls and sequences.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/ref.h"
#include "platform/engine/sequence.h"
#include "platform/math/math.h"

namespace mr {

class GameObject;
class World;
class App;
struct TypeInfo;
class Value;

// A solid contact as the physics reports it.
struct Collision {
  ObjectRef other;
  Vec3 point;
  Vec3 normal;
  Vec3 relativeVelocity;
};

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // ---- hooks (all optional) ----
  virtual void awake() {}  // when created (the first time its object is active)
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}        // before its first update
  virtual void update() {}       // every frame
  virtual void physicsStep() {}  // every physics step
  virtual void onDestroy() {}
  virtual void onTriggerEnter(GameObject& /*other*/) {}
  virtual void onTriggerStay(GameObject& /*other*/) {}
  virtual void onTriggerExit(GameObject& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*contact*/) {}
  virtual void onCollisionStay(const Collision& /*contact*/) {}
  virtual void onCollisionExit(const Collision& /*contact*/) {}

  GameObject& object() const { return *object_; }
  ObjectRef objectRef() const;
  World& world() const;
  App& app() const;
  std::uint64_t componentId() const { return id_; }
  const TypeInfo& type() const { return *type_; }
  const std::string& typeName() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  // ---- calls by name ----
  // Calls the registered method `method` after `delay` seconds (scaled time unless realTime). Keeps
  // running while the object is inactive; ends when the object is destroyed.
  void callLater(std::string_view method, double delay, bool realTime = false);
  // The same, then again every `interval` seconds.
  void callRepeating(std::string_view method, double delay, double interval, bool realTime = false);
  // Cancels pending calls of `method` (all of this component's when empty).
  void cancelCalls(std::string_view method = {});
  bool isCallPending(std::string_view method = {}) const;
  // Calls a registered method now; false (with a logged error) when there is none.
  bool call(std::string_view method);
  bool call(std::string_view method, const Value& argument);

  // ---- timed sequences ----
  void startSequence(Sequence sequence);
  void stopSequences();

 private:
  friend class GameObject;
  friend class World;
  friend class TypeRegistry;  // creates components by type name

  // Which per-frame hooks the class overrides; the world only walks components that have them.
  template <class T>
  void noteHooksOf() {
    hasUpdate_ = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    hasPhysicsStep_ = !std::is_same_v<decltype(&T::physicsStep), void (Component::*)()>;
  }

  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint64_t id_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // onEnable has run and onDisable has not
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  bool hasUpdate_ = true;
  bool hasPhysicsStep_ = true;
  std::int32_t updateSlot_ = -1;
  std::int32_t physicsSlot_ = -1;
};

}  // namespace mr
