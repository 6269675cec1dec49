/*
 * Turns bindings to and from their scene list form and carries them out when a control is used.
 * fromValue checks a list and fills a Binding, and toValue writes the same layout back.
 * fireBindings looks up target, component and method at the moment of the event, so a binding that
 * cannot be carried out costs a logged error and the next one still runs.
 */
#include "platform/ui/binding.h"

#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

Value FieldTraits<Binding>::toValue(const Binding& b) {
  // A binding without a target is written with null in first place, which fromValue reads back as
  // an empty reference.
  Value::List out{b.target ? Value(b.target) : Value(), Value(b.component), Value(b.method)};
  if (!b.argument.isNull()) out.push_back(b.argument);
  return out;
}

bool FieldTraits<Binding>::fromValue(const Value& v, Binding& out, std::string& error) {
  // Stays null when the value is not a list, so the size check below covers both mistakes.
  const Value::List* l = v.isList() ? &v.asList() : nullptr;
  if (!l || l->size() < 3 || l->size() > 4) {
    error = std::string("expected ") + expected() + ", got " + v.kindName();
    if (v.isList()) error += " of " + std::to_string(v.asList().size());
    return false;
  }
  const Value& target = (*l)[0];
  if (!target.isObject() && !target.isNull()) {
    error = std::string("expected the binding's target object as {\"ref\": path}, got ") + target.kindName();
    return false;
  }
  if (!(*l)[1].isString() || (*l)[1].asString().empty()) {
    error = "expected the binding's component type name as a text";
    return false;
  }
  if (!(*l)[2].isString() || (*l)[2].asString().empty()) {
    error = "expected the binding's method name as a text";
    return false;
  }
  Binding b;
  b.target = target.isObject() ? target.asObject() : ObjectRef();
  b.component = (*l)[1].asString();
  b.method = (*l)[2].asString();
  if (l->size() == 4) {
    const Value& a = (*l)[3];
    // An explicit null is refused too, since a null argument already stands for none.
    if (!a.isBool() && !a.isNumber() && !a.isString()) {
      error = std::string("a binding's argument must be a number, true/false or a text, got ") + a.kindName();
      return false;
    }
    b.argument = a;
  }
  // Assigned only after the last check, so a refused value leaves the caller's binding as it was.
  out = std::move(b);
  return true;
}

void fireBindings(const std::vector<Binding>& bindings, const Component& source, std::string_view event,
                  const Value& value) {
  if (bindings.empty()) return;
  World& world = source.world();
  // Built before the first call, because source may be gone once a method has run.
  std::string where = source.typeName() + " on \"" + source.object().name() + "\": " + std::string(event);
  // A called method may change the list (or destroy the control); work on a copy.
  std::vector<Binding> copy = bindings;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    const Binding& b = copy[i];
    // The binding's own argument wins: with 3 as fourth element, a slider moved to 0.5 still
    // passes 3.
    const Value& argument = b.argument.isNull() ? value : b.argument;
    std::string which = where + " binding " + std::to_string(i) + " (" + b.component + "." + b.method + ")";
    // Resolved inside the loop, since an earlier binding may have destroyed this target.
    GameObject* target = b.target.get();
    if (!target) {
      world.log().error(which + ": the target object is gone");
      continue;
    }
    // "GameObject" means the target itself, so this branch never goes on to the component lookup.
    if (b.component == "GameObject") {
      if (b.method != "SetActive") {
        world.log().error(which + ": a GameObject binding can only call SetActive");
      } else if (!argument.isBool()) {
        world.log().error(which + ": SetActive needs true or false, got " + argument.kindName());
      } else {
        target->setActive(argument.asBool());
      }
      continue;
    }
    Component* c = target->getComponent(b.component);
    if (!c) {
      world.log().error(which + ": \"" + target->name() + "\" carries no " + b.component);
      continue;
    }
    if (!c->type().method(b.method)) {
      world.log().error(which + ": " + c->typeName() + " has no method \"" + b.method + "\" to call by name");
      continue;
    }
    c->call(b.method, argument);  // logs a wrong argument or a failure inside the method
  }
}

}  // namespace mr
