#include "platform/engine/registry.h"

#include <algorithm>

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

bool invokeMethod(const MethodInfo& method, void* self, const Value& argument, std::string& error) {
  bool ok = false;
  switch (method.arg) {
    case ArgKind::None:
      ok = true;
      break;
    case ArgKind::Int:
      ok = argument.isInt() ||
           (argument.isFloat() && argument.asNumber() == static_cast<double>(argument.asInt()));
      break;
    case ArgKind::Float:
      ok = argument.isNumber();
      break;
    case ArgKind::Bool:
      ok = argument.isBool();
      break;
    case ArgKind::String:
      ok = argument.isString();
      break;
  }
  if (!ok) {
    error = std::string("expected ") + argKindName(method.arg) + ", got " + argument.kindName();
    return false;
  }
  method.invoke(self, argument);
  return true;
}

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
