#pragma once
// An animator's bool parameters, which a state machine (drawn by a later renderer) would read.
// In a scene file "bools" lists the parameters with their start values: [["Runing", true], ...].
// Setting or reading a parameter the animator does not have is a logged error.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/registry.h"

namespace mr {

struct AnimatorBool {
  std::string name;
  bool value = false;
  friend bool operator==(const AnimatorBool&, const AnimatorBool&) = default;
};

template <>
struct FieldTraits<AnimatorBool> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "a bool parameter [name, true or false]"; }
  static Value toValue(const AnimatorBool& b) { return Value::List{b.name, b.value}; }
  static bool fromValue(const Value& v, AnimatorBool& out, std::string& error) {
    if (!v.isList() || v.asList().size() != 2 || !v.asList()[0].isString() || !v.asList()[1].isBool()) {
      error = std::string("expected ") + expected() + ", got " + v.kindName();
      return false;
    }
    out = {v.asList()[0].asString(), v.asList()[1].asBool()};
    return true;
  }
};

class Animator : public Component {
 public:
  std::vector<AnimatorBool> bools;

  bool hasBool(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  static void describe(TypeBuilder<Animator>& t);

 private:
  AnimatorBool* find(std::string_view name);
  void missing(std::string_view name) const;
};

}  // namespace mr
