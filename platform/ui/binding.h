#pragma once
// Bindings: what a control calls when it is used. A binding names a target object, a component
// type on it and a method registered for that type, with an optional fixed argument.
//
// In a scene file a binding is a list
//   [{"ref": "GamePlay"}, "GameController", "PauseBtnUp"]
//   [{"ref": "Levels"}, "levelselection1", "select", 3]
// and a control's binding field is a list of them, called in order. A binding without its own
// argument hands the method the control's new value where the event has one (a slider's value,
// a toggle's state, a text input's text); a method that takes no argument ignores it. The type
// name "GameObject" with the method "SetActive" switches the target object itself on or off.
//
// A target that is gone, a type the object does not carry or a method the type does not register
// is a logged error naming the control, the event and the binding; it never stops the game.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/field_traits.h"

namespace mr {

class Component;

struct Binding {
  ObjectRef target;
  std::string component;
  std::string method;
  Value argument;  // null: none
};

template <>
struct FieldTraits<Binding> {
  static constexpr bool kIsReference = true;
  static const char* expected() {
    return "a binding [{\"ref\": target}, \"ComponentType\", \"Method\"] with an optional argument after it";
  }
  static Value toValue(const Binding& b);
  static bool fromValue(const Value& v, Binding& out, std::string& error);
};

// Calls every binding in order on behalf of `source`'s event `event` ("onClick"...).
void fireBindings(const std::vector<Binding>& bindings, const Component& source, std::string_view event,
                  const Value& value = {});

}  // namespace mr
