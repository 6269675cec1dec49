#pragma once
// The type registry: every component class declares, next to itself, the fields that scene files
// and scripts may set and the methods that may be called by name.
//
//   void Spinner::describe(TypeBuilder<Spinner>& t) {
//     t.field("speed", &Spinner::speed).method("Stop", &Spinner::Stop);
//   }
//   registry.add<Spinner>("Spinner");
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/field_traits.h"
#include "platform/engine/method_key.h"
#include "platform/engine/object.h"
#include "platform/engine/value.h"

namespace mr {

struct FieldInfo {
  std::string name;
  std::string expected;  // what a value must look like, for messages ("a number", "[x, y, z]")
  std::function<Value(const void* self)> get;
  // Sets from a value; returns false with `error` filled when the value has the wrong shape.
  std::function<bool(void* self, const Value& value, std::string& error)> set;
  // Whether `set` would take the value, without an object to set it on (a script's set-up steps
  // are checked before anything runs). False with `error` as `set` would give it.
  std::function<bool(const Value& value, std::string& error)> accepts;
  bool isReference = false;  // refers to objects or components (resolved after a scene's objects exist)
};

enum class ArgKind { None, Int, Float, Bool, String };
const char* argKindName(ArgKind kind);

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(void* self, const Value& argument)> invoke;
  // Whether `key` names this method's member function (methods without an argument only).
  std::function<bool(const MethodKey& key)> is;
  // The whole numbers an Int argument's type holds; a Float argument of a 32-bit float.
  std::int64_t intMin = 0, intMax = 0;
  bool float32 = false;
};

struct TypeInfo {
  std::string name;
  std::vector<std::string> bases;                      // other names it answers to (a base class's)
  std::function<std::unique_ptr<Component>()> create;  // empty for plain (non-component) types
  std::function<void*()> instance;                     // shared state types: the running app's one object
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::unordered_map<std::string, std::size_t> fieldIndex;
  std::unordered_map<std::string, std::size_t> methodIndex;

  const FieldInfo* field(std::string_view n) const;
  const MethodInfo* method(std::string_view n) const;
  bool answersTo(std::string_view n) const;
};

