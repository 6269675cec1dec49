/*
 * Passes a component's requests on to the world of its object: calls by name go to the delayed
 * calls, sequences to the sequence runner, and a changed enabled flag to the world itself. All of
 * them reach the world through object_, so a component must be attached to an object before they
 * are used.
 */
#include "platform/engine/component.h"

#include "platform/engine/app.h"
#include "platform/engine/delayed_calls.h"
#include "platform/engine/registry.h"
#include "platform/engine/timed_sequences.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

ObjectRef Component::objectRef() const {
  return object_->ref();
}
World& Component::world() const {
  return object_->world();
}
App& Component::app() const {
  return object_->world().app();
}
const std::string& Component::typeName() const {
  return type_->name;
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the world is told, so that the world reads the new state from the component.
  enabled_ = enabled;
  world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_->activeInHierarchy();
}

namespace {
// Returns null for an unknown name after logging it, so callers only have to skip the call.
const MethodInfo* findMethod(const Component& c, std::string_view method) {
  const MethodInfo* m = c.type().method(method);
  if (!m) {
    c.world().log().error(c.typeName() + " has no method \"" + std::string(method) + "\" to call by name");
  }
  return m;
}
}  // namespace

void Component::callLater(std::string_view method, double delay, bool realTime) {
  // The interval of -1 makes the call fire once.
  if (const MethodInfo* m = findMethod(*this, method))
    world().calls().schedule(*this, *m, delay, -1, realTime);
}

void Component::callRepeating(std::string_view method, double delay, double interval, bool realTime) {
  // A negative interval would mean "once" to the scheduler, so it is raised to 0: -2 still
  // repeats.
  if (const MethodInfo* m = findMethod(*this, method))
    world().calls().schedule(*this, *m, delay, std::max(interval, 0.0), realTime);
}

void Component::cancelCalls(std::string_view method) {
  world().calls().cancel(*this, method);
}

bool Component::isCallPending(std::string_view method) const {
  return world().calls().pending(*this, method);
}

bool Component::call(std::string_view method) {
  return call(method, Value());
}

bool Component::call(std::string_view method, const Value& argument) {
  const MethodInfo* m = findMethod(*this, method);
  if (!m) return false;
  std::string error;
  bool ok = true;
  // The method runs inside the world's guard; a failure it reports comes back through ok and
  // error.
  world().guarded(*this, m->name.c_str(), [&] { ok = invokeMethod(*m, this, argument, error); });
  if (!ok) world().log().error(typeName() + "." + m->name + ": " + error);
  return ok;
}

void Component::startSequence(Sequence sequence) {
  world().sequences().start(*this, std::move(sequence));
}

void Component::stopSequences() {
  world().sequences().stop(*this);
}

}  // namespace mr
