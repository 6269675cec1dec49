#pragma once
// Scene objects: name, tag, active flags, transform, components and the hierarchy.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/math/math.h"

namespace mr {

class World;
class App;
struct TypeInfo;

enum class Space { World, Local };

struct ContactListeners;
struct TweenObjectState;
// The runtime facilities' per-object records, one typed slot per facility. Owned by the facility,
// which empties its slot when the object goes.
struct FacilitySlots {
  ContactListeners* contacts = nullptr;  // physics: the components that hear the object's contacts
  TweenObjectState* tweens = nullptr;    // tweens: the object's running tween of each kind
};

class GameObject {
 public:
  GameObject(World& world, std::uint32_t index, std::uint32_t generation, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  World& world() const { return world_; }
  App& app() const;
  ObjectRef ref() const { return {&world_, index_, generation_}; }

  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  bool pendingDestroy() const { return pendingDestroy_; }
  // The scene this object belongs to (kept objects belong to the kept scene).
  int sceneHandle() const { return scene_; }
  std::uint64_t order() const { return order_; }

  // ---- transform ----
  const Vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& p);
  const Quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quat& q);
  Vec3 localEulerAngles() const { return localRotation_.toEuler(); }
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(Quat::euler(degrees)); }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s);

  Vec3 position() const;
  void setPosition(const Vec3& p);
  Quat rotation() const;
  void setRotation(const Quat& q);
  Vec3 eulerAngles() const { return rotation().toEuler(); }
  void setEulerAngles(const Vec3& degrees) { setRotation(Quat::euler(degrees)); }
  // Product of the scales up the hierarchy.
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  void translate(const Vec3& delta, Space space = Space::Local);
  void rotate(const Vec3& eulerDegrees, Space space = Space::Local);
  void lookAt(const Vec3& worldPoint, const Vec3& worldUp = Vec3::up());
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(const Vec3& world) const { return rotation().inverse() * world; }
  // Bumped on every change of this object's own transform (physics uses it to notice moves by code).
  std::uint64_t transformVersion() const { return transformVersion_; }

  // ---- hierarchy ----
  GameObject* parent() const;
  const std::vector<ObjectRef>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t i) const;
  // Re-parents under `parent` (null: a root). With keepWorldPose the world pose stays as it was.
  void setParent(GameObject* parent, bool keepWorldPose = true);
  // Moves this object to position `index` among its siblings.
  void setSiblingIndex(std::size_t index);
  std::size_t siblingIndex() const;
  // A descendant by "a/b/c" path of names, inactive ones included; null when there is none.
  GameObject* findChild(std::string_view path) const;
  bool isChildOf(const GameObject& ancestor) const;
  // Names from the root down, separated by "/".
  std::string path() const;

  // ---- components ----
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->template noteHooksOf<T>();
    T& ref = *c;
    attach(std::move(c), &typeid(T));
    return ref;
  }
  // Adds a component created elsewhere (the type registry, a scene file).
  Component& attach(std::unique_ptr<Component> component, const std::type_info* type);

  template <class T>
  T* getComponent() const {
    // The exact class is the common case and needs no cast through the hierarchy; the first
    // component is kept beside the flags, so the usual lookup stays in one cache line.
    if (first_) {
      const Component& head = *first_;
      if (typeid(head) == typeid(T)) return static_cast<T*>(first_);
    }
    for (const auto& c : components_) {
      const Component& each = *c;
      if (typeid(each) == typeid(T)) return static_cast<T*>(c.get());
    }
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // In this object or any descendant, depth first; inactive ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy_)
      if (T* t = getComponent<T>()) return t;
    for (std::size_t i = 0; i < children_.size(); ++i)
      if (GameObject* c = child(i))
        if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent())
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  // By registered type name (or a base class name the type declares).
  Component* getComponent(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  bool hasComponentId(std::uint64_t id, Component* cached) const;

  // What the runtime's facilities hang on this object; each reads and writes its own slot only.
  FacilitySlots& facilitySlots() { return facilities_; }
  const FacilitySlots& facilitySlots() const { return facilities_; }

 private:
  friend class World;
  void markTransformChanged();
  void refreshActiveInHierarchy(bool parentActive);

  // What find and getComponent read comes first, to share a cache line.
  World& world_;
  std::uint32_t index_;
  std::uint32_t generation_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool pendingDestroy_ = false;
  bool everActive_ = false;
  int scene_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  Component* first_ = nullptr;  // components_[0], or null
  std::uint64_t order_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";

  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::one();
  std::uint64_t transformVersion_ = 0;

  ObjectRef parent_;
  std::vector<ObjectRef> children_;
  FacilitySlots facilities_;
};

template <class T>
Ref<T>::Ref(T* component)
    : object_(component ? component->object().ref() : ObjectRef()),
      id_(component ? component->componentId() : 0),
      cached_(component) {}

}  // namespace mr