// Whether the method takes the argument (its kind, and a number within the parameter's range);
// false with `error` when not.
bool acceptsArgument(const MethodInfo& method, const Value& argument, std::string& error);
// Converts an argument for a method and calls it; false with `error` on a mismatch.
bool invokeMethod(const MethodInfo& method, void* self, const Value& argument, std::string& error);

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F>
  TypeBuilder& field(std::string name, F T::*member) {
    FieldInfo f;
    f.name = name;
    f.expected = FieldTraits<F>::expected();
    f.isReference = FieldTraits<F>::kIsReference;
    f.get = [member](const void* self) {
      return FieldTraits<F>::toValue(static_cast<const T*>(self)->*member);
    };
    f.set = [member](void* self, const Value& v, std::string& error) {
      return FieldTraits<F>::fromValue(v, static_cast<T*>(self)->*member, error);
    };
    f.accepts = accepting<F>();
    add(std::move(f));
    return *this;
  }

  // A field read and written through accessors (state that must react when set).
  template <class F>
  TypeBuilder& property(std::string name, F (T::*getter)() const, void (T::*setter)(F)) {
    using D = std::decay_t<F>;
    FieldInfo f;
    f.name = name;
    f.expected = FieldTraits<D>::expected();
    f.isReference = FieldTraits<D>::kIsReference;
    f.get = [getter](const void* self) {
      return FieldTraits<D>::toValue((static_cast<const T*>(self)->*getter)());
    };
    f.set = [setter](void* self, const Value& v, std::string& error) {
      D tmp{};
      if (!FieldTraits<D>::fromValue(v, tmp, error)) return false;
      (static_cast<T*>(self)->*setter)(tmp);
      return true;
    };
    f.accepts = accepting<D>();
    add(std::move(f));
    return *this;
  }
  template <class F>
  TypeBuilder& property(std::string name, F (T::*getter)() const, void (T::*setter)(const F&)) {
    using D = std::decay_t<F>;
    FieldInfo f;
    f.name = name;
    f.expected = FieldTraits<D>::expected();
    f.isReference = FieldTraits<D>::kIsReference;
    f.get = [getter](const void* self) {
      return FieldTraits<D>::toValue((static_cast<const T*>(self)->*getter)());
    };
    f.set = [setter](void* self, const Value& v, std::string& error) {
      D tmp{};
      if (!FieldTraits<D>::fromValue(v, tmp, error)) return false;
      (static_cast<T*>(self)->*setter)(tmp);
      return true;
    };
    f.accepts = accepting<D>();
    add(std::move(f));
    return *this;
  }

  // Methods with no argument or one int, float, bool or string argument, of the class or of a base
  // class. A return value is dropped; a method returning a Sequence starts it on the component.
  template <class B, class R>
  requires std::is_base_of_v<B, T> TypeBuilder& method(std::string name, R (B::*fn)()) {
    // A base class's method is named by C++ code as the base's member or as this class's.
    auto is = [fn](const MethodKey& key) { return key.is(fn) || key.is(static_cast<R (T::*)()>(fn)); };
    auto invoke = [fn](void* self, const Value&) {
      T* t = static_cast<T*>(self);
      if constexpr (std::is_same_v<R, Sequence>) {
        t->startSequence((t->*fn)());
      } else {
        (void)(t->*fn)();
      }
    };
    return addMethod(std::move(name), ArgKind::None, invoke, is);
  }
  template <class B, class R, class A>
  requires std::is_base_of_v<B, T> TypeBuilder& method(std::string name, R (B::*fn)(A)) {
    using D = std::decay_t<A>;
    constexpr ArgKind kind = std::is_same_v<D, bool>          ? ArgKind::Bool
                             : std::is_integral_v<D>          ? ArgKind::Int
                             : std::is_floating_point_v<D>    ? ArgKind::Float
                             : std::is_same_v<D, std::string> ? ArgKind::String
                                                              : ArgKind::None;
    static_assert(kind != ArgKind::None, "methods by name take an int, float, bool or string");
    addMethod(std::move(name), kind, [fn](void* self, const Value& v) {
      T* t = static_cast<T*>(self);
      D arg{};
      if constexpr (kind == ArgKind::Bool)
        arg = v.asBool();
      else if constexpr (kind == ArgKind::Int)
        arg = static_cast<D>(v.asInt());
      else if constexpr (kind == ArgKind::Float)
        arg = static_cast<D>(v.asNumber());
      else
        arg = v.asString();
      if constexpr (std::is_same_v<R, Sequence>) {
        t->startSequence((t->*fn)(arg));
      } else {
        (void)(t->*fn)(arg);
      }
    });
    MethodInfo& added = info_.methods.back();
    if constexpr (kind == ArgKind::Int) {
      static_assert(sizeof(D) < sizeof(std::int64_t) || std::is_signed_v<D>, "an int argument fits 64 bits");
      added.intMin = static_cast<std::int64_t>(std::numeric_limits<D>::min());
      added.intMax = static_cast<std::int64_t>(std::numeric_limits<D>::max());
    }
    added.float32 = std::is_same_v<D, float>;
    return *this;
  }

  // This type also answers to `name` in lookups by type name (its base class, say).
  TypeBuilder& alias(std::string name) {
    info_.bases.push_back(std::move(name));
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  template <class F>
  static std::function<bool(const Value&, std::string&)> accepting() {
    return [](const Value& v, std::string& error) {
      F tmp{};
      return FieldTraits<F>::fromValue(v, tmp, error);
    };
  }
  void add(FieldInfo f) {
    info_.fieldIndex[f.name] = info_.fields.size();
    info_.fields.push_back(std::move(f));
  }
  template <class Fn>
  TypeBuilder& addMethod(std::string name, ArgKind kind, Fn fn,
                         std::function<bool(const MethodKey&)> is = {}) {
    info_.methodIndex[name] = info_.methods.size();
    info_.methods.push_back({std::move(name), kind, std::move(fn), std::move(is)});
    return *this;
  }
  TypeInfo& info_;
};

class TypeRegistry {
 public:
  // Registers a component class; T::describe(TypeBuilder<T>&) lists its fields and methods when present.
  template <class T>
  TypeInfo& add(std::string name) {
    TypeInfo& info = newType(std::move(name), typeid(T));
    if constexpr (std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>)
      info.create = [] {
        auto c = std::make_unique<T>();
        c->template noteHooksOf<T>();
        return std::unique_ptr<Component>(std::move(c));
      };
    if constexpr (requires(TypeBuilder<T> & b) { T::describe(b); }) {
      TypeBuilder<T> builder(info);
      T::describe(builder);
    }
    return info;
  }

  // Registers a plain shared-state class (not a component) with the accessor of its one object.
  template <class T>
  TypeInfo& addShared(std::string name, T& (*instance)()) {
    TypeInfo& info = newType(std::move(name), typeid(T));
    info.instance = [instance]() -> void* { return &instance(); };
    if constexpr (requires(TypeBuilder<T> & b) { T::describe(b); }) {
      TypeBuilder<T> builder(info);
      T::describe(builder);
    }
    return info;
  }
  // Every registered shared-state type.
  std::vector<const TypeInfo*> sharedTypes() const;

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(const std::type_info& type) const;
  // The name by which the method C++ code names by member pointer is called; null when no class
  // registers it to be called by name.
  const std::string* methodName(const MethodKey& method) const;
  // The type of a component created in code, registering an empty one for unregistered classes.
  const TypeInfo& infoFor(const std::type_info& type) const;
  std::unique_ptr<Component> create(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  TypeInfo& newType(std::string name, const std::type_info& type);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
  mutable std::vector<std::unique_ptr<TypeInfo>> anonymous_;
  mutable std::unordered_map<std::type_index, TypeInfo*> anonymousByType_;
};

}  // namespace mr
