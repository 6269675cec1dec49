#pragma once
// Handles to scene objects and components. A handle reads as empty once its object is gone, so
// "does it still exist" is a test. Dereferencing an empty handle throws MissingObject, which the
// frame loop catches around every call into game code and logs: a missing object never crashes.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace mr {

class World;
class GameObject;
class Component;

class MissingObject : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  ObjectRef(World* world, std::uint32_t index, std::uint32_t generation)
      : world_(world), index_(index), generation_(generation) {}
  ObjectRef(const GameObject* object);  // NOLINT: a raw object converts to its handle

  GameObject* get() const;
  explicit operator bool() const { return get() != nullptr; }
  GameObject* operator->() const { return require(); }
  GameObject& operator*() const { return *require(); }
  GameObject* require() const;

  bool isEmptyHandle() const { return world_ == nullptr; }
  std::uint32_t index() const { return index_; }
  std::uint32_t generation() const { return generation_; }
  World* world() const { return world_; }

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
    return a.world_ == b.world_ && a.index_ == b.index_ && a.generation_ == b.generation_;
  }

 private:
  World* world_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

// Resolves a component handle: its object must still exist and still carry a component with that id.
Component* resolveComponent(const ObjectRef& object, std::uint64_t componentId, Component* cached);
[[noreturn]] void throwMissing(const char* what);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* component);  // NOLINT: defined in component.h

  T* get() const {
    Component* c = resolveComponent(object_, id_, cached_);
    return c ? static_cast<T*>(c) : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return require(); }
  T& operator*() const { return *require(); }
  T* require() const {
    T* c = get();
    if (!c) throwMissing("component");
    return c;
  }
  const ObjectRef& objectRef() const { return object_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.object_ == b.object_ && a.id_ == b.id_; }

 private:
  ObjectRef object_;
  std::uint64_t id_ = 0;
  Component* cached_ = nullptr;
};

}  // namespace mr
