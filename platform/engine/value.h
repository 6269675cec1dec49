#pragma once
// A loosely typed value: what scene files, scripts, dumps and calls by name hand to fields and methods.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/math/math.h"

namespace mr {

class Value {
 public:
  using List = std::vector<Value>;
  using Map = std::vector<std::pair<std::string, Value>>;  // keeps insertion order
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, ObjectRef, List, Map>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(ObjectRef r) : v_(r) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Map m) : v_(std::move(m)) {}
  Value(const Vec2& v) : v_(List{Value(v.x), Value(v.y)}) {}
  Value(const Vec3& v) : v_(List{Value(v.x), Value(v.y), Value(v.z)}) {}
  Value(const Color& c) : v_(List{Value(c.r), Value(c.g), Value(c.b), Value(c.a)}) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isFloat() const { return std::holds_alternative<double>(v_); }
  bool isNumber() const { return isInt() || isFloat(); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isObject() const { return std::holds_alternative<ObjectRef>(v_); }
  bool isList() const { return std::holds_alternative<List>(v_); }
  bool isMap() const { return std::holds_alternative<Map>(v_); }

  bool asBool() const { return std::get<bool>(v_); }
  std::int64_t asInt() const {
    return isInt() ? std::get<std::int64_t>(v_) : static_cast<std::int64_t>(std::get<double>(v_));
  }
  double asNumber() const {
    return isInt() ? static_cast<double>(std::get<std::int64_t>(v_)) : std::get<double>(v_);
  }
  const std::string& asString() const { return std::get<std::string>(v_); }
  ObjectRef asObject() const { return std::get<ObjectRef>(v_); }
  const List& asList() const { return std::get<List>(v_); }
  const Map& asMap() const { return std::get<Map>(v_); }
  List& asList() { return std::get<List>(v_); }
  Map& asMap() { return std::get<Map>(v_); }

  // A list of n numbers (vectors and colours travel as such lists).
  bool isNumberList(std::size_t n) const;
  // Member of a map, or null when absent or not a map.
  const Value* find(std::string_view key) const;

  const Storage& storage() const { return v_; }
  // Name of the kind held, for error messages: "null", "bool", "int", "number", "text", "object", "list",
  // "map".
  const char* kindName() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  Storage v_;
};

}  // namespace mr
