/*
 * Looks up registered types, fields and methods by name or C++ type, and checks an argument before
 * it reaches a member function. Registration goes through newType, whose returned TypeInfo the
 * header's templates then fill; the lookups here read it. invokeMethod runs acceptsArgument first,
 * because the callables TypeBuilder stores convert the value without testing it. Classes nobody
 * registered get an empty entry from infoFor, kept in separate tables.
 */
#include "platform/engine/registry.h"

#include <algorithm>
#include <cmath>

namespace mr {

const char* argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "a whole number";
    case ArgKind::Float:
      return "a number";
    case ArgKind::Bool:
      return "true or false";
    case ArgKind::String:
      return "a text";
  }
  return "?";
}

// fieldIndex holds positions, not pointers, because fields may reallocate while a describe
// function is still adding to it. A name added twice finds the later entry.
const FieldInfo* TypeInfo::field(std::string_view n) const {
  auto it = fieldIndex.find(std::string(n));
  return it == fieldIndex.end() ? nullptr : &fields[it->second];
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
  auto it = methodIndex.find(std::string(n));
  return it == methodIndex.end() ? nullptr : &methods[it->second];
}

bool TypeInfo::answersTo(std::string_view n) const {
  return name == n || std::find(bases.begin(), bases.end(), n) != bases.end();
}

bool acceptsArgument(const MethodInfo& method, const Value& argument, std::string& error) {
  const auto wrongKind = [&] {
    error = std::string("expected ") + argKindName(method.arg) + ", got " + argument.kindName();
    return false;
  };
  switch (method.arg) {
    case ArgKind::None:
      // Any argument passes; the callable TypeBuilder stores for such a method ignores it.
      return true;
    case ArgKind::Int: {
      if (!argument.isNumber()) return wrongKind();
      const double d = argument.asNumber();
      // A float without a fraction counts as whole: 3.0 goes on to the range test, 2.5 is refused.
      // NaN is refused here too, as it never equals itself; infinity gets through and fails the
      // range test.
      if (argument.isFloat() && d != std::floor(d)) return wrongKind();
      // The top limit plus one as a double is exact for 32 bits and rounds to 2^63 for 64.
      const bool fits =
          argument.isInt()
              ? argument.asInt() >= method.intMin && argument.asInt() <= method.intMax
              : d >= static_cast<double>(method.intMin) && d < static_cast<double>(method.intMax) + 1.0;
      if (!fits) {
        error = "number " + (argument.isInt() ? std::to_string(argument.asInt()) : detail::shortNumber(d)) +
                " is out of range (" + std::to_string(method.intMin) + " to " +
                std::to_string(method.intMax) + ")";
        return false;
      }
      return true;
    }
    case ArgKind::Float: {
      if (!argument.isNumber()) return wrongKind();
      float f = 0;
      // Only the verdict and the error are used; f is dropped. A double parameter skips the
      // narrowing test.
      return !method.float32 || numberToFloat(argument.asNumber(), f, error);
    }
    case ArgKind::Bool:
      return argument.isBool() || wrongKind();
    case ArgKind::String:
      return argument.isString() || wrongKind();
  }
  return wrongKind();
}

bool invokeMethod(const MethodInfo& method, void* self, const Value& argument, std::string& error) {
  if (!acceptsArgument(method, argument, error)) return false;
  method.invoke(self, argument);
  return true;
}

// Each TypeInfo has its own allocation, so the returned reference and the pointers in both maps
// stay valid as types_ grows. Reusing a name points byName_ at the newer entry.
TypeInfo& TypeRegistry::newType(std::string name, const std::type_info& type) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  TypeInfo* raw = info.get();
  types_.push_back(std::move(info));
  byName_[name] = raw;
  byType_[std::type_index(type)] = raw;
  return *raw;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

const std::string* TypeRegistry::methodName(const MethodKey& method) const {
  auto in = [&](const TypeInfo& t) -> const std::string* {
    // Methods that take an argument are added without `is`, so they are passed over.
    for (const MethodInfo& m : t.methods)
      if (m.is && m.is(method)) return &m.name;
    return nullptr;
  };
  // The declaring class first; a base class's method is registered by the classes built on it.
  if (const TypeInfo* t = find(method.owner()))
    if (const std::string* name = in(*t)) return name;
  for (const auto& t : types_)
    if (const std::string* name = in(*t)) return name;
  return nullptr;
}

// Repeated calls for one unregistered class return the same entry. It stays out of types_ and
// byName_, so names() and create() do not see it.
const TypeInfo& TypeRegistry::infoFor(const std::type_info& type) const {
  if (const TypeInfo* t = find(type)) return *t;
  auto it = anonymousByType_.find(std::type_index(type));
  if (it != anonymousByType_.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->name = type.name();
  TypeInfo* raw = info.get();
  anonymous_.push_back(std::move(info));
  anonymousByType_[std::type_index(type)] = raw;
  return *raw;
}

// Null for an unknown name and for types without a factory, such as shared state.
std::unique_ptr<Component> TypeRegistry::create(std::string_view name) const {
  const TypeInfo* t = find(name);
  if (!t || !t->create) return nullptr;
  auto c = t->create();
  return c;
}

std::vector<const TypeInfo*> TypeRegistry::sharedTypes() const {
  std::vector<const TypeInfo*> out;
  for (const auto& t : types_)
    if (t->instance) out.push_back(t.get());
  return out;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& t : types_) out.push_back(t->name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace mr
